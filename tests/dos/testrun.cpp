/* TESTRUN.COM, the DOS test driver: TESTRUN flags program [key ...] puts
 * the keys (hex words, scan code and character) in the BIOS buffer, runs
 * the program and writes its exit status to EXIT.TXT. Flags: d dumps the
 * screen to SCREEN.DMP and the font to FONT.DMP at the program's first key
 * poll with an empty buffer, and the video BIOS's own 8x8 font (INT 10h
 * 1130h) to ROMFONT.DMP first; n hides INT 33h; - neither. At every such
 * poll of the program it gives Escape, so no run can hang. */
#include "machine/console.h"
#include "machine/dos/dos.h"

/* INT 21h first sees each call. The program under test is the process
 * whose parent is this driver; commands it starts are not. A key test
 * (0Bh) or key read (07h) of it when DOS itself has no key (its 0Bh asked
 * directly: the BIOS buffer is already empty while DOS still holds the
 * scan code of an extended key) triggers the dump (once, when asked) and
 * puts Escape in the buffer; everything then goes on to DOS. The dump files: SCREEN.DMP holds the BIOS mode,
 * the row count and rows x 160 bytes of B800:0000; FONT.DMP the first 8
 * bytes of each of the 256 glyphs of VGA plane 2. */
extern "C" char pollhook[], nomouse[];
extern "C" farptr olddos;
extern "C" uint16_t driverpsp;
extern "C" uint8_t wantdump;
asm(R"(
    .macro callold
    pushfw
    lcallw *%cs:olddos
    .endm

    .section .text.pollhook,"ax",@progbits
    .globl pollhook, nomouse
nomouse:
    iretw
pollhook:
    cmpb $0x0B, %ah
    je 1f
    cmpb $0x07, %ah
    je 1f
    ljmpw *%cs:olddos
1:  pushal
    pushw %ds
    pushw %es
    cld
    movb $0x62, %ah
    callold
    movw %bx, %es
    movw %es:0x16, %ax
    cmpw %cs:driverpsp, %ax
    jne 9f
    movb $0x0B, %ah
    callold
    testb %al, %al
    jnz 9f
    cmpb $1, %cs:wantdump
    jne 8f
    movb $0, %cs:wantdump
    calll dumpall
8:  movb $0x05, %ah
    movw $0x011B, %cx
    int $0x16
9:  popw %es
    popw %ds
    popal
    ljmpw *%cs:olddos

dumpall:
    pushw %cs
    popw %ds
    movw $0x40, %ax
    movw %ax, %es
    movb %es:0x49, %al
    movb %al, header
    movb %es:0x84, %al
    incb %al
    movb %al, header+1
    movw $screenname, %dx
    xorw %cx, %cx
    movb $0x3C, %ah
    callold
    jc 2f
    movw %ax, %bx
    movw $header, %dx
    movw $2, %cx
    movb $0x40, %ah
    callold
    movb header+1, %al
    movb $160, %cl
    mulb %cl
    movw %ax, %cx
    pushw %ds
    movw $0xB800, %ax
    movw %ax, %ds
    xorw %dx, %dx
    movb $0x40, %ah
    callold
    popw %ds
    movb $0x3E, %ah
    callold
2:  cli
    movw $0x3C4, %dx
    movw $0x0100, %ax
    outw %ax, %dx
    movw $0x0402, %ax
    outw %ax, %dx
    movw $0x0704, %ax
    outw %ax, %dx
    movw $0x0300, %ax
    outw %ax, %dx
    movw $0x3CE, %dx
    movw $0x0204, %ax
    outw %ax, %dx
    movw $0x0005, %ax
    outw %ax, %dx
    movw $0x0406, %ax
    outw %ax, %dx
    pushw %ds
    movw %cs, %ax
    movw %ax, %es
    movw $fontcopy, %di
    movw $0xA000, %ax
    movw %ax, %ds
    xorw %si, %si
    movw $256, %bx
3:  movw $8, %cx
    rep movsb
    addw $24, %si
    decw %bx
    jnz 3b
    popw %ds
    movw $0x3C4, %dx
    movw $0x0100, %ax
    outw %ax, %dx
    movw $0x0302, %ax
    outw %ax, %dx
    movw $0x0304, %ax
    outw %ax, %dx
    movw $0x0300, %ax
    outw %ax, %dx
    movw $0x3CE, %dx
    movw $0x0004, %ax
    outw %ax, %dx
    movw $0x1005, %ax
    outw %ax, %dx
    movw $0x0E06, %ax
    outw %ax, %dx
    sti
    movw $fontname, %dx
    xorw %cx, %cx
    movb $0x3C, %ah
    callold
    jc 4f
    movw %ax, %bx
    movw $fontcopy, %dx
    movw $2048, %cx
    movb $0x40, %ah
    callold
    movb $0x3E, %ah
    callold
4:  retl

    .section .rodata.dumpnames,"a",@progbits
screenname:
    .asciz "SCREEN.DMP"
fontname:
    .asciz "FONT.DMP"
    .section .bss.dumpdata,"aw",@nobits
header:
    .space 2
fontcopy:
    .space 2048
)");

farptr olddos;
uint16_t driverpsp;
uint8_t wantdump;

enum { tailat = 0x80, wordsize = 80, maxkeys = 15 };

static char tail[128];
static int tailpos;

/* The next blank-separated word of the command tail, or 0 at its end. */
static int nextword(char *word)
{
    while (tail[tailpos] == ' ' || tail[tailpos] == '\t')
        tailpos++;
    int n = 0;
    while (tail[tailpos] && tail[tailpos] != ' ' && tail[tailpos] != '\t' && n < wordsize - 1)
        word[n++] = tail[tailpos++];
    word[n] = 0;
    return n;
}

/* A key word such as 1C0D; -1 for anything else. */
static int hexvalue(const char *s)
{
    int v = 0;
    for (; *s; s++) {
        char c = *s;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
              : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

/* Whether the flags word holds the letter f. */
static int hasflag(const char *flags, char f)
{
    for (; *flags; flags++)
        if (*flags == f)
            return 1;
    return 0;
}

/* INT 16h 05h: one key into the BIOS buffer, as if typed. */
static void stuffkey(uint16_t key)
{
    regs r = {0x0500, 0, key, 0, 0, 0, 0, 0};
    int86(0x16, &r);
}

/* "code type" and CR LF: the exit code and how the program ended
 * (0 normally, 1 Ctrl-C, 2 critical error, 3 resident). */
static void writestatus(const char *text)
{
    int h = doscreate("EXIT.TXT");
    if (h < 0)
        return;
    int n = 0;
    while (text[n])
        n++;
    doswrite(h, text, (uint16_t)n);
    dosclose(h);
}

/* The decimal digits of v at p; the place after them. */
static char *putnumber(char *p, unsigned v)
{
    char digits[6];
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *p++ = digits[--n];
    return p;
}

/* The adapter's 8x8 set as the video BIOS hands it out: codes 0..127
 * (BH = 3) and 128..255 (BH = 4), 1 KiB each. */
static void dumpromfont(void)
{
    int h = doscreate("ROMFONT.DMP");
    if (h < 0)
        return;
    for (uint16_t half = 3; half <= 4; half++) {
        regpack p = {0x1130, (uint16_t)(half << 8), 0, 0, 0, 0, 0, 0, 0, 0};
        intr(0x10, &p);
        static uint8_t glyphs[1024];
        for (uint16_t k = 0; k < sizeof glyphs; k++)
            glyphs[k] = peekbyte(p.es, (uint16_t)(p.bp + k));
        doswrite(h, glyphs, sizeof glyphs);
    }
    dosclose(h);
}

/* Keys in, vectors hooked, the program run, vectors back, status out;
 * a program that could not start is recorded as 255 255. */
int main(int argc, char **argv)
{
    machinestart(argc, argv, nullptr);
    uint16_t psp = ownsegment();
    int length = peekbyte(psp, tailat);
    for (int k = 0; k < length && k < 127; k++)
        tail[k] = (char)peekbyte(psp, (uint16_t)(tailat + 1 + k));
    char flags[wordsize], program[wordsize], word[wordsize];
    if (!nextword(flags) || !nextword(program)) {
        stdprint("usage: TESTRUN flags program [key ...]\n");
        return 2;
    }
    for (int keys = 0; keys < maxkeys && nextword(word); keys++)
        stuffkey((uint16_t)hexvalue(word));

    driverpsp = psp;
    wantdump = (uint8_t)hasflag(flags, 'd');
    if (wantdump)
        dumpromfont();
    farptr oldmouse = getvector(0x33);
    if (hasflag(flags, 'n'))
        setvector(0x33, farof(nomouse));
    olddos = getvector(0x21);
    setvector(0x21, farof(pollhook));
    static const uint8_t notail[2] = {0, '\r'};
    int ran = dosexec(program, notail);
    setvector(0x21, olddos);
    setvector(0x33, oldmouse);

    char text[24];
    char *p = text;
    if (ran < 0) {
        p = putnumber(p, 255);
        *p++ = ' ';
        p = putnumber(p, 255);
    } else {
        regpack r = doscall(0x4D00, 0, 0, 0);
        p = putnumber(p, r.ax & 0xFF);
        *p++ = ' ';
        p = putnumber(p, r.ax >> 8);
    }
    *p++ = '\r';
    *p++ = '\n';
    *p = 0;
    writestatus(text);
    return 0;
}
