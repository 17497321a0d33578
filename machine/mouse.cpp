/* The mouse library: each operation loads the registers of one INT 33h
 * function, raises the interrupt and records the answer in mouse_state. */
#include "machine/mouse.h"

mouse_state mouse;

enum { mouseint = 0x33 };

/* Raises one driver function with BX, CX and DX loaded; the answer comes
 * back in the returned block. */
static regs mousecall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    regs r = {ax, bx, cx, dx, 0, 0, 0, 0};
    int86(mouseint, &r);
    return r;
}

/* The same for a function that takes a far address in ES:DX; DS stays the
 * program's own, so the interrupt call never loads a stray data segment. */
static regs mousecallfar(uint16_t ax, uint16_t bx, uint16_t cx, farptr address)
{
    regs r = {ax, bx, cx, FAROFF(address), 0, 0, 0, 0};
    sregs s = {FARSEG(address), FARSEG(farof(&mouse))};
    int86x(mouseint, &r, &s);
    return r;
}

/* Resets the driver and reads whether a mouse is there and its buttons. */
int16_t mousereset(void)
{
    regs r = mousecall(0x00, 0, 0, 0);
    mouse.present = (int16_t)r.ax;
    mouse.nbuttons = r.bx == 0xFFFF ? 2 : (int16_t)r.bx;
    return mouse.present;
}

/* The driver's own pointer; the programs keep it hidden. */
void mouseshow(void)
{
    mousecall(0x01, 0, 0, 0);
}

/* Hides it again; the driver counts shows against hides. */
void mousehide(void)
{
    mousecall(0x02, 0, 0, 0);
}

/* The poll of the event loop. BX, CX and DX go in as "no button, where the
 * program last placed the pointer", so that when nothing answers the
 * interrupt no click is seen and the pointer stays put. */
void mousestatus(void)
{
    regs r = mousecall(0x03, 0, (uint16_t)mouse.x, (uint16_t)mouse.y);
    mouse.buttons = (int16_t)r.bx;
    mouse.x = (int16_t)r.cx;
    mouse.y = (int16_t)r.dx;
}

/* Places the pointer; the record holds the place before the driver has
 * answered, so a later status read shows where the driver really put it. */
void mousemoveto(int16_t x, int16_t y)
{
    mouse.x = x;
    mouse.y = y;
    mousecall(0x04, 0, (uint16_t)x, (uint16_t)y);
}

/* Press (function 5) or release (6) data of one button into the event fields. */
static void mouseevent(uint16_t function, int16_t button)
{
    mouse.eventbutton = button;
    regs r = mousecall(function, (uint16_t)button, 0, 0);
    mouse.buttons = (int16_t)r.ax;
    mouse.eventcount = (int16_t)r.bx;
    mouse.eventx = (int16_t)r.cx;
    mouse.eventy = (int16_t)r.dx;
}

/* How often a button went down since last asked, and where the last time. */
void mousepressed(int16_t button)
{
    mouseevent(0x05, button);
}

/* The same for a button coming up. */
void mousereleased(int16_t button)
{
    mouseevent(0x06, button);
}

/* The pointer's horizontal and vertical limits, in virtual-screen units. */
void mousexrange(int16_t min, int16_t max)
{
    mousecall(0x07, 0, (uint16_t)min, (uint16_t)max);
}

/* The grid confines the pointer to its 50 rows with this one. */
void mouseyrange(int16_t min, int16_t max)
{
    mousecall(0x08, 0, (uint16_t)min, (uint16_t)max);
}

/* The graphics pointer: hot spot from the record's first two bytes, masks
 * from the record itself, which the driver reads through ES:DX. */
void mousegraphcursor(mouse_shape shape)
{
    mousecallfar(0x09, (uint16_t)(int16_t)shape.hotx, (uint16_t)(int16_t)shape.hoty,
                 farof(&shape));
}

/* Mickeys moved since the last read; 1 when the mouse moved at all. */
int16_t mousemotion(void)
{
    regs r = mousecall(0x0B, 0, 0, 0);
    mouse.motionx = (int16_t)r.cx;
    mouse.motiony = (int16_t)r.dx;
    return r.cx != 0 || r.dx != 0;
}

/* Hands the driver an event handler and the events that call it. */
void mousesethandler(farptr handler, int16_t mask)
{
    mousecallfar(0x0C, 0, (uint16_t)mask, handler);
}

/* Light-pen emulation on (function 0Dh) or off (0Eh). */
void mouselightpen(int16_t on)
{
    mousecall(on ? 0x0D : 0x0E, 0, 0, 0);
}

/* Mickeys per 8 units of pointer travel, across and down. */
void mouseratio(int16_t h, int16_t v)
{
    mousecall(0x0F, 0, (uint16_t)h, (uint16_t)v);
}

/* The area where the driver hides its pointer. */
void mouseexclude(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    regs r = {0x10, 0, (uint16_t)left, (uint16_t)top, (uint16_t)right, (uint16_t)bottom, 0, 0};
    int86(mouseint, &r);
}

/* A large graphics pointer: BH width in words and CH rows from size, BL and
 * CL the hot spot; 1 when the driver accepted it. */
int16_t mousebigcursor(int16_t size, int16_t hotspot, farptr bitmap)
{
    uint16_t s = (uint16_t)size, h = (uint16_t)hotspot;
    uint16_t bx = (uint16_t)((s & 0xFF) << 8 | (h & 0xFF));
    uint16_t cx = (uint16_t)((s & 0xFF00) | h >> 8);
    return mousecallfar(0x12, bx, cx, bitmap).ax == 0xFFFF;
}

/* Exchanges event handlers; the previous one is not wanted. */
void mouseswaphandler(farptr handler, int16_t mask)
{
    mousecallfar(0x14, 0, (uint16_t)mask, handler);
}

/* Bytes the driver needs to save its state. */
int16_t mousestatesize(void)
{
    return (int16_t)mousecall(0x15, 0, 0, 0).bx;
}

/* Saves the driver's state into a far-heap block of the size it asks for;
 * null when it asks for none or the heap has none. */
farptr mousesavestate(void)
{
    uint16_t size = (uint16_t)mousestatesize();
    farptr buffer = size ? farmalloc(size) : 0;
    if (buffer)
        mousecallfar(0x16, size, 0, buffer);
    return buffer;
}

/* Puts back a saved state; the size is asked each time, and a null buffer
 * stops after asking. */
void mouserestorestate(farptr buffer)
{
    uint16_t size = (uint16_t)mousestatesize();
    if (buffer)
        mousecallfar(0x17, size, 0, buffer);
}

/* An alternate handler for a shift-key combination; 1 when refused. */
int16_t mousesetalthandler(farptr handler, int16_t mask)
{
    return mousecallfar(0x18, 0, (uint16_t)mask, handler).ax != 0x18;
}

/* The alternate handler of a mask, or null when the driver has none. */
farptr mousegetalthandler(int16_t mask)
{
    regs r = mousecall(0x19, 0, (uint16_t)mask, 0);
    return r.cx ? FARPTR(r.bx, r.dx) : 0;
}

/* Sensitivity and double-speed threshold, kept in the record as given. */
void mousesetspeed(int16_t h, int16_t v, int16_t threshold)
{
    mouse.hspeed = h;
    mouse.vspeed = v;
    mouse.dblspeed = threshold;
    mousecall(0x1A, (uint16_t)h, (uint16_t)v, (uint16_t)threshold);
}

/* Reads the sensitivity the driver holds into the record. */
void mousegetspeed(void)
{
    regs r = mousecall(0x1B, 0, 0, 0);
    mouse.hspeed = (int16_t)r.bx;
    mouse.vspeed = (int16_t)r.cx;
    mouse.dblspeed = (int16_t)r.dx;
}

/* The display page the driver draws its pointer on. */
void mousesetpage(int16_t page)
{
    mousecall(0x1D, (uint16_t)page, 0, 0);
}

/* The page the driver draws on, for a caller that switches pages. */
int16_t mousegetpage(void)
{
    return (int16_t)mousecall(0x1E, 0, 0, 0).bx;
}

/* Driver off (1Fh) and on again (20h): a driver that does it leaves AX as
 * it was given, so 1 means refused. */
int16_t mousedisable(void)
{
    return mousecall(0x1F, 0, 0, 0).ax != 0x1F;
}

/* Turns a disabled driver back on; 1 when refused. */
int16_t mouseenable(void)
{
    return mousecall(0x20, 0, 0, 0).ax != 0x20;
}

/* The presence test: nothing behind INT 33h hands AX back as 21h. */
int16_t mousesoftreset(void)
{
    return mousecall(0x21, 0, 0, 0).ax != 0x21;
}

/* Start-up: find the driver, keep its state for the end, then reset it. */
int16_t mouseinit(void)
{
    mouse.present = mousesoftreset();
    if (!mouse.present)
        return 0;
    mouse.savedstate = mousesavestate();
    return mousereset();
}

/* Normal exit: the driver gets back the state kept at start-up. */
void mousedone(void)
{
    if (!mouse.present)
        return;
    mouserestorestate(mouse.savedstate);
    if (mouse.savedstate)
        farfree(mouse.savedstate);
}
