/* Commands through the command processor (EXEC 4B00h), the handlers that
 * keep Ctrl-C and a failing drive from ending the program on its grid
 * screen, and the end of the process. */
#include "machine/dos/dos.h"
#include "machine/text.h"

/* Ctrl-C and Ctrl-Break (INT 23h) would end the program with its grid on
 * the screen. Instead an Escape goes into the BIOS key buffer and IRET
 * tells DOS to carry on with its call: the event loop then leaves through
 * the shutdown, as a Ctrl-C read as a key does. A critical error (INT 24h,
 * a drive not ready): the call fails when DOS allows that, and is
 * otherwise ignored; DOS never asks Abort, Retry, Fail on the grid. */
extern "C" char breakhandler[], criticalhandler[];
asm(R"(
    .section .text.handlers,"ax",@progbits
    .globl breakhandler, criticalhandler
breakhandler:
    pushw %ax
    pushw %cx
    movb $0x05, %ah
    movw $0x011B, %cx
    int $0x16
    popw %cx
    popw %ax
    iretw
criticalhandler:
    movb $3, %al
    testb $0x08, %ah
    jnz 1f
    movb $0, %al
1:  iretw
)");

/* EXEC as DOS 2 allows it: every register, SS:SP included, may be lost, so
 * all are saved, and the stack is found again through CS. Arguments: the
 * program's name, the parameter block; -1 when DOS refused. */
extern "C" int execprogram(const char *program, void *block);
asm(R"(
    .section .text.execprogram,"ax",@progbits
    .globl execprogram
execprogram:
    pushal
    pushw %ds
    pushw %es
    movl 40(%esp), %edx
    movl 44(%esp), %ebx
    movl %esp, %cs:execesp
    movw %ss, %cs:execss
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:execss, %ss
    movl %cs:execesp, %esp
    sti
    sbbw %ax, %ax
    movw %ax, %cs:execfailed
    popw %es
    popw %ds
    popal
    movswl %cs:execfailed, %eax
    retl
    .section .bss.execstate,"aw",@nobits
execesp:
    .space 4
execss:
    .space 2
execfailed:
    .space 2
)");

struct __attribute__((packed)) execblock {
    uint16_t environment;        /* 0: the child gets a copy of ours */
    uint16_t tailoff, tailseg;
    uint16_t fcb1off, fcb1seg;   /* PSP:5Ch and PSP:6Ch, as COMMAND passes */
    uint16_t fcb2off, fcb2seg;
};

static farptr oldbreak, oldcritical;

/* The program's handlers, from start-up on and again after each command. */
static void ownhandlers(void)
{
    setvector(0x23, farof(breakhandler));
    setvector(0x24, farof(criticalhandler));
}

/* The handlers DOS gave the program, for a command and for the end. */
static void dosehandlers(void)
{
    setvector(0x23, oldbreak);
    setvector(0x24, oldcritical);
}

/* DOS's handlers are kept before the program's own take their place. */
void machinestart(int, char **, const program_about *)
{
    oldbreak = getvector(0x23);
    oldcritical = getvector(0x24);
    ownhandlers();
}

/* A command gets DOS's own Ctrl-C and critical-error handling while it
 * runs, and the program its handlers back afterwards. */
int dosexec(const char *program, const uint8_t *tail)
{
    uint16_t seg = ownsegment();
    execblock block = {0, offsetof16(tail), seg, 0x5C, seg, 0x6C, seg};
    dosehandlers();
    int result = execprogram(program, &block);
    ownhandlers();
    return result;
}

enum { comspecsize = 80, longestcommand = 123, envseg = 0x2C };

/* COMSPEC from the environment block (its segment at PSP:2Ch): strings of
 * NAME=value, ended by an empty one. 0 when it is not there or too long. */
static int findcomspec(char *out)
{
    static const char name[] = "COMSPEC=";
    uint16_t env = peekword(ownsegment(), envseg);
    uint16_t off = 0;
    while (peekbyte(env, off)) {
        int k = 0;
        while (name[k] && peekbyte(env, (uint16_t)(off + k)) == (uint8_t)name[k])
            k++;
        if (!name[k]) {
            int n = 0;
            for (uint8_t c; (c = peekbyte(env, (uint16_t)(off + k + n))) != 0; n++) {
                if (n == comspecsize - 1)
                    return 0;
                out[n] = (char)c;
            }
            out[n] = 0;
            return n > 0;
        }
        while (peekbyte(env, off))
            off++;
        off++;
    }
    return 0;
}

/* 3700h gives the switch character in DL; a DOS without it uses "/". */
static char switchchar(void)
{
    regpack p = doscall(0x3700, 0, 0, 0);
    return (p.ax & 0xFF) == 0xFF ? '/' : (char)(p.dx & 0xFF);
}

/* On DOS temp.bat is the batch maker's only batch file. */
void dosbatchline(const char *, int, int)
{
}

/* The tail: length, switch, "c ", the command, CR; an empty command gives
 * the empty tail. Standard output is written unbuffered, so nothing of
 * ours is left to flush first. */
int dosrun(const char *line, int, int)
{
    char comspec[comspecsize];
    int n = textlength(line);
    if (n > longestcommand || !findcomspec(comspec))
        return -1;
    uint8_t tail[longestcommand + 5];
    int len = 0;
    if (n > 0) {
        tail[1] = (uint8_t)switchchar();
        tail[2] = 'c';
        tail[3] = ' ';
        for (int k = 0; k < n; k++)
            tail[4 + k] = (uint8_t)line[k];
        len = n + 3;
    }
    tail[0] = (uint8_t)len;
    tail[len + 1] = '\r';
    return dosexec(comspec, tail);
}

/* DOS puts back the handlers of the PSP at 4Ch, but a DOS that does not
 * would leave vectors into freed memory: they are put back here first. */
[[noreturn]] void dosexit(int status)
{
    dosehandlers();
    doscall((uint16_t)(0x4C00 | (status & 0xFF)), 0, 0, 0);
    __builtin_unreachable();
}

/* 0Bh and 07h: DOS's own key test and read, as the console library asks. */
int doskeywaiting(void)
{
    return (doscall(0x0B00, 0, 0, 0).ax & 0xFF) != 0;
}

int doskeyread(void)
{
    return doscall(0x0700, 0, 0, 0).ax & 0xFF;
}
