/* The run sequence of Enter and the left button: the user's screen, every
 * marked entry once in random order (or the cursor's), then the grid. */
#include "korvane/launcher.h"

#include "core/browser.h"
#include "machine/console.h"
#include "machine/mouse.h"
#include "machine/textfile.h"

/* The cursor moves on past an entry that ran, wrapping to entry 0. */
static void cursoronwards(void)
{
    int k = cursorentry();
    if (k < state.count && state.mark[k] == markfile)
        k++;
    if (k >= state.count)
        k = 0;
    setcursor(k);
}

/* Enter and the left button: commands see the user's screen, the grid
 * comes back with the cursor past what ran. */
void runmarked(void)
{
    conmode(state.videomode);
    while (mouse.buttons)
        mousestatus();
    int i = picknext();
    if (i < 0)
        i = cursorentry();
    /* With an empty table the cursor stands on no entry: nothing runs. */
    while (i >= 0 && i < state.count) {
        runentry(i);
        i = picknext();
    }
    /* Lines given to temp.bat reach the disk at the end of every sequence,
     * so a closed terminal or a killed program loses none of them; one the
     * disk refused ends the program through the shutdown that says so. */
    if (state.batchfile && textflush(state.batchfile) < 0)
        shutdown();
    gridscreen();
    cursoronwards();
    pointerconfine();
    pointeroncursor();
    do
        mousestatus();
    while (mouse.buttons);
    drawgrid();
}
