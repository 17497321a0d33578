/* The load values of the browser state, set again between test cases. */
#include "tests/support/loadstate.h"

#include <cstring>

#include "core/state.h"

void loadstate()
{
    memset(&state, 0, sizeof state);
    const int16_t colors[6] = {0, 2, 4, 15, 1, 15};
    memcpy(state.colors, colors, sizeof colors);
    state.patterncount = 1;
    state.choice = 1;
    memset(workline, 0, sizeof workline);
}
