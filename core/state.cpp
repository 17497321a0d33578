/* The browser state with its load values: all zero but the colours, one
 * pattern and the first choice. */
#include "core/state.h"

/* Every field not named starts at zero, which is the point. */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

browser_state state = {
    .colors = {0, 2, 4, 15, 1, 15},
    .patterncount = 1,
    .choice = 1,
};

char workline[worksize];
