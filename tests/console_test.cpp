/* The console library and the video calls over the emulated VGA, read back
 * cell by cell: print, colours, cursor, clear, scroll, modes and the font. */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "machine/console.h"
#include "machine/host/pc.h"
#include "tests/support/screen.h"
#include "machine/video.h"

namespace {

/* The BIOS cursor as a 1-based column and row. */
std::pair<int, int> cursor()
{
    return {vga.curcol + 1, vga.currow + 1};
}

// Each test starts from a powered-on adapter in mode 3 with colour 7 on background 0, so an
// untouched cell reads 0x0720. Tests that expect that value or a cursor at 1,1 rely on this setup.
class console : public ::testing::Test {
protected:
    void SetUp() override
    {
        adapterpoweron();
        conmode(3);
        concolor(7);
        conbackground(0);
    }
};

TEST_F(console, ColoursMakeTheAttribute)
{
    // The attribute is the blink bit and low four bits of the text colour, with the low three bits
    // of the background in bits 4..6. For text 0x84 on 15 that is 0x80 | 7 << 4 | 4 = 0xF4.
    struct {
        int fg, bg;
        uint16_t attr;
    } cases[] = {
        {14, 1, 0x1E},
        {0x8F, 0, 0x8F},                     /* bit 7 blinks */
        {0x1F, 0, 0x0F},                     /* bits 4..6 of a text colour drop */
        {7, 9, 0x17},                        /* background 8..15 acts as 0..7 */
        {0x84, 15, 0xF4},
    };
    for (auto c : cases) {
        concolor(c.fg);
        conbackground(c.bg);
        congoto(1, 1);
        conprint("Q");
        EXPECT_EQ(cell(1, 1), c.attr << 8 | 'Q') << c.fg << "/" << c.bg;
    }
}

// Each setter replaces only its own part of the attribute. Text 0x8C stays when the background
// turns from 3 to 5, giving 0xDC. Text colour 2 then keeps background 5 but ends the blinking,
// which belongs to the text colour, giving 0x52.
TEST_F(console, BackgroundAndForegroundAreSetApart)
{
    conbackground(3);
    concolor(0x8C);
    conbackground(5);
    congoto(1, 1);
    conprint("x");
    concolor(2);
    conprint("y");
    EXPECT_EQ(cell(1, 1), 0xDC << 8 | 'x');
    EXPECT_EQ(cell(2, 1), 0x52 << 8 | 'y');
}

TEST_F(console, FormatsItsConversions)
{
    // The edge rows: INT_MIN has no positive counterpart in an int, a % at the end of the format
    // prints as itself, and an unknown conversion prints both its characters.
    struct {
        std::string want;
        void (*print)();
    } cases[] = {
        {"name GAME.EXE!", [] { conprint("name %s!", "GAME.EXE"); }},
        {"-42 0 7", [] { conprint("%d %d %d", -42, 0, 7); }},
        {"-2147483648", [] { conprint("%d", INT_MIN); }},
        {"4294967295", [] { conprint("%u", UINT_MAX); }},
        {"1a ff 0", [] { conprint("%x %x %x", 26u, 255u, 0u); }},
        {"<Z>", [] { conprint("<%c>", 'Z'); }},
        {"100%", [] { conprint("100%%"); }},
        {"50%", [] { conprint("50%"); }},
        {"%q", [] { conprint("%q"); }},
    };
    for (auto &c : cases) {
        conclear();
        c.print();
        // One cell more than the wanted text is read, so a stray character printed after it shows
        // up. The clear before each case brings the cursor back to 1,1, which makes the end column
        // the text's length plus one.
        EXPECT_EQ(text(1, 1, (int)c.want.size() + 1), c.want + " ");
        EXPECT_EQ(cursor(), std::make_pair((int)c.want.size() + 1, 1)) << c.want;
    }
}

TEST_F(console, ControlBytesMoveTheCursor)
{
    congoto(10, 5);
    conprint("ab\ncd");                       /* down a row, same column */
    EXPECT_EQ(text(10, 5, 2), "ab");
    EXPECT_EQ(text(12, 6, 2), "cd");
    conprint("\rX");
    EXPECT_EQ(cell(1, 6) & 0xFF, 'X');
    // X left the cursor in column 2, so 1 and 2 go to columns 2 and 3. The backspace steps back to
    // column 3 without erasing, and the 3 then overwrites the 2.
    conprint("12\b3");
    EXPECT_EQ(text(2, 6, 2), "13");
    congoto(1, 7);
    conprint("\b\bk");                        /* nothing left of column 1 */
    EXPECT_EQ(cell(1, 7) & 0xFF, 'k');
}

TEST_F(console, BellRingsAndLeavesCellAndCursor)
{
    congoto(4, 4);
    // The count is compared with its value before the print, so bells rung earlier don't matter.
    uint32_t bells = vga.bells;
    conprint("\a\a");
    EXPECT_EQ(vga.bells, bells + 2);
    EXPECT_EQ(cell(4, 4), 0x0720);
    EXPECT_EQ(cursor(), std::make_pair(4, 4));
}

// Tab, escape and byte 1 take one cell each: there are no tab stops and no escape sequences, and
// three bytes move the cursor from column 1 to 4.
TEST_F(console, OtherControlBytesAreGlyphs)
{
    congoto(1, 1);
    conprint("\t\x1b\x01");
    EXPECT_EQ(text(1, 1, 3), "\t\x1b\x01");
    EXPECT_EQ(cursor(), std::make_pair(4, 1));
}

TEST_F(console, CursorStandsBehindThePrintedText)
{
    congoto(20, 3);
    conprint("%s\n\n\r", "HELLO.TXT");
    EXPECT_EQ(text(20, 3, 9), "HELLO.TXT");
    // Two line feeds lead from row 3 to row 5 and keep the column. Only the final carriage return
    // brings it back to 1.
    EXPECT_EQ(cursor(), std::make_pair(1, 5));
}

TEST_F(console, WrapsAtTheRightEdge)
{
    congoto(79, 2);
    conprint("abc");
    EXPECT_EQ(text(79, 2, 2), "ab");
    EXPECT_EQ(cell(1, 3) & 0xFF, 'c');
    EXPECT_EQ(cursor(), std::make_pair(2, 3));
}

// The line feed on row 25 moves everything up one row: x lands on row 24, and y follows in column
// 6 of the new bottom row. That row is filled with blanks in the current attribute 0x1E, not the
// one the screen had before, and both its ends are checked.
TEST_F(console, ScrollsUpAtTheBottomInTheCurrentColours)
{
    congoto(1, 1);
    conprint("top");
    congoto(1, 2);
    conprint("second");
    conbackground(1);
    concolor(14);
    congoto(5, 25);
    conprint("x\ny");
    EXPECT_EQ(text(1, 1, 6), "second");
    EXPECT_EQ(cell(5, 24), 0x1E00 | 'x');
    EXPECT_EQ(cell(6, 25), 0x1E00 | 'y');
    EXPECT_EQ(cell(1, 25), 0x1E20);
    EXPECT_EQ(cell(80, 25), 0x1E20);
    EXPECT_EQ(cursor(), std::make_pair(7, 25));
}

// The a fills the last cell and the b needs a new row, so exactly one scroll happens. The test
// holds whether the scroll comes right after the a or only with the b.
TEST_F(console, WrapAtTheBottomRightCornerScrolls)
{
    congoto(1, 1);
    conprint("gone");
    congoto(80, 25);
    conprint("ab");
    EXPECT_EQ(cell(80, 24) & 0xFF, 'a');
    EXPECT_EQ(cell(1, 25) & 0xFF, 'b');
    EXPECT_NE(text(1, 1, 4), "gone");
}

TEST_F(console, ClearPaintsTheCurrentBackground)
{
    congoto(30, 10);
    conprint("text");
    conbackground(4);
    concolor(15);
    conclear();
    // 0x4F20 is a space in colour 15 on background 4. ASSERT stops at the first wrong cell, where
    // EXPECT could report all 2000.
    for (int r = 1; r <= 25; r++)
        for (int c = 1; c <= 80; c++)
            ASSERT_EQ(cell(c, r), 0x4F20) << c << "," << r;
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// A bad position is dropped whole, not clamped to the nearest edge: after each one the cursor is
// still at 7,8. The corner 80,25 is the last position accepted.
TEST_F(console, GotoOutsideTheScreenIsIgnored)
{
    struct {
        int column, row;
    } outside[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}};
    congoto(7, 8);
    for (auto p : outside) {
        congoto(p.column, p.row);
        EXPECT_EQ(cursor(), std::make_pair(7, 8)) << p.column << "," << p.row;
    }
    congoto(80, 25);
    EXPECT_EQ(cursor(), std::make_pair(80, 25));
}

// The teletype call moves the BIOS cursor without going through the console, so conprint has to
// start from the BIOS position. With a private copy of the cursor it would overwrite the W.
TEST_F(console, PrintFollowsTextWrittenByStandardOutput)
{
    congoto(1, 1);
    adapterteletype("Waiting", 7);
    conprint("!");
    EXPECT_EQ(text(1, 1, 8), "Waiting!");
}

TEST_F(console, StandardOutputOnTheGridGoesOnScreen)
{
    conmode(gridmode);
    conclear();
    stdprint("Waiting for Directory");
    EXPECT_EQ(text(1, 1, 22), "Waiting for Directory ");
    EXPECT_EQ(cursor(), std::make_pair(22, 1));
}

/* A program started on a 50-row screen prints on all of it before its
 * first mode switch. Each case runs in a freshly started copy of this
 * program, whose console has taken no rows yet. */
class consolestart : public ::testing::Test {
protected:
    // The threadsafe style runs the test program anew for each death test. The default style only
    // forks, and the child would inherit the console state left by earlier tests.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(consolestart, OnTwentyFiveRows)
{
    // The row count travels as the exit status, which works because 25 and 50 fit in its 8 bits.
    EXPECT_EXIT(_exit(conrows()), ::testing::ExitedWithCode(25), "");
}

TEST_F(consolestart, OnFiftyRows)
{
    // INT 10h 1112h loads the ROM's 8x8 font, which gives 50 text rows. No conmode call precedes
    // conrows, so the count must come from the adapter's state rather than a default of 25.
    regpack p = {0x1112, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EXIT((intr(0x10, &p), _exit(conrows())), ::testing::ExitedWithCode(50), "");
}

TEST_F(console, CursorShapeHiddenOrNormal)
{
    concursor(0);
    EXPECT_TRUE(vga.cursorstart & 0x20);
    concursor(1);
    EXPECT_EQ(vga.cursorstart, 6);
    EXPECT_EQ(vga.cursorend, 7);
}

TEST_F(console, GridModeFromModeThreeShowsFiftyRows)
{
    congoto(3, 3);
    conprint("kept");
    uint32_t sets = vga.modesets;
    conmode(gridmode);
    EXPECT_EQ(vga.rows, 50);
    EXPECT_EQ(conrows(), 50);
    // The BIOS byte at 0040:0084 holds the number of rows less one.
    EXPECT_EQ(peekbyte(0x40, 0x84), 49);
    EXPECT_EQ(vga.modesets, sets);           /* no mode reset on the way in */
    EXPECT_EQ(text(3, 3, 4), "kept");
    EXPECT_EQ(getvideomode(), 3);

    congoto(1, 50);
    EXPECT_EQ(cursor(), std::make_pair(1, 50));
    congoto(1, 51);
    EXPECT_EQ(cursor(), std::make_pair(1, 50));
    congoto(1, 30);
    conprint("a\nb");                         /* row 25 is no longer the bottom */
    EXPECT_EQ(cell(1, 30) & 0xFF, 'a');
    EXPECT_EQ(cell(2, 31) & 0xFF, 'b');
    congoto(1, 50);
    // The line feed on row 50 scrolls, so x moves up to row 49 and y lands beside its old column
    // on row 50.
    conprint("x\ny");                         /* the bottom is now row 50 */
    EXPECT_EQ(cell(1, 49) & 0xFF, 'x');
    EXPECT_EQ(cell(2, 50) & 0xFF, 'y');
}

// The video mode number is 3 on the grid as well, so conmode(3) can't decide by the number alone.
// It has to see the 50 rows and do a real mode set, which also drops the loaded font.
TEST_F(console, BackToModeThreeResetsRowsAndFont)
{
    static uint8_t font[256 * 8];
    memset(font, 0x81, sizeof font);
    conmode(gridmode);
    loadfont(farof(font));
    // Without this the later check for 0 would also pass if the font had never been loaded.
    ASSERT_EQ(vga.userfont, 1);
    uint32_t sets = vga.modesets;
    conmode(3);
    EXPECT_EQ(vga.modesets, sets + 1);
    EXPECT_EQ(vga.rows, 25);
    EXPECT_EQ(conrows(), 25);
    EXPECT_EQ(vga.userfont, 0);
    EXPECT_EQ(peekbyte(0x40, 0x84), 24);
}

TEST_F(console, ModeAlreadyShownIsNotSetAgain)
{
    static uint8_t font[256 * 8];
    uint32_t sets = vga.modesets;
    conmode(3);
    EXPECT_EQ(vga.modesets, sets);

    conmode(gridmode);
    loadfont(farof(font));
    conmode(gridmode);                       /* would reload the 8x8 set */
    EXPECT_EQ(vga.userfont, 1);
    EXPECT_EQ(vga.rows, 50);
    EXPECT_EQ(vga.modesets, sets);
}

TEST_F(console, GridModeOnAnOlderAdapterChangesNothing)
{
    vga.egavga = 0;
    // Mode 3 is already shown, so asking for it directly would set nothing. Going through mode 7
    // forces real mode sets with the older adapter in place, which leaves the BIOS row byte at 0.
    conmode(7);
    conmode(3);                              /* its BIOS keeps no row count */
    ASSERT_EQ(peekbyte(0x40, 0x84), 0);
    uint32_t sets = vga.modesets;
    conmode(gridmode);
    conmode(3);
    EXPECT_EQ(vga.modesets, sets);
    EXPECT_EQ(vga.rows, 25);
    // A row byte of 0 must count as 25 rows, not as 0 + 1, and row 26 stays out of reach.
    EXPECT_EQ(conrows(), 25);
    congoto(1, 26);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(console, OtherModeIsSetThroughTheBios)
{
    conmode(7);
    EXPECT_EQ(getvideomode(), 7);
    EXPECT_EQ(conrows(), 25);
}

TEST_F(console, LoadFontHandsTheTableToTheGenerator)
{
    static uint8_t font[256 * 8];
    // The high part of the index is mixed in so that the table's eight 256-byte blocks differ:
    // byte 0 is 0 but byte 256 is 1. A block copied twice or to the wrong place fails the
    // comparison.
    for (size_t i = 0; i < sizeof font; i++)
        font[i] = (uint8_t)(i ^ (i >> 8));
    conmode(gridmode);
    loadfont(farof(font));
    EXPECT_EQ(vga.userfont, 1);
    EXPECT_EQ(vga.rows, 50);
    EXPECT_EQ(0, memcmp(vga.font, font, sizeof font));
}

TEST_F(console, VideoRegistersKeepWhatNoCallSets)
{
    static uint8_t font[256 * 8];
    farptr t = farof(font);
    videoregs.si = 0x1111;
    videoregs.di = 0x2222;
    videoregs.ds = 0x3333;
    // The font load comes first and the mode query second. AX therefore holds the query's answer,
    // 80 columns in AH and mode 3 in AL, while ES:BP and CX still show the table address and 256
    // glyphs from the load.
    loadfont(t);
    EXPECT_EQ(getvideomode(), 3);
    EXPECT_EQ(videoregs.si, 0x1111);
    EXPECT_EQ(videoregs.di, 0x2222);
    EXPECT_EQ(videoregs.ds, 0x3333);
    EXPECT_EQ(videoregs.es, FARSEG(t));       /* left by loadfont */
    EXPECT_EQ(videoregs.bp, FAROFF(t));
    EXPECT_EQ(videoregs.cx, 256);
    EXPECT_EQ(videoregs.ax, 0x5003);          /* AH=0Fh's answer */
}

} // namespace
