/* The browser state with its load values: all zero but the colours, one
 * pattern and the first choice. */
#include "core/state.h"

/* Zero at load like any static record, so that a DOS program does not
 * carry the whole record in its file: the few other load values are set
 * by a static initialiser before main. */
browser_state state;

void stateload(void)
{
    static const int16_t colors[colorslots] = {0, 2, 4, 15, 1, 15};
    for (int i = 0; i < colorslots; i++)
        state.colors[i] = colors[i];
    state.patterncount = 1;
    state.choice = 1;
}

[[maybe_unused]] static const int stateloaded = (stateload(), 1);

char workline[worksize];
