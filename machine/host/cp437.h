/* Code page 437 as the terminal draws it: every byte a PC shows as a glyph,
 * turned into its Unicode character, for the renderer and for "type". */
#ifndef MACHINE_HOST_CP437_H
#define MACHINE_HOST_CP437_H

#include <stdint.h>

/* The character a PC's screen shows for byte c: 01h..1Fh as the graphic
 * symbols, 7Fh the house, 00h and FFh blank (U+0020). */
uint32_t cp437unicode(uint8_t c);
/* The same character as UTF-8 in out, without a NUL; returns the bytes
 * written, 1..3 (every glyph of the page lies in the BMP). */
int cp437utf8(uint8_t c, char out[4]);

#endif
