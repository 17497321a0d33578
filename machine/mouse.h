/* The mouse library: thin operations over the INT 33h driver interface,
 * each recording what the driver answers in the one mouse_state. */
#ifndef MACHINE_MOUSE_H
#define MACHINE_MOUSE_H

#include <stdint.h>
#include "machine/seam.h"

struct mouse_state {
    int16_t present;             /* 0 until a driver is found, then reset's AX */
    int16_t nbuttons;            /* reset's BX, FFFFh stored as 2 */
    int16_t x, y;                /* pointer, virtual-screen units */
    int16_t buttons;             /* bit 0 left, bit 1 right, bit 2 middle */
    int16_t eventbutton;         /* button of the last press/release query */
    int16_t eventcount;          /* presses (releases) since last asked */
    int16_t eventx, eventy;      /* pointer at that press (release) */
    int16_t motionx, motiony;    /* mickeys since the last motion read */
    int16_t hspeed, vspeed, dblspeed;
    farptr savedstate;           /* driver state saved by mouseinit, or 0 */
};

extern mouse_state mouse;

/* The hot spot in the first two bytes, then 16 screen-mask and 16
 * pointer-mask words; the driver is given the record's own address. */
struct mouse_shape {
    int8_t hotx, hoty;
    uint16_t screenmask[16];
    uint16_t cursormask[16];
};

int16_t mousereset(void);
void mouseshow(void);
void mousehide(void);
void mousestatus(void);
void mousemoveto(int16_t x, int16_t y);
void mousepressed(int16_t button);
void mousereleased(int16_t button);
void mousexrange(int16_t min, int16_t max);
void mouseyrange(int16_t min, int16_t max);
void mousegraphcursor(mouse_shape shape);
int16_t mousemotion(void);
void mousesethandler(farptr handler, int16_t mask);
void mouselightpen(int16_t on);
void mouseratio(int16_t h, int16_t v);
void mouseexclude(int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t mousebigcursor(int16_t size, int16_t hotspot, farptr bitmap);
void mouseswaphandler(farptr handler, int16_t mask);
int16_t mousestatesize(void);
farptr mousesavestate(void);
void mouserestorestate(farptr buffer);
int16_t mousesetalthandler(farptr handler, int16_t mask);
farptr mousegetalthandler(int16_t mask);
void mousesetspeed(int16_t h, int16_t v, int16_t threshold);
void mousegetspeed(void);
void mousesetpage(int16_t page);
int16_t mousegetpage(void);
int16_t mousedisable(void);
int16_t mouseenable(void);
int16_t mousesoftreset(void);
int16_t mouseinit(void);
void mousedone(void);

#endif
