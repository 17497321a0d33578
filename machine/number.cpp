/* Decimal conversion and the pseudo-random generator of DOS's C library,
 * written out so both machines give the same numbers. */
#include "machine/number.h"

int16_t decimal(const char *s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    int negative = 0;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    uint16_t n = 0;
    while (*s >= '0' && *s <= '9')
        n = (uint16_t)(n * 10u + (uint16_t)(*s++ - '0'));
    return (int16_t)(negative ? (uint16_t)(0u - n) : n);
}

static uint32_t randomstate = 1;

void randomseed(uint16_t seed)
{
    randomstate = seed;
}

int16_t randomnext(void)
{
    randomstate = randomstate * 22695477u + 1u;
    return (int16_t)((randomstate >> 16) & 0x7FFF);
}
