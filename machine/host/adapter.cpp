/* The emulated VGA: 80-column text memory, cursor, character generator and
 * BIOS data area, changed only by the INT 10h calls a VGA BIOS answers. */
#include "machine/host/pc.h"

#include <string.h>

namespace {

enum {
    blank = 0x0720,              /* a space in light grey on black */
    scanlines = 400,             /* the text modes' vertical resolution */
    glyphbytes = 8,              /* rows of a glyph the generator keeps */
    minheight = 8,               /* cell heights a font load may ask for: */
    maxheight = 32,              /*   fewer than 8 lines would need >50 rows */
    cellcount = vgamaxrows * vgacolumns,
};

/* BIOS data area offsets, segment 0040h. */
enum {
    bdamode = 0x49, bdacolumns = 0x4A, bdacursor = 0x50, bdashape = 0x60,
    bdarows = 0x84, bdaheight = 0x85,
};

/* Keeps the BIOS data area telling what the adapter shows, as the BIOS
 * does for the programs that read it instead of asking. Only an EGA or VGA
 * BIOS keeps the row count and cell height; an older one leaves them 0. */
constexpr void adapterbda(vga_adapter &a)
{
    uint8_t *b = a.bda;
    b[bdamode] = a.mode;
    b[bdacolumns] = vgacolumns;
    b[bdacolumns + 1] = 0;
    b[bdacursor] = a.curcol;
    b[bdacursor + 1] = a.currow;
    b[bdashape] = a.cursorend;
    b[bdashape + 1] = a.cursorstart;
    b[bdarows] = a.egavga ? (uint8_t)(a.rows - 1) : 0;
    b[bdaheight] = a.egavga ? (uint8_t)(scanlines / a.rows) : 0;
    b[bdaheight + 1] = 0;
}

/* After every change: the data area follows, and the renderer, which
 * redraws from the generation, learns that something changed. */
void adapterchanged(void)
{
    adapterbda(vga);
    vga.generation++;
}

/* The adapter's own set is whatever the terminal draws for CP437: no
 * loaded glyph stays behind in the generator. */
constexpr void adapterownfont(vga_adapter &a)
{
    for (uint8_t &row : a.font)
        row = 0;
    a.userfont = 0;
}

/* A mode set: the screen cleared (unless bit 7 asks to keep it), 25 rows,
 * the adapter's own character set. Every mode is shown as 80x25 text. */
constexpr void adaptersetmode(vga_adapter &a, uint8_t al)
{
    a.mode = al & 0x7F;
    a.rows = 25;
    if (!(al & 0x80))
        for (uint16_t &cell : a.cells)
            cell = blank;
    a.curcol = a.currow = 0;
    a.cursorstart = 6;
    a.cursorend = 7;
    adapterownfont(a);
    a.modesets++;
}

/* A new cell height: as many rows as fit in the scan lines, the cursor
 * kept on the screen. */
void adapterheight(int height)
{
    vga.rows = (uint8_t)(scanlines / height);
    if (vga.currow >= vga.rows)
        vga.currow = (uint8_t)(vga.rows - 1);
}

/* AX=1110h: glyphs from the caller's table into the generator. Heights the
 * 50-row memory cannot show, and tables outside memory, load nothing. */
void adapterloadfont(const regpack *p)
{
    int height = p->bx >> 8;
    if (height < minheight || height > maxheight)
        return;
    uint32_t first = p->dx, count = p->cx;
    if (first >= 256)
        return;
    if (count > 256 - first)
        count = 256 - first;
    const uint8_t *table =
        (const uint8_t *)pcaddress(FARPTR(p->es, p->bp), count * (uint32_t)height);
    if (!table)
        return;
    for (uint32_t g = 0; g < count; g++)
        memcpy(&vga.font[(first + g) * glyphbytes], &table[g * height], glyphbytes);
    vga.userfont = 1;
    adapterheight(height);
}

/* AH=06h: the window CH,CL .. DH,DL moves up by AL lines (0 or more than
 * the window: cleared), the lines left free filled with attribute BH. */
void adapterscroll(int lines, uint8_t attr, int top, int left, int bottom, int right)
{
    if (bottom >= vga.rows)
        bottom = vga.rows - 1;
    if (right >= vgacolumns)
        right = vgacolumns - 1;
    if (top > bottom || left > right)
        return;
    if (lines == 0)
        lines = bottom - top + 1;
    uint16_t fill = (uint16_t)(attr << 8 | ' ');
    for (int r = top; r <= bottom; r++)
        for (int c = left; c <= right; c++)
            vga.cells[r * vgacolumns + c] =
                r + lines <= bottom ? vga.cells[(r + lines) * vgacolumns + c] : fill;
}

/* AH=09h: count copies of a character from the cursor on, as video memory
 * runs (past the right edge into the next row); the cursor stays. */
void adapterwrite(uint8_t c, uint8_t attr, uint16_t count)
{
    uint32_t at = vga.currow * vgacolumns + vga.curcol;
    for (uint32_t i = at; i < at + count && i < cellcount; i++)
        vga.cells[i] = (uint16_t)(attr << 8 | c);
}

/* AH=0Eh on page 0: the control bytes move the cursor, any other byte is
 * drawn keeping the cell's attribute; the screen scrolls up at the bottom
 * with the attribute under the cursor. BEL draws nothing and moves nothing:
 * it is counted, and the terminal rings its own bell for it. */
void adapterteletypebyte(uint8_t c)
{
    uint32_t at = vga.currow * vgacolumns + vga.curcol;
    switch (c) {
    case 7:
        vga.bells++;
        return;
    case 8:
        if (vga.curcol > 0)
            vga.curcol--;
        return;
    case 13:
        vga.curcol = 0;
        return;
    case 10:
        break;
    default:
        if (at < cellcount)
            vga.cells[at] = (uint16_t)((vga.cells[at] & 0xFF00) | c);
        if (++vga.curcol < vgacolumns)
            return;
        vga.curcol = 0;
        break;
    }
    if (vga.currow + 1 < vga.rows) {
        vga.currow++;
        return;
    }
    int column = vga.curcol < vgacolumns ? vga.curcol : vgacolumns - 1;
    at = (vga.rows - 1) * vgacolumns + column;
    adapterscroll(1, (uint8_t)(vga.cells[at] >> 8), 0, 0, vga.rows - 1, vgacolumns - 1);
    vga.currow = (uint8_t)(vga.rows - 1);
}

/* AX=11xxh: the character generator. Only an EGA or VGA has one. */
void adaptercharset(regpack *p)
{
    if (!vga.egavga)
        return;
    switch (p->ax & 0xFF) {
    case 0x10:
        adapterloadfont(p);
        break;
    case 0x12:
        adapterownfont(vga);
        adapterheight(8);
        break;
    default:
        return;
    }
    adapterchanged();
}

/* AH=12h BL=10h: what an EGA or VGA says about itself (colour, 256K); an
 * older adapter leaves the registers alone, which is how callers tell. */
void adapterinfo(regpack *p)
{
    if (!vga.egavga || (p->bx & 0xFF) != 0x10)
        return;
    p->bx = 0x0003;
    p->cx = 0;
}

/* The adapter after power-on: an EGA/VGA in mode 3, cleared in light grey. */
constexpr vga_adapter adapterinitial(void)
{
    vga_adapter a{};
    a.egavga = 1;
    adaptersetmode(a, 3);
    a.modesets = 0;
    adapterbda(a);
    return a;
}

} // namespace

constinit vga_adapter vga = adapterinitial();

void adapterpoweron(void)
{
    uint32_t generation = vga.generation;
    vga = adapterinitial();
    vga.generation = generation;
    adapterchanged();
}

void adapterint10(regpack *p)
{
    uint8_t al = (uint8_t)p->ax;
    switch (p->ax >> 8) {
    case 0x00:
        adaptersetmode(vga, al);
        break;
    case 0x01:
        vga.cursorstart = (uint8_t)(p->cx >> 8);
        vga.cursorend = (uint8_t)p->cx;
        break;
    case 0x02:
        if (p->bx >> 8)
            return;                  /* one page only: others are not shown */
        vga.currow = (uint8_t)(p->dx >> 8);
        vga.curcol = (uint8_t)p->dx;
        break;
    case 0x03:
        p->dx = (uint16_t)(vga.currow << 8 | vga.curcol);
        p->cx = (uint16_t)(vga.cursorstart << 8 | vga.cursorend);
        return;
    case 0x06:
        adapterscroll(al, (uint8_t)(p->bx >> 8), p->cx >> 8, p->cx & 0xFF,
                      p->dx >> 8, p->dx & 0xFF);
        break;
    case 0x09:
        adapterwrite(al, (uint8_t)p->bx, p->cx);
        break;
    case 0x0E:
        adapterteletypebyte(al);
        break;
    case 0x0F:
        p->ax = (uint16_t)(vgacolumns << 8 | vga.mode);
        p->bx &= 0x00FF;             /* BH: the page shown */
        return;
    case 0x11:
        adaptercharset(p);
        return;
    case 0x12:
        adapterinfo(p);
        return;
    default:
        return;                      /* not a call this BIOS answers */
    }
    adapterchanged();
}

void adapterteletype(const char *s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        adapterteletypebyte((uint8_t)s[i]);
    adapterchanged();
}
