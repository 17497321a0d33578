/* The terminal's own rooms: the decoder of raw terminal bytes into DOS keys
 * and pointer reports (keys.cpp), and the renderer of video memory (render.cpp). */
#ifndef MACHINE_HOST_TERM_H
#define MACHINE_HOST_TERM_H

#include <stddef.h>
#include <stdint.h>

enum {
    keysinputsize = 256,         /* raw bytes read but not yet decoded */
    keysqueuesize = 64,          /* DOS key codes waiting to be read */
    keyseventsize = 16,          /* pointer reports waiting for the driver */
    keyssequencemax = 32,        /* longer unfinished sequences are dropped */
    keysescapewait = 25,         /* ms of quiet that make a pending ESC Escape */
};

/* One pointer report: the terminal's cell (0-based) and the DOS button
 * bits held after it (bit 0 left, bit 1 right, bit 2 middle). */
struct keys_event {
    int column, row;
    int buttons;
};

/* Everything the decoder knows between reads. */
struct keys_decoder {
    uint8_t input[keysinputsize];        /* raw bytes not yet decoded */
    size_t inputlen;
    uint8_t queue[keysqueuesize];        /* ring of DOS key codes */
    int queuehead, queuelen;
    keys_event events[keyseventsize];    /* reports in arrival order */
    int eventlen;
    int held;                            /* DOS button bits now down */
    uint8_t incomplete;                  /* input ends inside a key's sequence */
    uint8_t skipping;                    /* inside an overlong sequence: dropped */
    uint32_t answers;                    /* device status answers seen (ESC [ 0 n) */
};

void keysreset(keys_decoder *d);
/* Takes raw bytes, as many as there is room for; returns how many. */
size_t keysput(keys_decoder *d, const uint8_t *bytes, size_t n);
/* Decodes every complete key and report; an unfinished sequence stays. */
void keysdecode(keys_decoder *d);
/* Nothing followed an unfinished sequence within the wait: a lone ESC is
 * the Escape key, anything else is dropped. */
void keysexpire(keys_decoder *d);
int keyswaiting(const keys_decoder *d);
int keysread(keys_decoder *d);           /* the next key code; -1 when none */
/* The oldest pointer report into e; 0 when there is none. */
int keysevent(keys_decoder *d, keys_event *e);

/* The part of the adapter's screen the terminal shows, 0-based. */
struct render_window {
    int top, left;
    int rows, columns;
};
extern render_window renderwindow;

/* Colour pairs for the terminal ncurses has just set up. */
void renderstart(void);
/* What the terminal shows is unknown: the next frame draws every cell. */
void renderinvalidate(void);
/* Draws the cells that changed since the last frame, with one refresh. */
void renderframe(void);
/* The adapter's text on the terminal's main screen, as a PC shows it in the
 * user's own mode: the screen cleared, the text of each row up to the
 * terminal's size in its own colours (on a shorter terminal, the rows that
 * end at the cursor's), the cursor where the adapter has it. */
void renderuserscreen(int fd, int rows, int columns);
/* The look of a cell's attribute on a terminal without colour
 * (monolook.cpp): any of these bits. */
enum { monoreverse = 1, monobold = 2 };
int rendermonolook(int attr);

/* The terminal on an open descriptor (termstart uses /dev/tty); tests hand
 * it one side of a pseudo-terminal. */
void termattach(int fd);
/* Gives the terminal back and forgets it, so a test can attach another. */
void termdetach(void);

/* Whether the terminal on fd can place the cursor and clear the screen
 * (termfit.cpp); asking writes nothing to it. */
int termfits(int fd);
/* Ends the program with a message on standard error when it cannot. */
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
/* 256 glyphs of 8 rows into the kernel's layout, 32 bytes a glyph. */
void vtfontpack(const uint8_t *font, uint8_t *out);
int vtconsole(int fd);                   /* a virtual console in text mode */
void vtfontload(int fd);
void vtfontrestore(int fd);
/* The character that shows code c on the terminal now. */
uint32_t vtglyph(uint8_t c);
/* The console's calls (vtioctl.cpp), nothing but ioctl. */
int vtioctl(int fd, unsigned long request, void *arg);

#endif
