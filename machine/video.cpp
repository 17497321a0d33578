/* The programs' two video BIOS calls, through one register pack that lives
 * as long as the process: each call leaves behind what it does not set. */
#include "machine/video.h"

regpack videoregs;

/* Only AH is set: AL and the other registers keep what the last call left. */
int getvideomode(void)
{
    videoregs.ax = (uint16_t)(0x0F00 | (videoregs.ax & 0xFF));
    intr(0x10, &videoregs);
    return videoregs.ax & 0xFF;
}

/* Block 0, 8 lines a glyph, all 256 codes from 0. The grid mode's own 8x8
 * load replaces whatever set is active, so callers load this after it. */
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
