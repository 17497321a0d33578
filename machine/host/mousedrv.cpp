/* The emulated INT 33h mouse driver: position, ranges, buttons and their
 * counters, fed by the terminal's pointer reports and asked by the library. */
#include "machine/host/pc.h"

#include <string.h>

namespace {

enum {
    cellunits = 8,               /* virtual-screen units to a text cell */
    buttoncount = 3,             /* 0 left, 1 right, 2 middle: bits 0..2 */
    buttonbits = (1 << buttoncount) - 1,
    altslots = 3,                /* alternate handlers a driver keeps */
};

/* Presses (or releases) of one button since last asked, and where the last was. */
struct buttonlog {
    uint16_t count;
    int16_t x, y;
};

/* An event handler handed to the driver: kept and handed back, never
 * called, since the host has no interrupt to call it from. */
struct handler {
    uint16_t mask;
    farptr address;
};

/* Everything function 16h saves and 17h puts back. Nothing in it is used
 * as an index or a size, so a buffer of any content is safe to restore. */
struct driverrecord {
    int16_t x, y;                        /* pointer, virtual-screen units */
    int16_t xmin, xmax, ymin, ymax;      /* its ranges */
    buttonlog presses[buttoncount], releases[buttoncount];
    int16_t mickeyx, mickeyy;            /* motion since the last 0Bh */
    int16_t ratiox, ratioy;              /* mickeys per 8 units */
    int16_t hspeed, vspeed, dblspeed;
    int16_t page;
    uint8_t disabled;                    /* 1Fh: the pointer stops following */
    handler events;                      /* 0Ch and 14h */
    handler alternates[altslots];        /* 18h and 19h */
};

driverrecord drv;
int attached;                    /* mouse reports can be had: the driver is there */
int reporting;                   /* the terminal sends reports now */
int held;                        /* button bits down, as last reported */
int unread;                      /* a report came since the last status read */
int placed;                      /* the program moved the pointer since the last wait */
int latched;                     /* went down since the last status read */
int havecell;                    /* a report came since the driver was loaded */
int lastcolumn, lastrow;         /* the cell of that report */

/* A position kept in its range and then held to the top left of its cell,
 * as a driver does in text mode. */
int16_t drvclip(long v, int16_t lo, int16_t hi)
{
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return (int16_t)(v - (v & (cellunits - 1)));
}

/* The pointer to a place, kept in the ranges. */
void drvplace(long x, long y)
{
    drv.x = drvclip(x, drv.xmin, drv.xmax);
    drv.y = drvclip(y, drv.ymin, drv.ymax);
}

/* What functions 00h and 21h leave: the pointer in the middle of the
 * 640 x 400 screen of 80 x 50 text, counters clear, the event handler gone.
 * The alternate handlers and the buttons held stay; the software reset
 * (hardware 0) also keeps the display page, as it leaves display settings. */
void drvreset(int hardware)
{
    handler alternates[altslots];
    memcpy(alternates, drv.alternates, sizeof alternates);
    int16_t page = hardware ? 0 : drv.page;
    drv = {};
    memcpy(drv.alternates, alternates, sizeof alternates);
    drv.page = page;
    drv.xmax = 639;
    drv.ymax = 399;
    drv.ratiox = 8;
    drv.ratioy = 16;
    drv.hspeed = drv.vspeed = drv.dblspeed = 50;
    drvplace(320, 200);
}

/* One range function: the limits in either order, the pointer moved inside. */
void drvrange(int16_t *lo, int16_t *hi, uint16_t a, uint16_t b)
{
    int16_t min = (int16_t)a, max = (int16_t)b;
    *lo = min < max ? min : max;
    *hi = min < max ? max : min;
    drvplace(drv.x, drv.y);
}

/* Functions 05h and 06h: the log of one button, emptied by the asking. */
void drvbuttondata(regs *r, buttonlog *logs)
{
    uint16_t button = r->bx;
    r->ax = (uint16_t)held;
    if (button >= buttoncount) {
        r->bx = 0;
        r->cx = (uint16_t)drv.x;
        r->dx = (uint16_t)drv.y;
        return;
    }
    buttonlog *log = &logs[button];
    r->bx = log->count;
    r->cx = (uint16_t)log->x;
    r->dx = (uint16_t)log->y;
    log->count = 0;
}

/* Takes a new button state, counting each button that went down or up;
 * a disabled driver only follows the state, so no wait hangs on it. */
void drvbuttons(int now)
{
    for (int b = 0; b < buttoncount && !drv.disabled; b++) {
        int was = held >> b & 1, is = now >> b & 1;
        if (was == is)
            continue;
        buttonlog *log = is ? &drv.presses[b] : &drv.releases[b];
        log->count++;
        log->x = drv.x;
        log->y = drv.y;
    }
    latched |= now & ~held;
    held = now;
}

/* A motion counter moved on by cells of travel at ratio mickeys per cell
 * (a cell is 8 units); it wraps as a 16-bit counter does. */
int16_t drvmickeys(int16_t counter, int from, int to, int16_t ratio)
{
    return (int16_t)(counter + ((long long)to - from) * ratio);
}

/* Function 18h: a handler for a mask, replacing the one of the same mask;
 * refused when every slot holds another mask. */
int drvsetalternate(uint16_t mask, farptr address)
{
    handler *free = nullptr;
    for (handler &h : drv.alternates) {
        if (h.mask == mask) {
            h.address = address;
            return 1;
        }
        if (!h.mask && !free)
            free = &h;
    }
    if (!free)
        return 0;
    *free = {mask, address};
    return 1;
}

/* Function 19h: the handler stored for exactly this mask; CX 0 when none. */
void drvgetalternate(regs *r)
{
    for (const handler &h : drv.alternates) {
        if (h.mask && h.mask == r->cx) {
            r->bx = FARSEG(h.address);
            r->dx = FAROFF(h.address);
            return;
        }
    }
    r->cx = 0;
}

/* Functions 16h and 17h: the whole record to or from ES:DX, when the
 * buffer there is large enough to hold it. */
void *drvbuffer(const sregs *s, uint16_t offset)
{
    return pcaddress(FARPTR(s ? s->es : 0, offset), sizeof drv);
}

} // namespace

mousedriver_setup mousedriversetup = {1, 0xFFFF, 3, sizeof(driverrecord)};
uint32_t mousedrivercalls[mousedriverfunctions];

/* The driver's interrupt entry: each function answers in the registers as
 * a driver of this interface does; with no driver loaded nothing answers. */
void mousedriverint33(regs *r, sregs *s)
{
    if (!attached)
        return;                  /* nothing behind the vector */
    uint16_t function = r->ax;
    if (function < mousedriverfunctions)
        mousedrivercalls[function]++;
    farptr address = FARPTR(s ? s->es : 0, r->dx);
    switch (function) {
    case 0x00:
        drvreset(1);
        r->ax = mousedriversetup.resetax;
        r->bx = mousedriversetup.resetbx;
        break;
    case 0x21:
        if (!mousedriversetup.implements21)
            break;
        drvreset(0);
        r->ax = 0xFFFF;
        r->bx = mousedriversetup.resetbx;
        break;
    case 0x03:
        /* A click that came and went between two reads (reports arrive in
         * batches on the host) still shows once as held. */
        unread = 0;
        r->bx = (uint16_t)(held | latched);
        latched = 0;
        r->cx = (uint16_t)drv.x;
        r->dx = (uint16_t)drv.y;
        break;
    case 0x04:
        drvplace((int16_t)r->cx, (int16_t)r->dx);
        placed = 1;
        break;
    case 0x05:
        drvbuttondata(r, drv.presses);
        break;
    case 0x06:
        drvbuttondata(r, drv.releases);
        break;
    case 0x07:
        drvrange(&drv.xmin, &drv.xmax, r->cx, r->dx);
        break;
    case 0x08:
        drvrange(&drv.ymin, &drv.ymax, r->cx, r->dx);
        break;
    case 0x0B:
        r->cx = (uint16_t)drv.mickeyx;
        r->dx = (uint16_t)drv.mickeyy;
        drv.mickeyx = drv.mickeyy = 0;
        break;
    case 0x0C:
        drv.events = {r->cx, address};
        break;
    case 0x0F:
        drv.ratiox = (int16_t)r->cx;
        drv.ratioy = (int16_t)r->dx;
        break;
    case 0x12:
        r->ax = 0xFFFF;          /* the pointer is never drawn: any shape will do */
        break;
    case 0x14: {
        handler old = drv.events;
        drv.events = {r->cx, address};
        r->cx = old.mask;
        r->dx = FAROFF(old.address);
        if (s)
            s->es = FARSEG(old.address);
        break;
    }
    case 0x15:
        r->bx = mousedriversetup.statesize;
        break;
    case 0x16:
        if (void *p = drvbuffer(s, r->dx))
            memcpy(p, &drv, sizeof drv);
        break;
    case 0x17:
        if (void *p = drvbuffer(s, r->dx))
            memcpy(&drv, p, sizeof drv);
        break;
    case 0x18:
        if (!drvsetalternate(r->cx, address))
            r->ax = 0xFFFF;
        break;
    case 0x19:
        drvgetalternate(r);
        break;
    case 0x1A:
        drv.hspeed = (int16_t)r->bx;
        drv.vspeed = (int16_t)r->cx;
        drv.dblspeed = (int16_t)r->dx;
        break;
    case 0x1B:
        r->bx = (uint16_t)drv.hspeed;
        r->cx = (uint16_t)drv.vspeed;
        r->dx = (uint16_t)drv.dblspeed;
        break;
    case 0x1D:
        drv.page = (int16_t)r->bx;
        break;
    case 0x1E:
        r->bx = (uint16_t)drv.page;
        break;
    case 0x1F:
        drv.disabled = 1;        /* AX stays 1Fh: done */
        break;
    case 0x20:
        drv.disabled = 0;
        break;
    default:
        /* 01h, 02h, 09h, 0Dh, 0Eh, 10h: accepted; the host never draws the
         * driver's own pointer, so there is nothing of theirs to keep */
        break;
    }
}

/* A report puts the pointer on the reported cell when the cell is not the
 * one reported last, as a real mouse moves only when it is moved, so a
 * release or a still report does not undo a place the program gave the
 * pointer; a press puts it there always, since that is where the user
 * pressed. */
void mousedriverevent(int column, int row, int buttons)
{
    if (!attached || !reporting)
        return;
    int pressed = buttons & buttonbits & ~held;
    if (!drv.disabled && (!havecell || column != lastcolumn || row != lastrow || pressed)) {
        if (havecell) {
            drv.mickeyx = drvmickeys(drv.mickeyx, lastcolumn, column, drv.ratiox);
            drv.mickeyy = drvmickeys(drv.mickeyy, lastrow, row, drv.ratioy);
        }
        drvplace((long)column * cellunits, (long)row * cellunits);
    }
    drvbuttons(buttons & buttonbits);
    unread = 1;
    havecell = 1;
    lastcolumn = column;
    lastrow = row;
}

/* Loading the driver starts it as a reset leaves it; unloading forgets the
 * buttons. A second attach keeps the driver as it is. */
void mousedriverattach(int available)
{
    if (available && !attached) {
        memset(&drv, 0, sizeof drv);
        drvreset(1);
        held = latched = 0;
        havecell = placed = 0;
    }
    attached = available != 0;
    if (!attached)
        held = latched = 0;
}

/* Without reports no release could ever arrive, so the buttons go up now. */
void mousedriverreporting(int on)
{
    reporting = on != 0;
    if (!reporting) {
        drvbuttons(0);
        latched = 0;
    }
}

/* For the terminal's wait: a held button is what makes it poll on a timeout. */
int mousedriverbuttons(void)
{
    return held;
}

/* For the terminal's wait: after the program placed the pointer, its next
 * pass without a key comes before any wait, as in a loop that never
 * blocks; otherwise it would come at some later wake and take the cursor
 * from where keys had moved it meanwhile. */
int mousedriverplaced(int forget)
{
    int was = placed;
    if (forget)
        placed = 0;
    return was;
}

/* For the terminal's wait: a report the program has not read yet must not
 * wait behind the next input, or the pointer would seem stuck. */
int mousedriverunread(void)
{
    return unread;
}
