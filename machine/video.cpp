/* The programs' two video BIOS calls, through one register pack that lives
 * as long as the process, as the original calls shared theirs. */
#include "machine/video.h"

#include "core/state.h"

regpack videoregs;

void getvideomode(void)
{
    videoregs.ax = (uint16_t)(0x0F00 | (videoregs.ax & 0xFF));
    intr(0x10, &videoregs);
    state.videomode = videoregs.ax & 0xFF;
}

void loadfont(farptr table)
{
    videoregs.ax = 0x1110;
    videoregs.bx = 0x0800;
    videoregs.cx = 256;
    videoregs.dx = 0;
    videoregs.es = FARSEG(table);
    videoregs.bp = FAROFF(table);
    intr(0x10, &videoregs);
}
