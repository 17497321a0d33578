/* Marking files under the cursor, and handing the marked entries out in a
 * random order, each once, for the run sequence. */
#include "core/browser.h"
#include "machine/number.h"

enum {
    randomrange = 32768,         /* draws are 0..32767 */
    pickpercent = 100,           /* a draw scaled to 0..99; 0 takes the entry */
};

/* Space and the right button: flip the cursor's file and step on, so that a
 * run of entries can be marked by holding the key. With an empty table the
 * cursor stands on no entry and nothing happens. */
void togglemark(void)
{
    int i = cursorentry();
    if (i < 0 || i >= state.count || state.mark[i] == markdirectory)
        return;
    state.mark[i] = (int16_t)(state.mark[i] == markmarked ? markfile : markmarked);
    drawresting();
    if (i + 1 < state.count) {
        setcursor(i + 1);
        drawcursor();
    }
}

/* One marked entry at random, its mark cleared; -1 when none is left. The
 * walk starts after the lowest marked entry and goes round the table until
 * a draw falls in the lowest hundredth, so every marked entry can come
 * first and the order differs with the seed. */
int picknext(void)
{
    int j = 0;
    while (j < state.count && state.mark[j] != markmarked)
        j++;
    if (j == state.count)
        return -1;
    for (int k = j;;) {
        k = k + 1 < state.count ? k + 1 : 0;
        if (state.mark[k] != markmarked)
            continue;
        int32_t r = randomnext();
        if ((int32_t)pickpercent * r / randomrange == 0) {
            state.mark[k] = markfile;
            return k;
        }
    }
}
