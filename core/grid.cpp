/* The grid: six columns of 50 names in their state colours, and the cursor
 * drawn over one of them. These routines draw; they never read input. */
#include "core/browser.h"
#include "machine/console.h"
#include "machine/text.h"

enum {
    columnwidth = 13,            /* console columns between column starts */
    flashms = 200,               /* resting-colour flash of a marked cursor */
};

/* Moves the console cursor to entry i's place: 1-based column and row. */
static void gridplace(int i)
{
    congoto((i / gridrows) * columnwidth + 1, i % gridrows + 1);
}

/* The resting colours, kept current between drawing operations (and from
 * the configuration's reading on) so that a clear paints the resting
 * background. */
void restingcolors(void)
{
    concolor(state.colors[colorrestfore]);
    conbackground(state.colors[colorrestback]);
}

/* The cursor's colours, which marked files share. */
static void gridmarked(void)
{
    concolor(state.colors[colormarkedfore]);
    conbackground(state.colors[colormarkedback]);
}

/* The cursor's entry, or -1 when it stands on none (an empty table), so
 * that nothing left from an earlier table is ever drawn. */
static int gridcursor(void)
{
    int i = cursorentry();
    return i >= 0 && i < state.count ? i : -1;
}

/* Entry i's name into the work line with the colours of its state set;
 * the caller places and prints it. */
void drawentry(int i)
{
    restingcolors();
    textcopy(workline, state.name[i], worksize);
    if (state.mark[i] == markmarked)
        gridmarked();
    else if (state.mark[i] == markdirectory) {
        concolor(state.colors[colordirfore]);
        conbackground(state.colors[colordirback]);
    }
}

/* How gridshow colours an entry. */
enum { lookown, lookresting, lookcursor };

/* Entry i at its place in its state's colours, in the resting ones or in
 * the cursor's; the resting colours are current again afterwards. */
static void gridshow(int i, int look)
{
    gridplace(i);
    drawentry(i);
    if (look == lookresting)
        restingcolors();
    else if (look == lookcursor)
        gridmarked();
    conprint("%s", workline);
    restingcolors();
}

/* The whole screen from the entry table: after a scan, a list or a run. */
void drawgrid(void)
{
    concursor(0);
    conclear();
    for (int i = 0; i < state.count; i++)
        gridshow(i, lookown);
    drawcursor();
    pointerconfine();
}

/* Takes the cursor off its entry before it moves. A marked entry keeps the
 * colours it has, which are also the cursor's. */
void drawresting(void)
{
    int i = gridcursor();
    if (i < 0 || state.mark[i] == markmarked)
        return;
    gridshow(i, lookown);
}

/* Shows the cursor; on a marked file, whose colours are the cursor's, a
 * short flash in resting colours first is the only sign of it. */
void drawcursor(void)
{
    int i = gridcursor();
    if (i < 0)
        return;
    if (state.mark[i] == markmarked) {
        gridshow(i, lookresting);
        condelay(flashms);
    }
    gridshow(i, lookcursor);
}

/* An arrow key moved the cursor by one: a place past the last entry or
 * below the last row is refused, so there is no wrap-around. */
void movecursor(void)
{
    if (cursorentry() >= state.count || state.row >= gridrows) {
        state.column = state.prevcolumn;
        state.row = state.prevrow;
    }
    drawcursor();
}
