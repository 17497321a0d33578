/* The terminal under the software PC (term.cpp) and what serves it: the fit
 * of a terminal type, the window title, and a Linux console's font. */
#ifndef MACHINE_HOST_TERM_H
#define MACHINE_HOST_TERM_H

#include <stddef.h>
#include <stdint.h>

/* The terminal itself (term.cpp): draws the adapter, decodes input. */
void termstart(void);                    /* no-op when there is no terminal */
void termrestore(void);                  /* async-signal-safe teardown */
void termrelease(void);                  /* hand the terminal to a command */
void termreclaim(void);                  /* and take it back */
void termdraw(void);                     /* draw what changed */
void termpump(void);                     /* take in input while a button is held */

/* Ends the program with a message on standard error when the terminal on
 * fd cannot place the cursor and clear the screen (termfit.cpp). */
void termrequirefit(int fd);
/* Ends it the same way when TERM names no type the terminal database has. */
void termknown(int fd);

/* Where the grid's cursor stands, in host names: "name (directory) -
 * program" (whereis.cpp). */
void whereis(char *out, size_t n);
/* The window title and the row below the grid show it (title.cpp): set up
 * at each showing of the grid, kept after each frame, and the user's title
 * put back at every way out (async-signal-safe). */
void titlestart(int fd);
void titleframe(int fd);
void titlestop(int fd);

/* The font the program loaded into the adapter, on a Linux virtual
 * console (vtfont.cpp): loaded at each showing of the grid, the console's
 * own put back at every way out (async-signal-safe). */
constexpr int vtfontpitch = 32;          /* bytes the kernel keeps a glyph in */
void vtfontload(int fd);
void vtfontrestore(int fd);
/* The character that shows code c on the terminal now. */
uint32_t vtglyph(uint8_t c);
/* The console's calls (vtioctl.cpp), nothing but ioctl. */
int vtioctl(int fd, unsigned long request, void *arg);

/* What only tests call from outside these files. */

/* The terminal on an open descriptor (termstart uses /dev/tty); tests hand
 * it one side of a pseudo-terminal. */
void termattach(int fd);
/* Gives the terminal back and forgets it, so a test can attach another. */
void termdetach(void);
/* Whether the terminal on fd can place the cursor and clear the screen;
 * asking writes nothing to it. */
int termfits(int fd);
/* 256 glyphs of 8 rows into the kernel's layout, 32 bytes a glyph. */
void vtfontpack(const uint8_t *font, uint8_t *out);
int vtconsole(int fd);                   /* a virtual console in text mode */

#endif
