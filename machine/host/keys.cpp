/* The input decoder: raw terminal bytes into the DOS key codes a PC's
 * keyboard gives and into pointer reports, with no terminal database. */
#include "machine/host/keys.h"

#include <string.h>

namespace {

enum {
    esc = 0x1B,
    keyenter = 13, keybackspace = 8, keyescape = 27,
    scanctrlat = 3,              /* Ctrl-@ on a PC: 0, then 3 */
    maxnumbers = 4,              /* parameters of a sequence that are read */
    maxnumber = 65535,           /* larger parameters are held here */
    modshift = 1,                /* bits of a key's modifier parameter - 1 */
    sgrwheel = 64,               /* SGR button bits: wheel and extra buttons */
    sgrextra = 128,
    sgrmotion = 32,
    sgrnone = 3,                 /* button number: none held */
};

/* Where a sequence's final byte stands: CSI or SS3 with a letter, CSI with
 * a number and "~", or the Linux console's ESC [ [ letter. */
enum keys_form : uint8_t { formletter, formtilde, formlinux };

/* One known sequence and the PC scan code it stands for. */
struct keys_sequence {
    keys_form form;
    uint8_t final;
    uint8_t number;              /* formtilde: the first parameter */
    uint8_t scan;
};

const keys_sequence sequences[] = {
    {formletter, 'A', 0, 72}, {formletter, 'B', 0, 80},      /* Up, Down */
    {formletter, 'C', 0, 77}, {formletter, 'D', 0, 75},      /* Right, Left */
    {formletter, 'H', 0, 71}, {formletter, 'F', 0, 79},      /* Home, End */
    {formletter, 'P', 0, 59}, {formletter, 'Q', 0, 60},      /* F1, F2 */
    {formletter, 'R', 0, 61}, {formletter, 'S', 0, 62},      /* F3, F4 */
    {formtilde, '~', 1, 71}, {formtilde, '~', 7, 71},        /* Home */
    {formtilde, '~', 4, 79}, {formtilde, '~', 8, 79},        /* End */
    {formtilde, '~', 2, 82}, {formtilde, '~', 3, 83},        /* Insert, Delete */
    {formtilde, '~', 5, 73}, {formtilde, '~', 6, 81},        /* PgUp, PgDn */
    {formtilde, '~', 11, 59}, {formtilde, '~', 12, 60},      /* F1 .. F5 */
    {formtilde, '~', 13, 61}, {formtilde, '~', 14, 62},
    {formtilde, '~', 15, 63},
    {formtilde, '~', 17, 64}, {formtilde, '~', 18, 65},      /* F6 .. F10 */
    {formtilde, '~', 19, 66}, {formtilde, '~', 20, 67},
    {formtilde, '~', 21, 68},
    {formlinux, 'A', 0, 59}, {formlinux, 'B', 0, 60},        /* F1 .. F5 */
    {formlinux, 'C', 0, 61}, {formlinux, 'D', 0, 62},
    {formlinux, 'E', 0, 63},
};

/* The parameters of a sequence: numbers split by ";", and whether anything
 * else (a private marker, an intermediate byte) stood among them. */
struct keys_params {
    int count;
    int number[maxnumbers];
    int odd;
};

/* Room left in the key queue. */
int keysfree(const keys_decoder *d)
{
    return keysqueuesize - d->queuelen;
}

/* One DOS key code at the back of the queue; callers made room first. */
void keyspush(keys_decoder *d, int code)
{
    d->queue[(d->queuehead + d->queuelen) % keysqueuesize] = (uint8_t)code;
    d->queuelen++;
}

/* An extended key: 0, then its scan code. */
void keyspushscan(keys_decoder *d, int scan)
{
    keyspush(d, 0);
    keyspush(d, scan);
}

/* A byte that is a key by itself. */
void keysplain(keys_decoder *d, uint8_t b)
{
    if (b == '\r' || b == '\n')
        keyspush(d, keyenter);
    else if (b == 0x7F || b == 0x08)
        keyspush(d, keybackspace);
    else if (b == 0)
        keyspushscan(d, scanctrlat);     /* a lone 0 would eat the next key */
    else
        keyspush(d, b);
}

/* Splits the bytes between a sequence's introducer and its final byte. */
keys_params keysparse(const uint8_t *p, size_t n)
{
    keys_params k = {0, {0}, 0};
    int have = 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            if (k.count < maxnumbers) {
                int v = k.number[k.count] * 10 + (b - '0');
                k.number[k.count] = v > maxnumber ? maxnumber : v;
            }
            have = 1;
        } else if (b == ';') {
            k.count++;
            have = 1;
        } else {
            k.odd = 1;
        }
    }
    if (have)
        k.count++;
    if (k.count > maxnumbers)
        k.odd = 1;
    return k;
}

/* The key of a sequence; a modifier other than Shift gives a key a PC
 * codes otherwise, which no table here holds, so it is dropped. */
void keysnamed(keys_decoder *d, keys_form form, uint8_t final, int number, int modifier)
{
    if (modifier > 1 && ((modifier - 1) & ~modshift))
        return;
    for (const keys_sequence &s : sequences) {
        if (s.form == form && s.final == final && (form != formtilde || s.number == number)) {
            keyspushscan(d, s.scan);
            return;
        }
    }
}

/* A pointer report: SGR button number b at 1-based x, y. Wheel and extra
 * buttons never press anything; motion tells which button is down. */
void keyspointer(keys_decoder *d, int b, int x, int y, int release)
{
    if (b & (sgrwheel | sgrextra))
        return;
    static const int dosbit[4] = {1, 4, 2, 0};   /* left, middle, right, none */
    int button = b & 3, bit = dosbit[button];
    if (b & sgrmotion)
        d->held = button == sgrnone ? 0 : d->held | bit;
    else if (release)
        d->held = button == sgrnone ? 0 : d->held & ~bit;
    else
        d->held |= bit;
    keys_event e = {x > 0 ? x - 1 : 0, y > 0 ? y - 1 : 0, d->held};
    d->events[d->eventlen++] = e;
}

/* What a complete CSI sequence (parameters p, final byte) means. */
void keyscsi(keys_decoder *d, const uint8_t *p, size_t n, uint8_t final)
{
    if (n > 0 && p[0] == '<') {
        keys_params k = keysparse(p + 1, n - 1);
        if (!k.odd && k.count == 3 && (final == 'M' || final == 'm'))
            keyspointer(d, k.number[0], k.number[1], k.number[2], final == 'm');
        return;
    }
    keys_params k = keysparse(p, n);
    if (k.odd)
        return;
    if (final == 'n' && k.count == 1 && k.number[0] == 0) {
        d->answers++;
        return;
    }
    if (final == '~' && k.count >= 1)
        keysnamed(d, formtilde, final, k.number[0], k.count > 1 ? k.number[1] : 1);
    else if (k.count == 0 || (k.number[0] <= 1 && k.count <= 2))
        keysnamed(d, formletter, final, 0, k.count > 1 ? k.number[1] : 1);
}

/* Bytes of parameters and intermediates from i on; returns where the
 * final byte stands, or n when the input ends first. */
size_t keysscan(const uint8_t *p, size_t n, size_t i)
{
    while (i < n && p[i] >= 0x20 && p[i] <= 0x3F)
        i++;
    return i;
}

/* The sequence at p (ESC, then "[" or "O"): bytes used, 0 when unfinished. */
size_t keysescaped(keys_decoder *d, const uint8_t *p, size_t n)
{
    if (p[1] == '[' && n > 2 && p[2] == '[') {           /* Linux console F1..F5 */
        if (n < 4)
            return 0;
        if (p[3] < 0x40 || p[3] > 0x7E)
            return 3;
        keysnamed(d, formlinux, p[3], 0, 1);
        return 4;
    }
    if (p[1] == '[' && n > 2 && p[2] == 'M') {           /* X10 report: 3 raw bytes */
        if (n < 6)
            return 0;
        int b = p[3] - 32;
        keyspointer(d, b, p[4] - 32, p[5] - 32, (b & 3) == sgrnone && !(b & sgrmotion));
        return 6;
    }
    size_t end = keysscan(p, n, 2);
    if (end == n) {
        if (n < keyssequencemax)
            return 0;
        d->skipping = 1;
        return n;
    }
    uint8_t final = p[end];
    if (final < 0x40 || final > 0x7E)
        return end;                  /* broken off: the byte that broke it is a key */
    if (p[1] == '[') {
        keyscsi(d, p + 2, end - 2, final);
    } else {
        keys_params k = keysparse(p + 2, end - 2);
        if (!k.odd && k.count <= 1)
            keysnamed(d, formletter, final, 0, k.count ? k.number[0] : 1);
    }
    return end + 1;
}

/* The next key, report or dropped sequence at p: bytes used, 0 when the
 * input ends inside it. */
size_t keysone(keys_decoder *d, const uint8_t *p, size_t n)
{
    if (d->skipping) {
        if (p[0] >= 0x20 && p[0] <= 0x3F)
            return 1;
        d->skipping = 0;
        if (p[0] >= 0x40 && p[0] <= 0x7E)
            return 1;
    }
    if (p[0] != esc) {
        keysplain(d, p[0]);
        return 1;
    }
    if (n == 1)
        return 0;
    if (p[1] == esc) {
        keyspush(d, keyescape);      /* Escape, then what the second ESC starts */
        return 1;
    }
    if (p[1] == '[' || p[1] == 'O')
        return keysescaped(d, p, n);
    return 2;                        /* Alt with a key: dropped whole */
}

} // namespace

void keysreset(keys_decoder *d)
{
    memset(d, 0, sizeof *d);
}

size_t keysput(keys_decoder *d, const uint8_t *bytes, size_t n)
{
    size_t room = keysinputsize - d->inputlen;
    if (n > room)
        n = room;
    memcpy(d->input + d->inputlen, bytes, n);
    d->inputlen += n;
    return n;
}

void keysdecode(keys_decoder *d)
{
    size_t at = 0;
    d->incomplete = 0;
    while (at < d->inputlen && keysfree(d) >= 2 && d->eventlen < keyseventsize) {
        size_t used = keysone(d, d->input + at, d->inputlen - at);
        if (used == 0) {
            d->incomplete = 1;
            break;
        }
        at += used;
    }
    memmove(d->input, d->input + at, d->inputlen - at);
    d->inputlen -= at;
}

void keysexpire(keys_decoder *d)
{
    if (!d->incomplete)
        return;
    if (d->inputlen == 1 && d->input[0] == esc)
        keyspush(d, keyescape);
    d->inputlen = 0;
    d->incomplete = 0;
}

int keyswaiting(const keys_decoder *d)
{
    return d->queuelen > 0;
}

int keysread(keys_decoder *d)
{
    if (d->queuelen == 0)
        return -1;
    int code = d->queue[d->queuehead];
    d->queuehead = (d->queuehead + 1) % keysqueuesize;
    d->queuelen--;
    return code;
}

int keysevent(keys_decoder *d, keys_event *e)
{
    if (d->eventlen == 0)
        return 0;
    *e = d->events[0];
    d->eventlen--;
    memmove(d->events, d->events + 1, (size_t)d->eventlen * sizeof *e);
    return 1;
}
