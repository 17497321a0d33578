/* A 64-bit division, which the dos machine does not supply: linking this
 * must fail on __udivdi3 rather than give a program that calls nothing. */
#include <stdint.h>

volatile uint64_t dividend = 1000000000000ull, divisor = 7;

int main(void)
{
    return (int)(dividend / divisor);
}
