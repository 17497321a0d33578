/* What the pieces of the dos machine share below the seam: DOS calls by
 * register pack, far memory words, the program's own segment and EXEC. */
#ifndef MACHINE_DOS_DOS_H
#define MACHINE_DOS_DOS_H

#include "machine/seam.h"

/* INT 21h with AX, BX, CX, DX; DS and ES are the program's segment. The
 * pack as DOS left it; carryset says whether DOS refused. */
regpack doscall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);
int carryset(const regpack &p);

/* The program's one segment: code, data, stack and, at offset 0, its PSP. */
uint16_t ownsegment(void);
/* The 16-bit offset of an object of the program, as DOS wants it. */
inline uint16_t offsetof16(const void *p)
{
    return (uint16_t)(uintptr_t)p;
}

/* A word of real-mode memory: PSP fields, the BIOS data area, vectors. */
uint16_t peekword(uint16_t seg, uint16_t off);

/* An interrupt vector, read and set through DOS (35h, 25h). */
farptr getvector(uint8_t n);
void setvector(uint8_t n, farptr handler);

/* Starts program (a full name) with the command tail tail (length byte,
 * text, CR) and waits for it; 0, or -1 when DOS could not start it. */
int dosexec(const char *program, const uint8_t *tail);

#endif
