/* The console text library: text mode, clear, cursor, colours, formatted
 * print and keys. Every character goes out through INT 10h. */
#ifndef MACHINE_CONSOLE_H
#define MACHINE_CONSOLE_H

#include <stdint.h>

enum { gridmode = 64 };          /* 80 columns, 8x8 cells: 50 rows on a VGA */

void conmode(int mode);          /* 64, or a BIOS mode set (the user's mode) */
void conclear(void);             /* fill with current colours, cursor to 1,1 */
void congoto(int column, int row);   /* 1-based; outside the screen ignored */
void concolor(int c);            /* foreground low 4 bits, blink bit 7 */
void conbackground(int c);       /* low 3 bits */
/* Formatted print at the cursor: %s %d %u %c %x %%. "\n" down a row, "\r"
 * to column 1, 7 beeps, 8 left; wraps at the right, scrolls at the bottom. */
void conprint(const char *fmt, ...);
void concursor(int shown);       /* 0 hidden, 1 normal (scan lines 6..7) */
void condelay(unsigned ms);
int conkeywaiting(void);
int conreadkey(void);            /* an extended key reads as 0, then its code */
int conrows(void);               /* rows the console takes from the screen */
/* Standard output through DOS (handle 1): messages outside the console. */
void stdprint(const char *s);

#endif
