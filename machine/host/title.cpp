/* The window title and, on terminals taller than the grid, the row below
 * it: where the grid's cursor stands, while the grid is shown. */
#include "machine/host/pc.h"
#include "machine/host/term.h"

#include <curses.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <term.h>
#include <wchar.h>

namespace {

enum {
    titlesize = 512,             /* longer titles are cut */
    titlecapsize = 32,           /* the terminal's strings around a title */
};

/* xterm's title stack: the user's title kept while ours is shown. */
const char titlepush[] = "\033[22;0t";
const char titlepop[] = "\033[23;0t";

char titleopen[titlecapsize], titleclose[titlecapsize];
size_t titleopenlen, titlecloselen;      /* 0: this terminal takes no title */
char titleshown[titlesize];              /* what the title shows now */
volatile sig_atomic_t titlepushed;       /* the user's title waits on the stack */

/* A terminfo string, expanded without parameters, into a buffer. */
size_t titlecap(const char *name, char *out)
{
    const char *s = tigetstr(name);
    if (!s || s == (const char *)-1)
        return 0;
    s = tiparm(s, 0);
    size_t n = s ? strlen(s) : 0;
    if (n >= titlecapsize)
        return 0;
    memcpy(out, s, n);
    return n;
}

/* The strings that set a title: terminfo's own (to and from the status
 * line), else xterm's for the terminals that speak it but whose entries
 * do not say so (xterm's own among them). */
void titlestrings(void)
{
    titleopenlen = titlecap("tsl", titleopen);
    titlecloselen = titlecap("fsl", titleclose);
    if (titleopenlen && titlecloselen)
        return;
    const char *term = getenv("TERM");
    if (tigetflag("XT") > 0 || (term && strncmp(term, "xterm", 5) == 0)) {
        titleopenlen = strlen(strcpy(titleopen, "\033]2;"));
        titlecloselen = strlen(strcpy(titleclose, "\a"));
        return;
    }
    titleopenlen = titlecloselen = 0;
}

/* The row below the grid, as wide characters cut to the terminal's width;
 * bytes that are no character of the locale show as "?". */
void titlerow(const char *s)
{
    wchar_t line[titlesize];
    int n = 0;
    mbstate_t mb = {};
    for (size_t left = strlen(s); left > 0 && n < COLS && n < titlesize - 1;) {
        size_t k = mbrtowc(&line[n], s, left, &mb);
        if (k == (size_t)-1 || k == (size_t)-2 || k == 0) {
            line[n] = L'?';
            k = 1;
            mb = {};
        }
        n++;
        s += k;
        left -= k;
    }
    int y, x;
    getyx(stdscr, y, x);
    mvaddnwstr(vga.rows, 0, line, n);
    clrtoeol();
    move(y, x);
    refresh();
}

} // namespace

/* At each showing of the grid: the user's title is pushed, so that ours
 * can be taken off again at any way out. */
void titlestart(int fd)
{
    titlestrings();
    titleshown[0] = 0;
    if (!titleopenlen)
        return;
    pcwrite(fd, titlepush, sizeof titlepush - 1);
    titlepushed = 1;
}

/* After each frame: the title, when the cursor's place has changed; the
 * row below the grid when the terminal has one. */
void titleframe(int fd)
{
    char now[titlesize];
    whereis(now, sizeof now);
    if (titleopenlen && strcmp(now, titleshown) != 0) {
        pcwrite(fd, titleopen, titleopenlen);
        pcwrite(fd, now, strlen(now));
        pcwrite(fd, titleclose, titlecloselen);
        strcpy(titleshown, now);
    }
    if (LINES > vga.rows)
        titlerow(now);
}

/* The user's title back; only a write, for the signal path. */
void titlestop(int fd)
{
    if (!titlepushed)
        return;
    titlepushed = 0;
    pcwrite(fd, titlepop, sizeof titlepop - 1);
}
