/* The mouse library against the host's INT 33h driver, set up to answer as
 * different drivers do and fed pointer reports as the terminal feeds them. */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "machine/host/pc.h"
#include "machine/mouse.h"

namespace {

// The driver's answers as they stand before a test changes any; start() copies them back, so a
// field set in one test does not reach the next.
const mousedriver_setup normaldriver = mousedriversetup;

// The sum over all function counters. Taken before and after a call, it shows whether the driver
// was reached at all, whichever function it might have been.
uint32_t callsmade()
{
    return std::accumulate(std::begin(mousedrivercalls), std::end(mousedrivercalls), 0u);
}

/* A freshly loaded driver (or none), a library record as at load, no calls seen. */
struct mouselib : testing::Test {
    void SetUp() override { start(1); }
    // Detaching before attaching gives a fresh driver even when one was already there, so
    // position, ranges, handlers and page from an earlier run are gone. With attached 0 it stays
    // detached.
    void start(int attached)
    {
        mousedriversetup = normaldriver;
        mousedriverattach(0);
        mousedriverattach(attached);
        mousedriverreporting(1);
        mouse = {};
        // Cleared last, so that nothing the steps above may have raised is counted against the
        // test.
        std::fill(std::begin(mousedrivercalls), std::end(mousedrivercalls), 0u);
    }
};

TEST_F(mouselib, ResetRecordsPresenceAndButtonCount)
{
    // ax and bx are what the driver answers to a full reset. An ax of 0xFFFF is kept as the signed
    // -1, and bx is taken as the count except for 0xFFFF, which becomes 2.
    struct { uint16_t ax, bx; int16_t present, nbuttons; } cases[] = {
        {0xFFFF, 0xFFFF, -1, 2},     /* the published code for two buttons */
        {0xFFFF, 3, -1, 3},
        {0xFFFF, 2, -1, 2},
        {0xFFFF, 0, -1, 0},
        {0, 0, 0, 0},                /* a driver without a mouse */
    };
    // The setup is changed between resets without attaching again: the driver looks at it on each
    // reset.
    for (auto c : cases) {
        mousedriversetup.resetax = c.ax;
        mousedriversetup.resetbx = c.bx;
        EXPECT_EQ(mousereset(), c.present) << c.ax << " " << c.bx;
        EXPECT_EQ(mouse.present, c.present);
        EXPECT_EQ(mouse.nbuttons, c.nbuttons) << c.bx;
    }
}

/* Every operation raises its own function, and only that one (the chained
 * ones their few). */
TEST_F(mouselib, EachOperationRaisesItsFunction)
{
    mouse_shape shape = {};
    // The functions are compared as counts, not as a sequence, and a number listed twice must be
    // raised twice. Restoring asks the size again before function 0x17, so saving and then
    // restoring gives 0x15 two times.
    struct { const char *name; std::function<void()> run; std::vector<int> functions; } cases[] = {
        {"reset", [] { mousereset(); }, {0x00}},
        {"show", [] { mouseshow(); }, {0x01}},
        {"hide", [] { mousehide(); }, {0x02}},
        {"status", [] { mousestatus(); }, {0x03}},
        {"moveto", [] { mousemoveto(8, 8); }, {0x04}},
        {"pressed", [] { mousepressed(0); }, {0x05}},
        {"released", [] { mousereleased(1); }, {0x06}},
        {"xrange", [] { mousexrange(0, 639); }, {0x07}},
        {"yrange", [] { mouseyrange(0, 392); }, {0x08}},
        {"graphcursor", [&] { mousegraphcursor(shape); }, {0x09}},
        {"motion", [] { mousemotion(); }, {0x0B}},
        {"sethandler", [] { mousesethandler(FARPTR(0x2000, 4), 1); }, {0x0C}},
        {"lightpen on", [] { mouselightpen(1); }, {0x0D}},
        {"lightpen off", [] { mouselightpen(0); }, {0x0E}},
        {"ratio", [] { mouseratio(8, 16); }, {0x0F}},
        {"exclude", [] { mouseexclude(0, 0, 8, 8); }, {0x10}},
        {"bigcursor", [] { mousebigcursor(0x1002, 0x0304, FARPTR(0x2000, 0)); }, {0x12}},
        {"swaphandler", [] { mouseswaphandler(FARPTR(0x2000, 8), 2); }, {0x14}},
        {"statesize", [] { mousestatesize(); }, {0x15}},
        {"savestate", [] { farfree(mousesavestate()); }, {0x15, 0x16}},
        {"restorestate", [] { farptr b = mousesavestate(); mouserestorestate(b); farfree(b); },
         {0x15, 0x16, 0x15, 0x17}},
        {"setalthandler", [] { mousesetalthandler(FARPTR(0x2000, 12), 0x20); }, {0x18}},
        {"getalthandler", [] { mousegetalthandler(0x20); }, {0x19}},
        {"setspeed", [] { mousesetspeed(50, 50, 50); }, {0x1A}},
        {"getspeed", [] { mousegetspeed(); }, {0x1B}},
        {"setpage", [] { mousesetpage(0); }, {0x1D}},
        {"getpage", [] { mousegetpage(); }, {0x1E}},
        {"disable", [] { mousedisable(); }, {0x1F}},
        {"enable", [] { mouseenable(); }, {0x20}},
        {"softreset", [] { mousesoftreset(); }, {0x21}},
        {"init", [] { mouseinit(); farfree(mouse.savedstate); }, {0x21, 0x15, 0x16, 0x00}},
        {"done", [] { mouseinit(); mousedone(); }, {0x21, 0x15, 0x16, 0x00, 0x15, 0x17}},
    };
    for (auto &c : cases) {
        // A fresh start for each case keeps both the counters and the driver's state, such as
        // being disabled, from running into the next one.
        start(1);
        c.run();
        uint32_t expected[mousedriverfunctions] = {};
        for (int f : c.functions)
            expected[f]++;
        // The whole range is walked, not just the listed functions, so an extra call fails the
        // case as surely as a missing one.
        for (int f = 0; f < mousedriverfunctions; f++)
            EXPECT_EQ(mousedrivercalls[f], expected[f]) << c.name << ": function " << f;
    }
}

/* The state kept is the one the software reset left (which keeps the
 * display page, where the full reset after it does not); mousedone puts it
 * back and gives the buffer, sized as the driver asked, back to the heap. */
TEST_F(mouselib, InitKeepsTheDriverStateAndDoneRestoresIt)
{
    mousedriversetup.resetbx = 0xFFFF;
    // Position and page are moved off their resting values, so that the checks below can tell what
    // each reset and the restore did to them.
    mousemoveto(96, 96);
    mousesetpage(1);
    EXPECT_EQ(mouseinit(), -1);
    EXPECT_EQ(mouse.present, -1);
    EXPECT_EQ(mouse.nbuttons, 2);
    farptr saved = mouse.savedstate;
    ASSERT_NE(saved, 0u);
    // A block that can be reached for statesize bytes but not for one more is exactly the size
    // asked for.
    EXPECT_NE(pcaddress(saved, mousedriversetup.statesize), nullptr);
    EXPECT_EQ(pcaddress(saved, mousedriversetup.statesize + 1u), nullptr);
    EXPECT_EQ(mousegetpage(), 0);

    // The range and position are spoilt on purpose; without this the checks after mousedone could
    // pass with nothing restored.
    mouseyrange(0, 100);
    mousemoveto(16, 16);
    mousedone();
    // The record still holds the old address after the buffer is freed, so a savedstate other than
    // 0 does not mean that the buffer is still there.
    EXPECT_EQ(mouse.savedstate, saved);
    EXPECT_EQ(mouse.present, -1);
    EXPECT_EQ(pcaddress(saved, 1), nullptr) << "buffer given back";
    mousestatus();
    EXPECT_EQ(mouse.x, 320);         /* the middle, where the software reset put it */
    EXPECT_EQ(mouse.y, 200);
    // Under the range 0 to 100 set above, 392 would have been held back to the cell at 96.
    mousemoveto(0, 392);
    mousestatus();
    EXPECT_EQ(mouse.y, 392) << "vertical range put back";
    EXPECT_EQ(mousegetpage(), 1);
}

TEST_F(mouselib, DriverWithoutSoftResetCountsAsAbsent)
{
    // With function 0x21 unanswered, mouseinit stops after that one call, and mousedone, finding
    // no mouse present, makes none.
    mousedriversetup.implements21 = 0;
    mousemoveto(96, 40);
    EXPECT_EQ(mouseinit(), 0);
    EXPECT_EQ(mouse.present, 0);
    EXPECT_EQ(mouse.nbuttons, 0);
    EXPECT_EQ(mouse.savedstate, 0u);
    EXPECT_EQ(mousedrivercalls[0x21], 1u);
    EXPECT_EQ(mousedrivercalls[0x15], 0u) << "no size asked";
    EXPECT_EQ(mousedrivercalls[0x16], 0u) << "nothing saved";
    EXPECT_EQ(mousedrivercalls[0x00], 0u) << "no reset";
    uint32_t before = callsmade();
    mousedone();
    EXPECT_EQ(callsmade(), before);

    /* the driver still answers the operations the programs use */
    mouseyrange(0, 392);
    mousemoveto(16, 999);
    mousestatus();
    EXPECT_EQ(mouse.x, 16);
    EXPECT_EQ(mouse.y, 392);
}

/* A driver that finds no mouse: the state was saved but is never put back
 * nor freed. */
TEST_F(mouselib, ResetWithoutMouseLeavesDoneIdle)
{
    // The state is saved before the full reset reports that there is no mouse, which is why
    // savedstate is set although present is 0.
    mousedriversetup.resetax = 0;
    EXPECT_EQ(mouseinit(), 0);
    EXPECT_EQ(mouse.present, 0);
    ASSERT_NE(mouse.savedstate, 0u);
    uint32_t before = callsmade();
    mousedone();
    EXPECT_EQ(callsmade(), before);
    EXPECT_NE(pcaddress(mouse.savedstate, 1), nullptr) << "buffer kept";
    // mousedone left the buffer alone, so the test has to free it.
    farfree(mouse.savedstate);
}

TEST_F(mouselib, NoStateSizeMeansNothingSaved)
{
    // A size of 0 only skips the save; the full reset still runs and finds the mouse.
    mousedriversetup.statesize = 0;
    EXPECT_EQ(mouseinit(), -1);
    EXPECT_EQ(mouse.savedstate, 0u);
    EXPECT_EQ(mousedrivercalls[0x16], 0u);
    mousedone();
    // One request comes from mouseinit and one from mousedone, whose restore stops there because
    // there is no buffer.
    EXPECT_EQ(mousedrivercalls[0x15], 2u) << "size asked afresh";
    EXPECT_EQ(mousedrivercalls[0x17], 0u);
}

TEST_F(mouselib, RestoreOfNullOnlyAsksTheSize)
{
    mouserestorestate(0);
    EXPECT_EQ(mousedrivercalls[0x15], 1u);
    EXPECT_EQ(mousedrivercalls[0x17], 0u);
}

TEST_F(mouselib, SaveAndRestoreBringBackPositionAndRanges)
{
    // The saved position, 200 and 80, lies within these ranges and on whole cells, so it comes
    // back without rounding.
    mousexrange(0, 320);
    mouseyrange(0, 100);
    mousemoveto(200, 80);
    farptr buffer = mousesavestate();
    ASSERT_NE(buffer, 0u);
    mousexrange(0, 639);
    mouseyrange(0, 399);
    mousemoveto(600, 300);
    mouserestorestate(buffer);
    mousestatus();
    EXPECT_EQ(mouse.x, 200);
    EXPECT_EQ(mouse.y, 80);
    // This shows the ranges came back too: 600 is held to 320, and 300 to 100, which then drops to
    // the start of its cell, 12 * 8 = 96.
    mousemoveto(600, 300);
    mousestatus();
    EXPECT_EQ(mouse.x, 320);
    EXPECT_EQ(mouse.y, 96);
    farfree(buffer);
}

TEST_F(mouselib, MovetoIsRecordedFirstAndStatusReplacesIt)
{
    // The record first holds the arguments as given. The driver works in cells of 8, so status
    // brings back 14 * 8 = 112 and 2 * 8 = 16.
    mousemoveto(116, 21);
    EXPECT_EQ(mouse.x, 116);
    EXPECT_EQ(mouse.y, 21);
    mousestatus();
    EXPECT_EQ(mouse.x, 112);
    EXPECT_EQ(mouse.y, 16);

    mousedriverevent(30, 7, 0);      /* the pointer moved meanwhile */
    mousemoveto(16, 8);
    EXPECT_EQ(mouse.x, 16);
    // Reports come in cells: column 31 is read as 31 * 8 = 248 and row 7 as 56.
    mousedriverevent(31, 7, 0);
    mousestatus();
    EXPECT_EQ(mouse.x, 248);
    EXPECT_EQ(mouse.y, 56);
}

/* The event loop and run sequence place the pointer on an entry and read
 * the entry back from the position; whole cells must not move it to
 * another column or row. */
TEST_F(mouselib, EveryGridPlaceReadsBackAsItsEntry)
{
    mouseyrange(0, 392);
    for (int column = 0; column < 6; column++) {
        for (int row = 0; row < 50; row++) {
            // Rounding down to a cell takes off at most 7, less than the 16 added to each column's
            // start. Column 5 gives 516, seen as 512, and 512 / 100 is still 5.
            mousemoveto((int16_t)(column * 100 + 16), (int16_t)(row * 8));
            mousestatus();
            EXPECT_EQ(mouse.x / 100, column) << column << "," << row;
            EXPECT_EQ(mouse.y / 8, row) << column << "," << row;
            EXPECT_EQ(mouse.buttons, 0);
        }
    }
    mousemoveto(116, 0);
    mousestatus();
    EXPECT_EQ(mouse.x, 112);
    mousemoveto(516, 0);
    mousestatus();
    EXPECT_EQ(mouse.x, 512);
}

TEST_F(mouselib, VerticalRangeStopsAtTheLastRow)
{
    mouseyrange(0, 392);
    struct { int16_t y; int16_t seen; } cases[] = {{392, 392}, {399, 392}, {1000, 392}, {-50, 0}};
    for (auto c : cases) {
        mousemoveto(0, c.y);
        mousestatus();
        EXPECT_EQ(mouse.y, c.seen) << c.y;
    }
    // Row 70 would be 560; the range holds for reported movement as well as for mousemoveto.
    mousedriverevent(0, 70, 0);      /* a taller terminal: still row 49 */
    mousestatus();
    EXPECT_EQ(mouse.y, 392);
}

TEST_F(mouselib, MotionIsZeroOnlyWhenBothCountsAre)
{
    struct { int column, row; int16_t result, x, y; } cases[] = {
        {10, 10, 0, 0, 0},
        {12, 10, 1, 16, 0},          /* across only: 8 mickeys a cell */
        {10, 13, 1, 0, 48},          /* down only: 16 mickeys a cell */
        {9, 9, 1, -8, -16},
    };
    for (auto c : cases) {
        // The pointer is put at a known cell and the counters are read once to empty them, so that
        // only the next report is measured. From 10 to 13 down is 3 * 16 = 48.
        mousedriverevent(10, 10, 0);
        mousemotion();
        mousedriverevent(c.column, c.row, 0);
        EXPECT_EQ(mousemotion(), c.result) << c.column << "," << c.row;
        EXPECT_EQ(mouse.motionx, c.x);
        EXPECT_EQ(mouse.motiony, c.y);
        EXPECT_EQ(mousemotion(), 0) << "counters cleared by the read";
    }
}

TEST_F(mouselib, PressAndReleaseDataFillTheEventFields)
{
    // The last argument is a mask of the buttons held: 1 is button 0 and 2 is button 1. Button 0
    // is pressed and let go at one cell, then button 1 is pressed at another and stays down.
    mousedriverevent(2, 3, 1);
    mousedriverevent(2, 3, 0);
    mousedriverevent(4, 5, 2);
    mousepressed(0);
    EXPECT_EQ(mouse.eventbutton, 0);
    // buttons is the state now, with button 1 held, while the count and position belong to the
    // earlier press of button 0 at cell 2, 3.
    EXPECT_EQ(mouse.buttons, 2);
    EXPECT_EQ(mouse.eventcount, 1);
    EXPECT_EQ(mouse.eventx, 16);
    EXPECT_EQ(mouse.eventy, 24);
    mousereleased(1);
    EXPECT_EQ(mouse.eventbutton, 1);
    EXPECT_EQ(mouse.eventcount, 0);
    // Letting go of button 1 here gives its first release, at 6 * 8 = 48 and 7 * 8 = 56.
    mousedriverevent(6, 7, 0);
    mousereleased(1);
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_EQ(mouse.eventcount, 1);
    EXPECT_EQ(mouse.eventx, 48);
    EXPECT_EQ(mouse.eventy, 56);
}

TEST_F(mouselib, AlternateHandlers)
{
    EXPECT_EQ(mousegetalthandler(0x20), 0u) << "none set: CX comes back 0";
    EXPECT_EQ(mousesetalthandler(FARPTR(0x1234, 0x5678), 0x20), 0);
    EXPECT_EQ(mousegetalthandler(0x20), FARPTR(0x1234, 0x5678));
    EXPECT_EQ(mousegetalthandler(0x40), 0u);
    EXPECT_EQ(mousesetalthandler(FARPTR(1, 1), 0x40), 0);
    EXPECT_EQ(mousesetalthandler(FARPTR(2, 2), 0x80), 0);
    // A return of 1 is a refusal. Masks 0x20, 0x40 and 0x80 fill the slots, and 0x60 counts as a
    // mask of its own although its bits are in use by others.
    EXPECT_EQ(mousesetalthandler(FARPTR(3, 3), 0x60), 1) << "three slots";
    EXPECT_EQ(mousesetalthandler(FARPTR(4, 4), 0x40), 0) << "same mask replaces";
    EXPECT_EQ(mousegetalthandler(0x40), FARPTR(4, 4));
}

TEST_F(mouselib, SettingsReadBack)
{
    mousesetspeed(10, 20, 30);
    EXPECT_EQ(mouse.hspeed, 10);
    EXPECT_EQ(mouse.vspeed, 20);
    EXPECT_EQ(mouse.dblspeed, 30);
    // Setting the speed also fills the record, so the fields are emptied to prove that
    // mousegetspeed reads them from the driver.
    mouse.hspeed = mouse.vspeed = mouse.dblspeed = 0;
    mousegetspeed();
    EXPECT_EQ(mouse.hspeed, 10);
    EXPECT_EQ(mouse.vspeed, 20);
    EXPECT_EQ(mouse.dblspeed, 30);

    mousesetpage(1);
    EXPECT_EQ(mousegetpage(), 1);
    // The values for success differ: 1 here and for the software reset, 0 for disable and enable.
    EXPECT_EQ(mousebigcursor(0x1002, 0x0304, FARPTR(0x2000, 0)), 1);
    EXPECT_EQ(mousedisable(), 0);
    EXPECT_EQ(mouseenable(), 0);
    EXPECT_EQ(mousesoftreset(), 1);
}

/* With nothing behind INT 33h, the program's own waits end at once and the
 * pointer stays where the program put it. */
TEST_F(mouselib, WithoutDriverNothingIsEverSeen)
{
    start(0);
    EXPECT_EQ(mouseinit(), 0);
    EXPECT_EQ(mouse.savedstate, 0u);
    // With no driver attached this report goes nowhere, and the position stays as mousemoveto
    // records it next.
    mousedriverevent(3, 3, 1);
    mousemoveto(116, 24);
    // Set by hand so that the 0 after mousestatus is seen to come from the call and not from the
    // record's starting state.
    mouse.buttons = 1;
    mousestatus();
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_EQ(mouse.x, 116);
    EXPECT_EQ(mouse.y, 24);
    EXPECT_EQ(mousemotion(), 0);
    EXPECT_EQ(mousesoftreset(), 0);
    mousedone();
    // The driver does the counting, so the library calls above leave no trace while it is
    // detached.
    EXPECT_EQ(callsmade(), 0u);
}

} // namespace
