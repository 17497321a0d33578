/* The grid read back from the emulated adapter cell by cell: places, state
 * colours, the cursor and its moves, and an empty table. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/browser.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "tests/support/screen.h"
#include "machine/mouse.h"
#include "tests/support/support.h"

namespace {

/* Colours chosen so that each state has an attribute of its own. */
enum : uint8_t {
    // Each state needs a different value here, because the tests tell states apart by attribute
    // alone; two equal values would let a wrong colour pass.
    restattr = 0x12,             /* background 1, foreground 2 */
    // The entry under the cursor is expected in this attribute too, whatever its own mark.
    markedattr = 0x34,
    dirattr = 0x56,
};

/* The attribute of one cell. */
uint8_t attrat(int column, int row)
{
    // A cell holds the character in its low byte and the attribute in its high byte, so 0x1220 is
    // a blank in 0x12.
    return (uint8_t)(cell(column, row) >> 8);
}

/* Entry i's place on the screen, 1-based. */
int entrycolumn(int i) { return (i / 50) * 13 + 1; }
// Fifty entries fill a column 13 cells wide before the next begins: entry 123 stands at column 2 *
// 13 + 1 = 27, row 23 + 1 = 24.
int entryrow(int i) { return i % 50 + 1; }

/* The attribute every character of entry i's name has, or 0 when they
 * differ or the name is not there. */
uint8_t entryattr(int i)
{
    int n = (int)std::string(state.name[i]).size();
    if (text(entrycolumn(i), entryrow(i), n) != state.name[i])
        return 0;
    uint8_t a = attrat(entrycolumn(i), entryrow(i));
    for (int k = 1; k < n; k++)
        if (attrat(entrycolumn(i) + k, entryrow(i)) != a)
            return 0;
    return a;
}

/* The attribute an entry at rest has for its mark. */
uint8_t stateattr(int mark)
{
    return mark == 1 ? markedattr : mark == -1 ? dirattr : restattr;
}

/* The attribute the console paints with now. */
uint8_t currentattr()
{
    // Clearing fills the cells with the current attribute, which cell (1,1) then shows. It wipes
    // the grid, so call this only after the entries have been checked.
    conclear();
    return attrat(1, 1);
}

class grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        gridsetup();
    }

    /* n entries with names of different lengths, all files. */
    void fill(int n)
    {
        state.count = (int16_t)n;
        for (int i = 0; i < n; i++) {
            // Even entries get 12 characters, the longest 8.3 name, and odd ones fewer, so both a
            // nearly full slot and the blanks after a short name are tested.
            snprintf(state.name[i], namesize, i % 2 ? "N%d.EXE" : "LONGN%03d.TXT", i);
            state.mark[i] = 0;
        }
    }

    /* An arrow key as the event loop handles it. */
    void arrow(int dcolumn, int drow)
    {
        // The order matters: the old place is saved and the old entry drawn at rest while column
        // and row still name it. Only then do they change, and movecursor settles whether the new
        // place stands.
        state.prevcolumn = state.column;
        state.prevrow = state.row;
        drawresting();
        state.column = (int16_t)(state.column + dcolumn);
        state.row = (int16_t)(state.row + drow);
        movecursor();
    }
};

TEST_F(grid, DrawsEveryEntryInItsPlaceAndStateColours)
{
    fill(300);
    // Multiples of 7 are tested first, so entry 35 is a directory although 5 divides it too.
    for (int i = 0; i < 300; i++)
        state.mark[i] = (int16_t)(i % 7 == 0 ? -1 : i % 5 == 0 ? 1 : 0);
    // Neither 7 nor 5 divides 123, so its mark is 0 and the marked colours can come only from the
    // cursor.
    setcursor(123);
    drawgrid();

    for (int i = 0; i < 300; i++) {
        SCOPED_TRACE(state.name[i]);
        EXPECT_EQ(entryattr(i), i == 123 ? (int)markedattr : stateattr(state.mark[i]));
        int after = entrycolumn(i) + (int)std::string(state.name[i]).size();
        // A 12-character name leaves the 13th cell of its slot as the gap: entry 0 ends at column
        // 12 and column 13 must be a resting blank.
        if (after % 13 != 1 && after <= vgacolumns)
            EXPECT_EQ(cell(after, entryrow(i)), restattr << 8 | ' ');
    }
    // These places are written out as numbers to check the layout without relying on entrycolumn
    // and entryrow.
    struct {
        int entry, column, row;
    } starts[] = {{0, 1, 1}, {50, 14, 1}, {100, 27, 1}, {150, 40, 1}, {200, 53, 1},
                  {250, 66, 1}, {49, 1, 50}, {299, 66, 50}};
    for (const auto &s : starts)
        EXPECT_EQ(text(s.column, s.row, 5), std::string(state.name[s.entry]).substr(0, 5));
    // Bit 5 of the VGA cursor start register turns the hardware cursor off.
    EXPECT_TRUE(vga.cursorstart & 0x20) << "console cursor hidden";
    EXPECT_EQ(currentattr(), restattr);
}

TEST_F(grid, LeavesTheRestOfTheScreenInTheRestingBackground)
{
    fill(57);
    // Column 30, row 30 belongs to slot 2 * 50 + 29 = 129, beyond the 57 entries, so only clearing
    // can remove this text.
    congoto(30, 30);
    conprint("left over");
    drawgrid();

    for (int row = 1; row <= 50; row++)
        for (int column = 1; column <= vgacolumns; column++) {
            // The reverse of entrycolumn and entryrow: column 14, row 1 gives 13 / 13 * 50 + 0 =
            // entry 50, offset 0.
            int i = ((column - 1) / 13) * 50 + row - 1;
            int offset = (column - 1) % 13;
            // The count test must come first: column 79 gives indexes from 300 up, and the short
            // circuit keeps them from reaching the name table.
            bool inname = i < 57 && column <= 78 && offset < (int)std::string(state.name[i]).size();
            if (!inname)
                ASSERT_EQ(cell(column, row), restattr << 8 | ' ') << column << "," << row;
        }
}

TEST_F(grid, ColoursFollowTheCursor)
{
    for (int mark : {-1, 0, 1}) {
        SCOPED_TRACE(mark);
        fill(3);
        state.mark[0] = (int16_t)mark;
        setcursor(0);
        drawgrid();
        EXPECT_EQ(entryattr(0), markedattr);
        EXPECT_EQ(entryattr(1), restattr);

        arrow(0, 1);
        EXPECT_EQ(entryattr(0), stateattr(mark));
        EXPECT_EQ(entryattr(1), markedattr);
        EXPECT_EQ(currentattr(), restattr);

        setcursor(0);
        drawresting();
        EXPECT_EQ(currentattr(), restattr) << "after the cursor was taken off";
    }
}

TEST_F(grid, ArrowMovesStayOnTheGrid)
{
    // Places are 0-based. With 57 entries the last is column 1, row 6; a step down would be entry
    // 57 and is refused. Row 49 ends a column, so down from entry 149 does not run on to entry
    // 150.
    struct {
        const char *what;
        int count, column, row, dcolumn, drow, wantcolumn, wantrow;
    } cases[] = {
        {"right past the last entry", 57, 0, 10, 1, 0, 0, 10},
        {"right onto entry 55", 57, 0, 5, 1, 0, 1, 5},
        {"down past the last entry", 57, 1, 6, 0, 1, 1, 6},
        {"down", 57, 0, 3, 0, 1, 0, 4},
        {"down from row 49", 300, 2, 49, 0, 1, 2, 49},
        {"right from the last column", 300, 5, 20, 1, 0, 5, 20},
        {"left", 300, 3, 20, -1, 0, 2, 20},
        {"up", 300, 3, 20, 0, -1, 3, 19},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fill(c.count);
        state.column = (int16_t)c.column;
        state.row = (int16_t)c.row;
        drawgrid();
        int from = c.column * 50 + c.row;

        arrow(c.dcolumn, c.drow);

        EXPECT_EQ(state.column, c.wantcolumn);
        EXPECT_EQ(state.row, c.wantrow);
        int to = cursorentry();
        // After a refused move this is the old entry, which arrow drew at rest first, so the
        // cursor colours must have been put back.
        EXPECT_EQ(entryattr(to), markedattr);
        if (to != from)
            EXPECT_EQ(entryattr(from), restattr);
    }
}

TEST_F(grid, MarkedEntryKeepsItsColoursUnderAndAfterTheCursor)
{
    fill(3);
    state.mark[1] = 1;
    drawgrid();
    arrow(0, 1);
    EXPECT_EQ(entryattr(1), markedattr);
    arrow(0, 1);
    EXPECT_EQ(entryattr(1), markedattr);
    EXPECT_EQ(entryattr(2), markedattr);
    EXPECT_EQ(entryattr(0), restattr);
}

TEST_F(grid, EmptyTableDrawsNothingLeftFromBefore)
{
    fill(20);
    state.mark[0] = 1;
    drawgrid();
    state.count = 0;               /* names and marks of the old table stay */

    drawgrid();
    drawresting();
    drawcursor();
    state.prevcolumn = state.prevrow = 0;
    state.row = 1;
    movecursor();

    for (int row = 1; row <= 50; row++)
        ASSERT_EQ(text(1, row, vgacolumns), std::string(vgacolumns, ' ')) << row;
    EXPECT_EQ(attrat(1, 1), restattr);
}

TEST_F(grid, KeepsThePointerOnTheFiftyRows)
{
    mousedriverattach(1);
    mousedriverreporting(1);
    ASSERT_NE(mousereset(), 0);
    fill(10);
    // A range this narrow would hold the pointer at 96 if drawgrid did not set its own.
    mouseyrange(0, 96);
    drawgrid();

    mousemoveto(100, 600);
    mousestatus();
    // Row 50 starts at 49 * 8 = 392, where the move to 600 must be stopped.
    EXPECT_EQ(mouse.y, 392);
}

} // namespace
