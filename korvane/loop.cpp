/* The event loop: a waiting key is handled first; otherwise the mouse is
 * read, its buttons act and the cursor follows the pointer. */
#include "korvane/launcher.h"

#include "core/browser.h"
#include "machine/console.h"
#include "machine/mouse.h"
#include "machine/seam.h"
#include "machine/text.h"

enum {
    keyenter = 13, keyspace = 32, keytab = 9, keyescape = 27, keyctrlc = 3,
    scaninsert = 82, scandelete = 83, scanleft = 75, scanup = 72,
    scanright = 77, scandown = 80, scanf1 = 59,
    markrepeatms = 200,          /* a held right button marks one entry this often */
};

/* Drive letters and Tab fill the table by a scan; list mode ends when it did. */
static void browsedrive(char letter)
{
    state.driveletter = letter;
    scandir();
    drawgrid();
    if (state.curdrive == (uint16_t)(letter - 'a' + 1))
        state.listmode = 0;
}

/* The configuration file on the grid screen, until a key is pressed. It
 * runs with the start drive current, as every command does, so that a
 * help command with a relative name finds the start directory's file. */
static void showhelp(void)
{
    conclear();
    dossetdrive(state.startdrive);
    dosrun(state.helpcommand, helpverblength, textlength(state.helpcommand + helpverblength));
    dossetdrive(state.curdrive - 1);
    if (conreadkey() == 0)
        conreadkey();
    drawgrid();
}

/* An arrow moves the cursor by one, back where it was if it left the table. */
static void arrow(int16_t dcolumn, int16_t drow)
{
    drawresting();
    state.column = (int16_t)(state.column + dcolumn);
    state.row = (int16_t)(state.row + drow);
    movecursor();
}

/* An extended key, by its scan code. */
static void extendedkey(int k)
{
    state.prevcolumn = state.column;
    state.prevrow = state.row;
    if (k == scaninsert && program.editslists)
        savelist();
    else if (k == scandelete && program.editslists) {
        deleteentry();
        drawgrid();
    } else if (k == scanleft && state.column > 0)
        arrow(-1, 0);
    else if (k == scanup && state.row > 0)
        arrow(0, -1);
    else if (k == scanright)
        arrow(1, 0);
    else if (k == scandown)
        arrow(0, 1);
    else if (k == scanf1)
        showhelp();
}

/* One pass without a key: buttons first, then the cursor follows a moved
 * pointer; with an empty table there is nothing to act on. */
static void pointer(void)
{
    mousestatus();
    int x = mouse.x, y = mouse.y, b = mouse.buttons;
    if (state.count == 0)
        return;
    if (b == 2) {
        if (state.mark[state.mouseentry] != markdirectory)
            togglemark();
        condelay(markrepeatms);
    }
    if (b == 1)
        runmarked();
    if (state.count == 0 || (x == state.lastmousex && y == state.lastmousey))
        return;
    state.lastmousex = (int16_t)x;
    state.lastmousey = (int16_t)y;
    drawresting();
    state.mouseentry = (int16_t)pointerentry(x, y);
    if (state.mouseentry >= state.count) {
        state.mouseentry = (int16_t)(state.count - 1);
        setcursor(state.mouseentry);
        pointeroncursor();
    }
    setcursor(state.mouseentry);
    drawcursor();
}

/* Until Escape: keys first, in their fixed order of tests; the mouse in
 * every pass with no key waiting. */
void eventloop(void)
{
    for (;;) {
        if (!conkeywaiting()) {
            pointer();
            continue;
        }
        int k = conreadkey();
        int plain = k;
        if (k >= 'a' && k <= 'z')
            browsedrive((char)k);
        if (k >= '1' && k <= '9')
            state.choice = (int16_t)(k - '0');
        if (k == keyenter && state.count > 0)
            runmarked();
        if (k == keyspace)
            togglemark();
        if (k == keytab)
            browsedrive((char)('a' + dosgetdrive()));
        if (k == 0) {
            k = conreadkey();
            extendedkey(k);
        }
        /* Ctrl-C leaves as Escape does, through the shutdown, so the
         * terminal is always given back as it was. */
        if (k == keyescape || plain == keyctrlc)
            return;
    }
}
