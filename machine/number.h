/* Decimal conversion and the pseudo-random generator, as DOS's C library
 * gives them: the same values on both machines. */
#ifndef MACHINE_NUMBER_H
#define MACHINE_NUMBER_H

#include <stdint.h>

/* White space, an optional sign, digits to the first other byte; no
 * overflow test, the low 16 bits kept; no digits gives 0. */
int16_t decimal(const char *s);

/* State = state * 22695477 + 1; result bits 16..30. State 1 until seeded. */
void randomseed(uint16_t seed);
int16_t randomnext(void);

#endif
