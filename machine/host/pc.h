/* The software PC under the seam on POSIX: how its rooms (memory, adapter,
 * mouse driver, file services, start) reach each other and the terminal. */
#ifndef MACHINE_HOST_PC_H
#define MACHINE_HOST_PC_H

#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include "machine/seam.h"

/* Memory (pc.cpp). A segment names one block of host memory: 0040h the
 * BIOS data area, B800h video memory, others the far heap and farof(). */
void pcmapsegment(uint16_t seg, void *base, uint32_t size);
/* Host address of n bytes at a far address; null outside any block. */
void *pcaddress(farptr a, uint32_t n);
/* Whether the last byte the program put on the user's terminal (file
 * descriptor 1) ended a line; a command, or the shell after the program,
 * then starts on a line of its own, as on DOS's cleared screen. */
extern int pcmidline;
void pcfreshline(void);
/* All n bytes to fd, again after a signal; 0, or -1 when the descriptor
 * takes no more. Safe in a signal handler. */
int pcwrite(int fd, const void *buf, size_t n);

/* The video adapter (adapter.cpp): 80 columns of char/attribute cells. */
enum { vgacolumns = 80, vgamaxrows = 50 };
struct vga_adapter {
    uint8_t mode;                        /* BIOS mode number, 3 at power-on */
    uint8_t rows;                        /* 25 or 50 */
    uint16_t cells[vgamaxrows * vgacolumns];   /* char low byte, attribute high */
    uint8_t curcol, currow;              /* cursor, 0-based */
    uint8_t cursorstart, cursorend;      /* shape; bit 5 of start hides */
    uint8_t font[256 * 8];               /* character generator */
    uint8_t userfont;                    /* 1 after AX=1110h, 0 after a reset */
    uint8_t bda[256];                    /* BIOS data area, segment 0040h */
    uint32_t generation;                 /* bumped on every change */
    uint32_t modesets;                   /* bumped on every AH=00h */
    uint32_t bells;                      /* bumped on every teletype BEL */
    uint8_t egavga;                      /* 1: answers AH=12h BL=10h, loads fonts */
};
extern vga_adapter vga;
void adapterpoweron(void);               /* back to the state after power-on */
void adapterint10(regpack *p);
/* Teletype (AH=0Eh) of standard output while the grid screen is shown. */
void adapterteletype(const char *s, size_t n);
inline int adaptergridshown(void) { return vga.rows > 25; }

/* The mouse driver (mousedrv.cpp): INT 33h, fed by pointer events. */
void mousedriverint33(regs *r, sregs *s);
/* A pointer report: cell column and row (0-based), DOS button bits. */
void mousedriverevent(int column, int row, int buttons);
/* The terminal says whether mouse reports can be had at all (a terminal is
 * there): without that the driver is absent and answers nothing. */
void mousedriverattach(int available);
/* Reporting on while the grid is shown; while off, no button is held. */
void mousedriverreporting(int on);
int mousedriverbuttons(void);            /* bits held now */
int mousedriverunread(void);             /* a report since the last status read */
int mousedriverplaced(int forget);       /* a program move since last forgotten */

/* File services (dosfs*.cpp). Host path of a DOS path (drive, ".." and
 * aliases resolved) when every name in it stands for a host file that is
 * there: the one its listing showed. -1 when any name is missing or gone,
 * or out is too small: then nothing may be run for it. */
int dosfshostpath(const char *dospath, char *out, size_t outsize);
/* The same where the last name may be one to make: it is taken as written
 * when no host file answers to it. */
int dosfshostnewpath(const char *dospath, char *out, size_t outsize);
/* Reads DOSDRIVES and the working directory; called once before use. */
void dosfsstart(void);

/* The start (start.cpp). --help, --version and a wrong argument end the
 * program in startarguments. startconfig looks for the configuration in
 * the start directory, else in the user's configuration folder; reads of
 * the start directory's missing file then go, through startconfigread, to
 * the user's (every other host path comes back as it is). */
void startarguments(int argc, char **argv, const program_about *about);
void startconfig(const program_about *about);
const char *startconfigread(const char *host);

/* What only tests and fuzzers reach from outside these files. */

/* They catch dosexit here instead of ending the process. */
extern jmp_buf *pcexitjump;
extern int pcexitstatus;
/* Answers a mouse driver may give differently. */
struct mousedriver_setup {
    uint8_t implements21;                /* 0: AX comes back 21h from 21h */
    uint16_t resetax, resetbx;           /* what function 0 answers */
    uint16_t statesize;                  /* what function 15h answers */
};
extern mousedriver_setup mousedriversetup;
/* How often each function 00h..21h was raised while the driver was there. */
enum { mousedriverfunctions = 0x22 };
extern uint32_t mousedrivercalls[mousedriverfunctions];

#endif
