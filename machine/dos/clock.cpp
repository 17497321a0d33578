/* Time of the dos machine: seconds since 1970 from DOS's date and time,
 * and fixed waits on the BIOS timer count. */
#include "machine/dos/dos.h"

enum {
    bdaseg = 0x40, tickslow = 0x6C, tickshigh = 0x6E,
    ticksaday = 0x1800B0,        /* the count wraps to 0 at midnight */
};

/* The BIOS timer count at 0040:006C, read whole. */
static uint32_t ticks(void)
{
    uint16_t high, low;
    do {                         /* the timer interrupt may fall between */
        high = peekword(bdaseg, tickshigh);
        low = peekword(bdaseg, tickslow);
    } while (high != peekword(bdaseg, tickshigh));
    return (uint32_t)high << 16 | low;
}

/* 18.2 ticks a second; at least the time asked is waited, whole ticks. */
void doswait(unsigned ms)
{
    uint32_t need = ((uint32_t)ms * 182 + 9999) / 10000;
    uint32_t start = ticks();
    for (;;) {
        uint32_t now = ticks();
        uint32_t gone = now >= start ? now - start : now + ticksaday - start;
        if (gone >= need)
            return;
    }
}

/* Gregorian: DOS dates run from 1980 to 2107. */
static int leapyear(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

/* Days from 1 January 1970 to the given date, month and day 1-based. */
static uint32_t dayssince1970(unsigned year, unsigned month, unsigned day)
{
    static const uint16_t before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    uint32_t days = 0;
    for (unsigned y = 1970; y < year; y++)
        days += leapyear(y) ? 366 : 365;
    days += before[(month - 1) % 12] + day - 1;
    if (month > 2 && leapyear(year))
        days++;
    return days;
}

/* The date is read again after the time, so a midnight between the two
 * calls cannot give a day's error. */
uint32_t dostime(void)
{
    regpack date, time, again;
    do {
        date = doscall(0x2A00, 0, 0, 0);
        time = doscall(0x2C00, 0, 0, 0);
        again = doscall(0x2A00, 0, 0, 0);
    } while (again.dx != date.dx || again.cx != date.cx);
    uint32_t days = dayssince1970(date.cx, date.dx >> 8, date.dx & 0xFF);
    return days * 86400 + (uint32_t)(time.cx >> 8) * 3600 + (time.cx & 0xFF) * 60 + (time.dx >> 8);
}
