/* The two video BIOS calls of the programs: read the mode at start-up and
 * load a 256-glyph 8x8 character set. */
#ifndef MACHINE_VIDEO_H
#define MACHINE_VIDEO_H

#include <stdint.h>
#include "machine/seam.h"

/* AH=0Fh: AL, the current BIOS video mode. */
int getvideomode(void);
/* AX=1110h, BL=0, BH=8, CX=256, DX=0, ES:BP = table of 2048 bytes. */
void loadfont(farptr table);

/* The register pack both calls share for the life of the process. */
extern regpack videoregs;

#endif
