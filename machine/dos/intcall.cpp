/* The software-interrupt calls, far memory and BIOS data area reads of the
 * dos machine: the handler is reached through its vector as INT does. */
#include "machine/dos/dos.h"

/* Loads every register of the pack (flags excepted: they only come back),
 * raises the handler at vector as INT would (flags, then a far call), and
 * stores them all back. The 32-bit registers are saved whole around it,
 * because BIOS and driver code may clobber their high halves, and DS and
 * ES come back as they were. */
extern "C" void intcall(farptr vector, regpack *p);
asm(R"(
    .section .text.intcall,"ax",@progbits
    .globl intcall
intcall:
    pushal
    pushw %ds
    pushw %es
    movl 40(%esp), %eax
    movl %eax, %cs:intvector
    movl 44(%esp), %esi
    movw 16(%si), %es
    movw 2(%si), %bx
    movw 4(%si), %cx
    movw 6(%si), %dx
    movw 8(%si), %bp
    movw 12(%si), %di
    pushw 14(%si)
    pushw 10(%si)
    movw 0(%si), %ax
    popw %si
    popw %ds
    pushfw
    cli
    lcallw *%cs:intvector
    pushfw
    pushw %ds
    pushw %si
    pushw %ss
    popw %ds
    movl 50(%esp), %esi
    movw %ax, 0(%si)
    movw %bx, 2(%si)
    movw %cx, 4(%si)
    movw %dx, 6(%si)
    movw %bp, 8(%si)
    popw 10(%si)
    movw %di, 12(%si)
    popw 14(%si)
    movw %es, 16(%si)
    popw 18(%si)
    popw %es
    popw %ds
    popal
    retl
    .section .bss.intvector,"aw",@nobits
intvector:
    .space 4
)");

/* In a .COM, DS is CS, SS and the PSP's segment all the time. */
uint16_t ownsegment(void)
{
    uint16_t seg;
    asm("movw %%ds, %0" : "=r"(seg));
    return seg;
}

/* Through FS, which g++ never uses, so ES and DS stay as it assumes; the
 * offset goes in a 32-bit register whose high word is clear. */
uint8_t peekbyte(uint16_t seg, uint16_t off)
{
    uint8_t v;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(v) : "r"(seg), "r"((uint32_t)off) : "memory");
    return v;
}

uint16_t peekword(uint16_t seg, uint16_t off)
{
    uint16_t v;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(v) : "r"(seg), "r"((uint32_t)off) : "memory");
    return v;
}

/* A vector of 0000:0000 leads nowhere (no driver was ever loaded for it):
 * the call then returns the registers as given, as an IRET would. */
void intr(uint8_t intno, regpack *p)
{
    farptr vector = FARPTR(peekword(0, intno * 4 + 2), peekword(0, intno * 4));
    if (vector)
        intcall(vector, p);
}

/* Calls (a) and (b) are the full call with BP zero and no flags given. */
void int86x(uint8_t intno, regs *r, sregs *s)
{
    regpack p = {r->ax, r->bx, r->cx, r->dx, 0, r->si, r->di, s->ds, s->es, 0};
    intr(intno, &p);
    *r = {p.ax, p.bx, p.cx, p.dx, p.si, p.di, (uint16_t)(p.flags & 1), p.flags};
    s->ds = p.ds;
    s->es = p.es;
}

/* DS and ES are the program's own, as an address in DX or DI needs. */
void int86(uint8_t intno, regs *r)
{
    sregs s = {ownsegment(), ownsegment()};
    int86x(intno, r, &s);
}

/* Most DOS functions take no more than these four and an address in DX. */
regpack doscall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    uint16_t seg = ownsegment();
    regpack p = {ax, bx, cx, dx, 0, 0, 0, seg, seg, 0};
    intr(0x21, &p);
    return p;
}

/* DOS reports a refusal in the carry flag, with the error code in AX. */
int carryset(const regpack &p)
{
    return p.flags & 1;
}

/* Vectors go through DOS (35h, 25h) rather than straight to memory, so
 * that a DOS watching them (a multitasker) sees the change. */
farptr getvector(uint8_t n)
{
    regpack p = doscall((uint16_t)(0x3500 | n), 0, 0, 0);
    return FARPTR(p.es, p.bx);
}

void setvector(uint8_t n, farptr handler)
{
    regpack p = {(uint16_t)(0x2500 | n), 0, 0, FAROFF(handler), 0, 0, 0,
                 FARSEG(handler), ownsegment(), 0};
    intr(0x21, &p);
}

/* Whole paragraphs from DOS (48h); more than 1 MiB can never be had. */
farptr farmalloc(uint32_t n)
{
    uint32_t paragraphs = (n + 15) / 16;
    if (paragraphs == 0 || paragraphs > 0xFFFF)
        return 0;
    regpack p = doscall(0x4800, (uint16_t)paragraphs, 0, 0);
    return carryset(p) ? 0 : FARPTR(p.ax, 0);
}

/* The block's segment in ES (49h). */
void farfree(farptr block)
{
    regpack p = {0x4900, 0, 0, 0, 0, 0, 0, ownsegment(), FARSEG(block), 0};
    intr(0x21, &p);
}

/* Every object of the program lies in its one segment. */
farptr farof(const void *p)
{
    return FARPTR(ownsegment(), offsetof16(p));
}
