/* The load values of the browser state, set again between test cases. */
#include "tests/support/loadstate.h"

#include <cstring>

#include "core/state.h"

void loadstate()
{
    memset(&state, 0, sizeof state);
    stateload();
    memset(workline, 0, sizeof workline);
}
