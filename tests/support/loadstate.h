/* The browser state as the program finds it when loaded, for tests and
 * fuzzers that run many cases in one process. */
#ifndef TESTS_LOADSTATE_H
#define TESTS_LOADSTATE_H

/* Every field zero but the colours, one pattern and the first choice;
 * the work line cleared. */
void loadstate();

#endif
