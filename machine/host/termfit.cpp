/* Whether the terminal can carry the grid at all: a type the terminal
 * database knows, that places the cursor and clears the screen. */
#include "machine/host/pc.h"
#include "machine/host/term.h"

#include <curses.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <term.h>

namespace {

enum { termunfitstatus = 4 };    /* the grid cannot be shown on this terminal */

/* A terminfo string that is there (not absent, not cancelled). */
int termhas(const char *name)
{
    const char *s = tigetstr(name);
    return s && s != (const char *)-1 && *s;
}

} // namespace

/* The terminal's description is read on its own, so nothing is written to
 * it and its settings stay; a type terminfo does not know passes here, for
 * termknown to refuse. Clearing may also be done as "home, then erase to
 * the end", which ncurses knows. */
int termfits(int fd)
{
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) {
        /* a type the database has but curses will not drive (a printing
         * terminal) fits nothing; an unknown one is termknown's to refuse */
        const char *name = getenv("TERM");
        return !(name && *name && tgetent(nullptr, name) == 1);
    }
    int fits = termhas("cup") && (termhas("clear") || termhas("ed"));
    del_curterm(cur_term);
    return fits;
}

/* A terminal such as "dumb" would show the grid as a stream of garbage:
 * the user hears why, and the program ends with the terminal untouched. */
void termrequirefit(int fd)
{
    if (termfits(fd))
        return;
    const char *term = getenv("TERM");
    pcfreshline();               /* after the scan's waiting message */
    fprintf(stderr,
            "%s: the terminal \"%s\" cannot place the cursor or clear the screen, "
            "which the grid needs; run it in a terminal such as xterm, or set TERM "
            "to the terminal's real type\n",
            program_invocation_short_name, term ? term : "");
    dosexit(termunfitstatus);
}

/* A terminal whose kind the terminal database does not know could show no
 * grid, and Escape could not be told from a key; nor could one known to
 * have no way to place the cursor (a printing or "dumb" terminal). The
 * program says so and ends before it has touched the terminal. */
void termknown(int fd)
{
    const char *name = getenv("TERM");
    if (name && *name && tgetent(nullptr, name) == 1) {
        termrequirefit(fd);
        return;
    }
    if (name && *name)
        fprintf(stderr, "%s: the terminal type \"%s\" is not known here\n",
                program_invocation_short_name, name);
    else
        fprintf(stderr, "%s: TERM is not set\n", program_invocation_short_name);
    exit(termunfitstatus);
}
