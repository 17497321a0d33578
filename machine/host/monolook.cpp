/* How a terminal without colour shows the grid: the configured colours of
 * the cursor and marked files, of directories and of the rest as looks. */
#include "machine/host/render.h"

#include "core/state.h"

namespace {

/* The attribute the console makes of a colour pair of the configuration:
 * text colour with its blink bit, eight backgrounds. */
int monoattribute(int bg, int fg)
{
    return (state.colors[bg] & 7) << 4 | (state.colors[fg] & 0x8F);
}

} // namespace

/* Making every coloured background reverse video showed the cursor on a
 * directory exactly as the directory. The three roles of the grid get
 * three looks instead: the cursor and marked files (which share colours,
 * as on a colour screen) in reverse video, directories in bold, the rest
 * plain. Any other colour keeps a reverse background and bold brightness. */
int rendermonolook(int attr)
{
    if (attr == monoattribute(colormarkedback, colormarkedfore))
        return monoreverse;
    if (attr == monoattribute(colordirback, colordirfore))
        return monobold;
    if (attr == monoattribute(colorrestback, colorrestfore))
        return 0;
    return (attr & 0x70 ? monoreverse : 0) | (attr & 8 ? monobold : 0);
}
