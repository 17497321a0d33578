/* The console text library: every character, clear and scroll goes through
 * the video BIOS, so the same code draws on a real PC and on the host's. */
#include "machine/console.h"

#include <stdarg.h>

#include "machine/seam.h"
#include "machine/text.h"

enum {
    concolumns = 80,
    textrows = 25,               /* rows of every mode but the grid mode */
    numbersize = 12,             /* digits of a 32-bit number, sign, NUL */
    bdaseg = 0x40, bdarows = 0x84,
    normalattr = 0x07,           /* light grey on black, until colours are set */
};

static uint8_t attribute = normalattr;
static int screenrows;           /* 0 until first taken from the screen */
static int curcolumn, currow;    /* 1-based, while a print runs */

/* One video BIOS call with the registers it needs; the rest are zero. */
static regs conbios(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    regs r = {ax, bx, cx, dx, 0, 0, 0, 0};
    int86(0x10, &r);
    return r;
}

/* An EGA or VGA changes BL on AH=12h BL=10h; older adapters leave it. */
static int conegavga(void)
{
    return (conbios(0x1200, 0x0010, 0, 0).bx & 0xFF) != 0x10;
}

/* The BIOS mode, with a mode 3 showing more than 25 rows counted as the
 * grid mode: only an EGA or VGA keeps that row byte. */
static int conscreenmode(void)
{
    int mode = conbios(0x0F00, 0, 0, 0).ax & 0xFF;
    if (mode == 3 && peekbyte(bdaseg, bdarows) != textrows - 1 && conegavga())
        return gridmode;
    return mode;
}

/* The rows of the screen as it is now. */
static int contakerows(void)
{
    if (conscreenmode() == gridmode)
        return peekbyte(bdaseg, bdarows) + 1;
    return textrows;
}

/* Taken from the screen the first time, so a program started on a 50-row
 * screen prints on all of it even before its first mode switch. */
int conrows(void)
{
    if (!screenrows)
        screenrows = contakerows();
    return screenrows;
}

/* The grid mode loads the 8x8 set into mode 3 without a reset, so the
 * screen keeps its text; any other mode is a BIOS mode set, done only when
 * the screen is not already in it. */
void conmode(int mode)
{
    int current = conscreenmode();
    if (mode == gridmode) {
        if (current != gridmode && conegavga())
            conbios(0x1112, 0, 0, 0);
    } else if (current != mode) {
        conbios((uint16_t)(mode & 0xFF), 0, 0, 0);
    }
    screenrows = contakerows();
}

/* Moves the BIOS cursor, page 0, to a 1-based position. */
static void conplace(int column, int row)
{
    conbios(0x0200, 0, 0, (uint16_t)((row - 1) << 8 | (column - 1)));
}

/* The whole screen in the current colours, so a cleared grid shows the
 * resting background everywhere. */
void conclear(void)
{
    conbios(0x0600, (uint16_t)(attribute << 8), 0,
            (uint16_t)((conrows() - 1) << 8 | (concolumns - 1)));
    conplace(1, 1);
}

/* A position off the screen is dropped rather than left to the BIOS,
 * which would put the cursor where nothing is shown. */
void congoto(int column, int row)
{
    if (column < 1 || column > concolumns || row < 1 || row > conrows())
        return;
    conplace(column, row);
}

/* The text colour keeps the background; bit 7 makes the text blink. */
void concolor(int c)
{
    attribute = (uint8_t)((attribute & 0x70) | (c & 0x8F));
}

/* Only eight backgrounds: bit 7 of the attribute is the blink. */
void conbackground(int c)
{
    attribute = (uint8_t)((attribute & 0x8F) | (c & 0x07) << 4);
}

/* Hidden by bit 5 of the start line; normal is the two bottom lines of an
 * 8-line cell. */
void concursor(int shown)
{
    conbios(0x0100, 0, shown ? 0x0607 : 0x2000, 0);
}

/* Down a row; at the bottom the screen moves up instead, the new row in
 * the current colours. */
static void conlinefeed(void)
{
    if (currow < conrows()) {
        currow++;
        return;
    }
    conbios(0x0601, (uint16_t)(attribute << 8), 0,
            (uint16_t)((conrows() - 1) << 8 | (concolumns - 1)));
}

/* One byte of a print: the four the console acts on, or a glyph drawn in
 * the current colours. BEL is the BIOS's own beep. */
static void conputbyte(uint8_t c)
{
    switch (c) {
    case 7:
        conbios(0x0E07, 0, 0, 0);
        break;
    case 8:
        if (curcolumn > 1)
            curcolumn--;
        break;
    case 10:
        conlinefeed();
        break;
    case 13:
        curcolumn = 1;
        break;
    default:
        conplace(curcolumn, currow);
        conbios((uint16_t)(0x0900 | c), attribute, 1, 0);
        if (++curcolumn > concolumns) {
            curcolumn = 1;
            conlinefeed();
        }
        break;
    }
}

static void conputtext(const char *s)
{
    while (*s)
        conputbyte((uint8_t)*s++);
}

/* The digits of n in base 10 or 16, with a minus sign when asked. */
static void conputnumber(uint32_t n, unsigned base, int negative)
{
    char digits[numbersize];
    char *p = digits + numbersize - 1;
    *p = 0;
    do {
        *--p = "0123456789abcdef"[n % base];
        n /= base;
    } while (n);
    if (negative)
        *--p = '-';
    conputtext(p);
}

/* The print starts at the BIOS cursor, so text written by other means
 * (standard output on the grid screen) is followed, not overwritten. */
static void constart(void)
{
    regs r = conbios(0x0300, 0, 0, 0);
    currow = (r.dx >> 8) + 1;
    curcolumn = (r.dx & 0xFF) + 1;
}

/* The small printf the programs need, each byte drawn as it comes. */
void conprint(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    constart();
    for (const char *f = fmt; *f; f++) {
        if (*f != '%') {
            conputbyte((uint8_t)*f);
            continue;
        }
        switch (*++f) {
        case 's': {
            const char *s = va_arg(args, const char *);
            conputtext(s ? s : "");
            break;
        }
        case 'd': {
            int n = va_arg(args, int);
            conputnumber(n < 0 ? 0u - (uint32_t)n : (uint32_t)n, 10, n < 0);
            break;
        }
        case 'u':
            conputnumber(va_arg(args, unsigned), 10, 0);
            break;
        case 'x':
            conputnumber(va_arg(args, unsigned), 16, 0);
            break;
        case 'c':
            conputbyte((uint8_t)va_arg(args, int));
            break;
        case '%':
            conputbyte('%');
            break;
        case 0:                      /* a lone % at the end is printed */
            conputbyte('%');
            f--;
            break;
        default:                     /* not a conversion: shown as written */
            conputbyte('%');
            conputbyte((uint8_t)*f);
            break;
        }
    }
    va_end(args);
    conplace(curcolumn, currow);
}

/* Delays and keys are DOS services on both machines. */
void condelay(unsigned ms)
{
    doswait(ms);
}

int conkeywaiting(void)
{
    return doskeywaiting();
}

int conreadkey(void)
{
    return doskeyread();
}

/* Messages outside the console go through DOS, which the host shows on
 * the grid screen by teletype or on the user's terminal. */
void stdprint(const char *s)
{
    doswrite(1, s, (uint16_t)textlength(s));
}
