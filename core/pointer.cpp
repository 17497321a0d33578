/* The mouse pointer over the grid, in the driver's virtual-screen units:
 * the entry under a point, the point of the cursor's entry, a fresh table. */
#include "core/browser.h"
#include "machine/mouse.h"

enum {
    pointercolumn = 100,         /* virtual x from one grid column to the next */
    pointerrow = 8,              /* virtual y of one text row */
    pointerinset = 16,           /* x of a placed pointer inside its column */
    pointerlastrow = (gridrows - 1) * pointerrow,   /* y of the grid's last row */
};

/* The entry index under a pointer position, whether or not it holds one. */
int pointerentry(int x, int y)
{
    return y / pointerrow + (x / pointercolumn) * gridrows;
}

/* The pointer onto the cursor's entry, where a moved cursor leaves it. */
void pointeroncursor(void)
{
    mousemoveto((int16_t)(state.column * pointercolumn + pointerinset),
                (int16_t)(state.row * pointerrow));
}

/* The pointer kept to the grid's rows. */
void pointerconfine(void)
{
    mouseyrange(0, pointerlastrow);
}

/* The end of every fill of the table, by a scan or a list: no mark past
 * its last entry, and cursor, pointer and the entry under it at entry 0. */
void tablefresh(void)
{
    for (int i = state.count; i < maxentries; i++)
        state.mark[i] = markfile;
    setcursor(0);
    mousemoveto(0, 0);
    state.mouseentry = 0;
}
