/* The platform contract: everything the portable code asks of the PC below it.
 * machine/dos implements it with real interrupts, machine/host with a software PC. */
#ifndef MACHINE_SEAM_H
#define MACHINE_SEAM_H

#include <stddef.h>
#include <stdint.h>

/* What a program says of itself to the machine it starts on. */
struct program_about {
    const char *name;            /* "korvane" */
    const char *summary;         /* what it does, in one sentence */
    const char *configname;      /* its configuration file, "korvane.ini" */
};

/* Sets the machine up before the program's first step: the host answers
 * its command line, maps its drives, finds the configuration file and takes
 * the terminal; the dos start-up code has done all, and a DOS program takes
 * no arguments, so it reads none of them. */
void machinestart(int argc, char **argv, const program_about *about);

/* A far address: segment in the high word, offset in the low word. */
typedef uint32_t farptr;
#define FARPTR(seg, off) ((farptr)(((uint32_t)(seg) << 16) | (uint16_t)(off)))
#define FARSEG(a) ((uint16_t)((a) >> 16))
#define FAROFF(a) ((uint16_t)(a))

/* Register block of the plain interrupt call (a); cflag is the carry out. */
struct regs {
    uint16_t ax, bx, cx, dx, si, di;
    uint16_t cflag, flags;
};

/* Segment registers of call (b), for functions that take an address in ES. */
struct sregs {
    uint16_t es, ds;
};

/* The full register pack of call (c): all loaded before, all stored after. */
struct regpack {
    uint16_t ax, bx, cx, dx, bp, si, di, ds, es, flags;
};

void int86(uint8_t intno, regs *r);               /* (a) */
void int86x(uint8_t intno, regs *r, sregs *s);    /* (b) */
void intr(uint8_t intno, regpack *p);             /* (c) */

/* Byte of real-mode memory, for the BIOS data area (0040:0084 rows - 1). */
uint8_t peekbyte(uint16_t seg, uint16_t off);

/* Far memory: a block of n bytes, or 0 when none is left; and its release. */
farptr farmalloc(uint32_t n);
void farfree(farptr block);
/* The far address of an object of the program's own (the font table). */
farptr farof(const void *p);

/* Drives, 0-based (0 = A:). A drive DOS refuses is not set: read it back. */
int dosgetdrive(void);
void dossetdrive(int drive);
/* Current directory of a drive (1-based, 0 = current) into 64 bytes,
 * without drive and leading backslash; empty for the root. 0, or -1. */
int dosgetcwd(int drive, char *buf);

/* The 43-byte search record of find first / find next, laid out as DOS
 * lays it out in the disk transfer area. */
struct __attribute__((packed)) findrec {
    uint8_t reserved[21];
    uint8_t attr;                /* offset 21: 10h directory */
    uint16_t time, date;
    uint32_t size;
    char name[13];               /* offset 30: 8.3, upper case, NUL-terminated */
};
static_assert(sizeof(findrec) == 43 && offsetof(findrec, name) == 30, "DOS's layout");
enum { attrreadonly = 0x01, attrhidden = 0x02, attrsystem = 0x04,
       attrdirectory = 0x10 };
/* 0 when found, -1 when there is nothing (more). */
int dosfindfirst(const char *pattern, findrec *r, int attrmask);
int dosfindnext(findrec *r);

/* Handles (0 in, 1 out, 2 error are open). Each returns -1 on failure.
 * openappend: read and write, each write at the end (on DOS, access 2;
 * the stream seeks to the end before every write). */
enum { openread = 0, openwrite = 1, openreadwrite = 2, openappend = 3 };
int dosopen(const char *name, int mode);
int doscreate(const char *name);                 /* create or empty */
int doscreatenew(const char *name);              /* create; -1 if it exists (5Bh) */
int dosread(int handle, void *buf, uint16_t n);  /* bytes read, 0 at end */
int doswrite(int handle, const void *buf, uint16_t n);
int32_t dosseekend(int handle);                  /* to the end; new offset */
/* The file cut at length, no more than its size, the offset there (on DOS
 * a seek and a write of no bytes). 0, or -1. */
int dostruncate(int handle, int32_t length);
int dosclose(int handle);
/* Rename from over to: the old file to is replaced whole or not at all.
 * -1, nothing changed, where the new file could not keep what the old one
 * has beyond its bytes (owner, other names): the caller writes in place. */
int dosrename(const char *from, const char *to);
int dosdelete(const char *name);

/* Run a command line through the command processor and wait for it.
 * spanoff and spanlen give the part of line that holds a file's full
 * name (the host quotes it; spanlen 0 when there is none). 0, or -1 when
 * nothing ran. */
int dosrun(const char *line, int spanoff, int spanlen);

/* The batch maker has put a command line into its batch file (the span as
 * for dosrun). The host also keeps it as a shell command in a script
 * beside it; DOS has nothing more to do. */
void dosbatchline(const char *line, int spanoff, int spanlen);

/* Keyboard: INT 21h 0Bh (non-zero when a key waits) and 07h (no echo). */
int doskeywaiting(void);
int doskeyread(void);

uint32_t dostime(void);          /* seconds since 1 January 1970 */
void doswait(unsigned ms);       /* fixed wait on the system timer */
[[noreturn]] void dosexit(int status);

#endif
