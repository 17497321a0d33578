/* The launcher's own character set for the grid screen: 256 glyphs of 8x8
 * pixels, loaded into the adapter after every switch to the grid. */
#ifndef KORVANE_SCREENFONT_H
#define KORVANE_SCREENFONT_H

#include <stdint.h>

/* Glyph of code c is bytes 8c..8c+7, row 0 on top, bit 7 the leftmost pixel. */
extern const uint8_t screenfont[2048];

#endif
