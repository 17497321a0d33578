/* The emulated VGA driven through the real INT 10h line and read back cell
 * by cell: modes, character sets, scrolling, writes and teletype. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/host/pc.h"
#include "tests/support/screen.h"

namespace {

/* One INT 10h call through the full-register line. */
regpack bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    regpack p = {ax, bx, cx, dx, 0, 0, 0, 0, 0, 0};
    intr(0x10, &p);
    return p;
}

/* Standard output's road onto the grid screen. */
void teletype(const std::string &s)
{
    adapterteletype(s.data(), s.size());
}

/* Puts a telling character and attribute in every cell of video memory:
 * the attribute is the row, the character runs through the alphabet. */
void fillpattern()
{
    for (int i = 0; i < vgamaxrows * vgacolumns; i++)
        vga.cells[i] = (uint16_t)(((i / vgacolumns) & 0x7F) << 8 | ('A' + i % 26));
}

class adapter : public ::testing::Test {
protected:
    void SetUp() override { adapterpoweron(); }
};

TEST_F(adapter, PowersOnInColourTextMode)
{
    for (int i = 0; i < vgamaxrows * vgacolumns; i++)
        ASSERT_EQ(vga.cells[i], 0x0720) << "cell " << i;
    EXPECT_EQ(vga.rows, 25);
    EXPECT_EQ(peekbyte(0x40, 0x49), 3);
    EXPECT_EQ(peekbyte(0x40, 0x4A), 80);
    EXPECT_EQ(peekbyte(0x40, 0x84), 24);
    regpack p = bios(0x0F00, 0x1234);
    EXPECT_EQ(p.ax, 0x5003);                 /* AH 80 columns, AL mode 3 */
    EXPECT_EQ(p.bx, 0x0034);                 /* BH page 0, BL untouched */
}

TEST_F(adapter, ModeSetClearsAndBringsBackTheAdapterFont)
{
    static uint8_t table[256 * 8];
    memset(table, 0x5A, sizeof table);
    farptr t = farof(table);
    regpack load = {0x1110, 0x0800, 256, 0, FAROFF(t), 0, 0, 0, FARSEG(t), 0};
    intr(0x10, &load);
    fillpattern();
    bios(0x0200, 0, 0, 0x0A05);
    uint32_t sets = vga.modesets, generation = vga.generation;

    bios(0x0003);
    EXPECT_EQ(vga.modesets, sets + 1);
    EXPECT_NE(vga.generation, generation);
    EXPECT_EQ(vga.rows, 25);
    EXPECT_EQ(vga.userfont, 0);
    EXPECT_EQ(peekbyte(0x40, 0x84), 24);
    EXPECT_EQ(bios(0x0300).dx, 0x0000);
    for (int i = 0; i < vgamaxrows * vgacolumns; i++)
        ASSERT_EQ(vga.cells[i], 0x0720) << "cell " << i;
}

TEST_F(adapter, ModeSetWithBitSevenKeepsVideoMemory)
{
    fillpattern();
    bios(0x0083);
    EXPECT_EQ(cell(5, 4), (uint16_t)(3 << 8 | ('A' + (3 * 80 + 4) % 26)));
    EXPECT_EQ(bios(0x0F00).ax & 0xFF, 3);
}

TEST_F(adapter, EightByEightSetGivesFiftyRowsInModeThree)
{
    fillpattern();
    bios(0x1112);
    EXPECT_EQ(vga.rows, 50);
    EXPECT_EQ(vga.userfont, 0);
    EXPECT_EQ(peekbyte(0x40, 0x84), 49);
    EXPECT_EQ(peekbyte(0x40, 0x85), 8);
    EXPECT_EQ(bios(0x0F00).ax, 0x5003);
    EXPECT_EQ(cell(3, 41), (uint16_t)(40 << 8 | ('A' + (40 * 80 + 2) % 26)));
}

TEST_F(adapter, UserFontFillsTheGeneratorAndSetsRowsByHeight)
{
    struct {
        uint8_t height;
        int rows;
    } cases[] = {{8, 50}, {14, 28}, {16, 25}};
    static uint8_t table[256 * 16];
    for (size_t i = 0; i < sizeof table; i++)
        table[i] = (uint8_t)(i * 7 + 1);
    farptr t = farof(table);
    for (auto c : cases) {
        adapterpoweron();
        regpack p = {0x1110, (uint16_t)(c.height << 8), 256, 0, FAROFF(t), 0, 0, 0,
                     FARSEG(t), 0};
        intr(0x10, &p);
        EXPECT_EQ(vga.rows, c.rows) << "height " << (int)c.height;
        EXPECT_EQ(peekbyte(0x40, 0x84), c.rows - 1);
        EXPECT_EQ(vga.userfont, 1);
        /* Each glyph's top eight rows, from its own place in the table. */
        for (int g : {0, 0x41, 255})
            EXPECT_EQ(0, memcmp(&vga.font[g * 8], &table[g * c.height], 8))
                << "glyph " << g << " height " << (int)c.height;
    }
}

TEST_F(adapter, PartialFontLoadReplacesOnlyItsGlyphs)
{
    static uint8_t table[2 * 8] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    farptr t = farof(table);
    regpack p = {0x1110, 0x0800, 2, 0x41, FAROFF(t), 0, 0, 0, FARSEG(t), 0};
    intr(0x10, &p);
    EXPECT_EQ(0, memcmp(&vga.font[0x41 * 8], table, 16));
    uint8_t zero[8] = {};
    EXPECT_EQ(0, memcmp(&vga.font[0x40 * 8], zero, 8));
    EXPECT_EQ(0, memcmp(&vga.font[0x43 * 8], zero, 8));

    /* A load running past code 255 stops there, touching nothing else. */
    uint8_t bda[sizeof vga.bda];
    memcpy(bda, vga.bda, sizeof bda);
    regpack tail = {0x1110, 0x0800, 2, 0xFF, FAROFF(t), 0, 0, 0, FARSEG(t), 0};
    intr(0x10, &tail);
    EXPECT_EQ(0, memcmp(&vga.font[0xFF * 8], table, 8));
    EXPECT_EQ(vga.userfont, 1);
    EXPECT_EQ(0, memcmp(bda, vga.bda, sizeof bda));
}

TEST_F(adapter, FontLoadsTheScreenCannotShowChangeNothing)
{
    static uint8_t table[256 * 8];
    farptr t = farof(table);
    struct {
        uint16_t bx;
        farptr where;
    } cases[] = {
        {0x0000, t},                         /* no scan lines a glyph */
        {0x0400, t},                         /* 100 rows: more than memory holds */
        {0x2100, t},                         /* taller than a VGA cell */
        {0x0800, FARPTR(0x9000, 0)},         /* the table is in no memory */
    };
    for (auto c : cases) {
        adapterpoweron();
        regpack p = {0x1110, c.bx, 256, 0, FAROFF(c.where), 0, 0, 0, FARSEG(c.where), 0};
        intr(0x10, &p);
        EXPECT_EQ(vga.rows, 25) << std::hex << c.bx;
        EXPECT_EQ(vga.userfont, 0) << std::hex << c.bx;
    }
}

TEST_F(adapter, OlderAdapterAnswersNoInfoAndLoadsNoFont)
{
    regpack info = bios(0x1200, 0xFF10, 0x1234);
    EXPECT_EQ(info.bx, 0x0003);
    EXPECT_EQ(info.cx, 0);

    vga.egavga = 0;
    info = bios(0x1200, 0xFF10, 0x1234);
    EXPECT_EQ(info.bx, 0xFF10);
    EXPECT_EQ(info.cx, 0x1234);
    bios(0x1112);
    EXPECT_EQ(vga.rows, 25);
    EXPECT_EQ(peekbyte(0x40, 0x84), 24);
}

TEST_F(adapter, CursorPositionAndShapeReadBack)
{
    bios(0x0200, 0, 0, 0x1803);
    bios(0x0100, 0, 0x2000);
    regpack p = bios(0x0300);
    EXPECT_EQ(p.dx, 0x1803);
    EXPECT_EQ(p.cx, 0x2000);
    EXPECT_EQ(peekbyte(0x40, 0x50), 3);
    EXPECT_EQ(peekbyte(0x40, 0x51), 0x18);

    bios(0x0200, 0x0100, 0, 0x0101);         /* page 1 is never shown */
    EXPECT_EQ(bios(0x0300).dx, 0x1803);
}

TEST_F(adapter, ScrollMovesTheWindowAndFillsWithBH)
{
    fillpattern();
    std::vector<uint16_t> before(vga.cells, vga.cells + vgamaxrows * vgacolumns);
    bios(0x0602, 0x1E00, 0x0203, 0x0609);    /* rows 2..6, columns 3..9 up 2 */
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            uint16_t want = before[r * 80 + c];
            if (r >= 2 && r <= 6 && c >= 3 && c <= 9)
                want = r <= 4 ? before[(r + 2) * 80 + c] : 0x1E20;
            ASSERT_EQ(cell(c + 1, r + 1), want) << r << "," << c;
        }
}

TEST_F(adapter, ScrollWithNoLinesOrTooManyClearsWithinTheScreen)
{
    for (uint8_t lines : {0, 30}) {
        adapterpoweron();
        fillpattern();
        uint16_t below = cell(1, 31);
        bios((uint16_t)(0x0600 | lines), 0x4700, 0x0000, 0xFFFF);
        for (int i = 0; i < 25 * 80; i++)
            ASSERT_EQ(vga.cells[i], 0x4720) << "lines " << (int)lines << " cell " << i;
        EXPECT_EQ(cell(1, 31), below) << "memory past the 25 rows is not the screen";
    }
}

TEST_F(adapter, WriteCharacterRepeatsFromTheCursorWhichStays)
{
    bios(0x0200, 0, 0, 0x024E);              /* row 2, column 78 */
    bios(0x092A, 0x001C, 4);
    EXPECT_EQ(cell(79, 3), 0x1C2A);
    EXPECT_EQ(cell(80, 3), 0x1C2A);
    EXPECT_EQ(cell(1, 4), 0x1C2A);           /* memory runs on into the next row */
    EXPECT_EQ(cell(2, 4), 0x1C2A);
    EXPECT_EQ(cell(3, 4), 0x0720);
    EXPECT_EQ(bios(0x0300).dx, 0x024E);
}

TEST_F(adapter, WriteCharacterStopsAtTheEndOfVideoMemory)
{
    bios(0x1112);
    bios(0x0200, 0, 0, 0x314E);              /* row 49, column 78 */
    bios(0x0958, 0x0007, 500);
    EXPECT_EQ(cell(80, 50), 0x0758);
    EXPECT_EQ(vga.currow, 49);
    EXPECT_EQ(vga.curcol, 78);
}

TEST_F(adapter, TeletypeActsOnControlBytesAndKeepsAttributes)
{
    bios(0x0600, 0x3100, 0, 0x184F);         /* whole screen in 31h */
    teletype("ab\bc\x07\r\nxy");
    EXPECT_EQ(text(1, 1, 3), "ac ");
    EXPECT_EQ(text(1, 2, 3), "xy ");
    EXPECT_EQ(cell(2, 1), 0x3163);
    EXPECT_EQ(bios(0x0300).dx, 0x0102);

    bios(0x0200, 0, 0, 0x0000);              /* BS at column 0 stays there */
    teletype("\b");
    EXPECT_EQ(bios(0x0300).dx, 0x0000);
}

TEST_F(adapter, TeletypeWrapsAndScrollsAtTheBottom)
{
    bios(0x0600, 0x0700, 0, 0x184F);
    cell(1, 1) = 0x0751;                     /* Q at the top, to scroll away */
    cell(1, 2) = 0x0752;                     /* R below it, to move up */
    cell(1, 25) = 0x5220;                    /* the attribute the new row takes */
    bios(0x0200, 0, 0, 0x184E);              /* row 24, column 78 */
    teletype("st");
    EXPECT_EQ(cell(1, 1), 0x0752);
    EXPECT_EQ(text(79, 24, 2), "st");
    for (int c = 1; c <= 80; c++)
        ASSERT_EQ(cell(c, 25), 0x5220) << c;
    EXPECT_EQ(bios(0x0300).dx, 0x1800);

    /* LF at the bottom scrolls too, with the attribute under the cursor. */
    cell(6, 25) = 0x2A20;
    bios(0x0200, 0, 0, 0x1805);
    teletype("\n");
    EXPECT_EQ(text(79, 23, 2), "st");
    for (int c = 1; c <= 80; c++)
        ASSERT_EQ(cell(c, 25), 0x2A20) << c;
    EXPECT_EQ(bios(0x0300).dx, 0x1805);
}

TEST_F(adapter, GenerationMovesOnChangesOnly)
{
    uint32_t g = vga.generation;
    bios(0x0300);
    bios(0x0F00);
    bios(0x1200, 0x0010);
    EXPECT_EQ(vga.generation, g);
    bios(0x0941, 0x0007, 1);
    EXPECT_GT(vga.generation, g);
    g = vga.generation;
    teletype("z");
    EXPECT_GT(vga.generation, g);
}

} // namespace
