/* The software PC's memory and interrupt lines: segments name blocks of host
 * memory, and INT 10h and 33h reach the emulated adapter and mouse driver. */
#include "machine/host/pc.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "machine/host/term.h"

jmp_buf *pcexitjump;
int pcexitstatus;
int pcmidline;

int pcwrite(int fd, const void *buf, size_t n)
{
    const char *p = (const char *)buf;
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

void pcfreshline(void)
{
    if (pcmidline && pcwrite(1, "\r\n", 2) == 0)
        pcmidline = 0;
}

namespace {

struct segment {
    uint16_t seg;
    uint8_t *base;
    uint32_t size;
};

enum { maxsegments = 64, firstfree = 0x1000 };
segment segments[maxsegments];
int segmentcount;
uint16_t nextseg = firstfree;

segment *findsegment(uint16_t seg)
{
    for (int i = 0; i < segmentcount; i++)
        if (segments[i].seg == seg)
            return &segments[i];
    return nullptr;
}

/* The BIOS data area and video memory live in the adapter; map them the
 * first time anyone asks for an address. */
void mapfixed(void)
{
    static int done;
    if (done)
        return;
    done = 1;
    pcmapsegment(0x40, vga.bda, sizeof vga.bda);
    pcmapsegment(0xB800, vga.cells, sizeof vga.cells);
}

} // namespace

void pcmapsegment(uint16_t seg, void *base, uint32_t size)
{
    segment *s = findsegment(seg);
    if (!s) {
        if (segmentcount == maxsegments)
            return;
        s = &segments[segmentcount++];
    }
    *s = {seg, (uint8_t *)base, size};
}

void *pcaddress(farptr a, uint32_t n)
{
    mapfixed();
    segment *s = findsegment(FARSEG(a));
    if (!s || (uint32_t)FAROFF(a) + n > s->size)
        return nullptr;
    return s->base + FAROFF(a);
}

/* Hands out a fresh segment number for a host block; 0 when the table is full. */
static farptr newsegment(void *base, uint32_t size)
{
    if (segmentcount == maxsegments)
        return 0;
    while (findsegment(nextseg))
        nextseg++;
    uint16_t seg = nextseg++;
    pcmapsegment(seg, base, size);
    return FARPTR(seg, 0);
}

farptr farmalloc(uint32_t n)
{
    if (n == 0 || n > 0xFFFF)
        return 0;
    void *p = calloc(1, n);
    if (!p)
        return 0;
    farptr a = newsegment(p, n);
    if (!a)
        free(p);
    return a;
}

void farfree(farptr block)
{
    if (!block || FARSEG(block) < firstfree)
        return;
    for (int i = 0; i < segmentcount; i++) {
        if (segments[i].seg == FARSEG(block)) {
            free(segments[i].base);
            segments[i] = segments[--segmentcount];
            return;
        }
    }
}

/* A program object gets a segment of its own the first time, as though it
 * stood at the start of a 64 KiB segment. */
farptr farof(const void *p)
{
    for (int i = 0; i < segmentcount; i++)
        if (segments[i].base == p && segments[i].seg >= firstfree)
            return FARPTR(segments[i].seg, 0);
    return newsegment((void *)p, 0x10000);
}

uint8_t peekbyte(uint16_t seg, uint16_t off)
{
    uint8_t *p = (uint8_t *)pcaddress(FARPTR(seg, off), 1);
    return p ? *p : 0;
}

/* Calls (a) and (b) go through the full pack so each device has one entry. */
static void dispatch(uint8_t intno, regs *r, sregs *s)
{
    switch (intno) {
    case 0x10: {
        regpack p = {r->ax, r->bx, r->cx, r->dx, 0, r->si, r->di,
                     s ? s->ds : (uint16_t)0, s ? s->es : (uint16_t)0, r->flags};
        adapterint10(&p);
        *r = {p.ax, p.bx, p.cx, p.dx, p.si, p.di, (uint16_t)(p.flags & 1), p.flags};
        if (s)
            *s = {p.es, p.ds};
        break;
    }
    case 0x33:
        if (r->ax == 3 && mousedriverbuttons())
            termpump();
        mousedriverint33(r, s);
        break;
    default:                      /* nothing behind the vector: registers unchanged */
        break;
    }
}

void int86(uint8_t intno, regs *r)
{
    dispatch(intno, r, nullptr);
}

void int86x(uint8_t intno, regs *r, sregs *s)
{
    dispatch(intno, r, s);
}

void intr(uint8_t intno, regpack *p)
{
    if (intno == 0x10) {
        adapterint10(p);
        return;
    }
    regs r = {p->ax, p->bx, p->cx, p->dx, p->si, p->di, 0, p->flags};
    sregs s = {p->es, p->ds};
    dispatch(intno, &r, &s);
    *p = {r.ax, r.bx, r.cx, r.dx, p->bp, r.si, r.di, s.ds, s.es, r.flags};
}

uint32_t dostime(void)
{
    return (uint32_t)time(nullptr);
}

/* Every way out puts the terminal back first; a harness may catch the exit. */
void dosexit(int status)
{
    if (pcexitjump) {
        pcexitstatus = status;
        longjmp(*pcexitjump, 1);
    }
    termrestore();
    pcfreshline();
    fflush(stdout);
    _exit(status);
}

void machinestart(int argc, char **argv, const program_about *about)
{
    startarguments(argc, argv, about);
    dosfsstart();
    startconfig(about);
    termstart();
}
