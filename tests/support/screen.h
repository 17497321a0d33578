/* Reading the emulated adapter back in tests, and the grid screen the
 * grid and marking tests start from. */
#ifndef TESTS_SCREEN_H
#define TESTS_SCREEN_H

#include <stdint.h>
#include <string>

/* A cell of video memory by 1-based console column and row, as the
 * console counts; the BIOS's 0-based places are one less. */
uint16_t &cell(int column, int row);
/* The characters of n cells from a 1-based place, attributes left out. */
std::string text(int column, int row, int n);
/* Load values, a fresh adapter in the 50-row mode, and the colours 1..6
 * (rest 1/2, marked 3/4, directory 5/6) with the resting ones current. */
void gridsetup();

#endif
