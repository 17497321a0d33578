/* The host's INT 33h driver asked through the interrupt line as a program
 * asks it, and fed pointer reports as the terminal feeds them. */
#include <gtest/gtest.h>

#include <cstring>

#include "machine/host/pc.h"

namespace {

const mousedriver_setup normaldriver = mousedriversetup;

enum { left = 1, right = 2, middle = 4 };

/* One driver function through INT 33h; es is the segment for ES:DX. */
regs int33(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0)
{
    regs r = {ax, bx, cx, dx, 0x5151, 0xD1D1, 0, 0};
    sregs s = {es, 0};
    int86x(0x33, &r, &s);
    return r;
}

struct xy {
    int x, y;
    bool operator==(const xy &) const = default;
};

xy position()
{
    regs r = int33(0x03);
    return {(int16_t)r.cx, (int16_t)r.dx};
}

int buttonsdown()
{
    return int33(0x03).bx;
}

/* A loaded driver, the grid shown (reports on), setup as a normal driver's. */
struct mousedrv : testing::Test {
    void SetUp() override
    {
        mousedriversetup = normaldriver;
        mousedriverattach(0);
        mousedriverattach(1);
        mousedriverreporting(1);
    }
};

TEST_F(mousedrv, PressesAndReleasesAreCountedPerButton)
{
    mousedriverevent(1, 1, left);
    mousedriverevent(1, 1, left | right);
    mousedriverevent(2, 1, right);           /* left up at 16,8 */
    mousedriverevent(3, 2, right | middle);
    mousedriverevent(3, 2, 0);
    mousedriverevent(5, 5, left);
    EXPECT_EQ(mousedriverbuttons(), left);

    struct { uint16_t function, button, count; xy at; } cases[] = {
        {0x05, 0, 2, {40, 40}},              /* last left press at 5,5 */
        {0x05, 1, 1, {8, 8}},
        {0x05, 2, 1, {24, 16}},
        {0x06, 0, 1, {16, 8}},
        {0x06, 1, 1, {24, 16}},
        {0x06, 2, 1, {24, 16}},
    };
    for (auto c : cases) {
        regs r = int33(c.function, c.button);
        EXPECT_EQ(r.ax, left) << c.function << " " << c.button << ": buttons down now";
        EXPECT_EQ(r.bx, c.count) << c.function << " " << c.button;
        EXPECT_EQ((xy{r.cx, r.dx}), c.at) << c.function << " " << c.button;
        EXPECT_EQ(int33(c.function, c.button).bx, 0) << "asking empties the count";
    }
    EXPECT_EQ(int33(0x05, 7).bx, 0) << "no such button";
}

/* Only bits 0..2 are buttons: a wheel bit or a modifier never presses one. */
TEST_F(mousedrv, OnlyThreeBitsAreButtons)
{
    struct { int reported, held; } cases[] = {
        {0x40, 0}, {0x08, 0}, {0x10 | left, left}, {0xF8 | middle, middle}, {0x47, 7},
    };
    for (auto c : cases) {
        mousedriverevent(0, 0, 0);
        for (uint16_t b = 0; b < 3; b++)
            int33(0x05, b);
        mousedriverevent(0, 0, c.reported);
        EXPECT_EQ(buttonsdown(), c.held) << c.reported;
        EXPECT_EQ(mousedriverbuttons(), c.held);
        for (uint16_t b = 0; b < 3; b++)
            EXPECT_EQ(int33(0x05, b).bx, c.held >> b & 1) << c.reported << " button " << b;
    }
}

/* When the grid goes away the terminal stops reporting: a button held then
 * would never come up, and a wait for released buttons would never end. */
TEST_F(mousedrv, ReportingOffReleasesTheButtons)
{
    mousedriverevent(4, 4, left | right);
    mousedriverreporting(0);
    EXPECT_EQ(buttonsdown(), 0);
    EXPECT_EQ(mousedriverbuttons(), 0);
    EXPECT_EQ(int33(0x06, 0).bx, 1) << "the release is counted";
    mousedriverevent(9, 9, left);            /* nothing comes while off */
    EXPECT_EQ(buttonsdown(), 0);
    EXPECT_EQ((position()), (xy{32, 32}));
    mousedriverreporting(1);
    mousedriverevent(9, 9, left);
    EXPECT_EQ(buttonsdown(), left);
    EXPECT_EQ(int33(0x05, 0).bx, 2);
}

TEST_F(mousedrv, AbsentDriverLeavesEveryRegister)
{
    mousedriverevent(3, 3, left);
    mousedriverattach(0);
    EXPECT_EQ(mousedriverbuttons(), 0);
    for (uint16_t f = 0; f < 0x40; f++) {
        regs r = int33(f, 0x1111, 0x2222, 0x3333, 0x4444);
        EXPECT_EQ(r.ax, f);
        EXPECT_EQ(r.bx, 0x1111) << f;
        EXPECT_EQ(r.cx, 0x2222) << f;
        EXPECT_EQ(r.dx, 0x3333) << f;
        EXPECT_EQ(r.si, 0x5151) << f;
        EXPECT_EQ(r.di, 0xD1D1) << f;
    }
    mousedriverattach(1);                    /* loaded afresh */
    EXPECT_EQ((position()), (xy{320, 200}));
    EXPECT_EQ(buttonsdown(), 0);
}

TEST_F(mousedrv, PresenceAnswers)
{
    regs r = int33(0x21);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, normaldriver.resetbx);
    mousedriversetup.implements21 = 0;
    int33(0x04, 0, 8, 8);
    r = int33(0x21, 0x1111);
    EXPECT_EQ(r.ax, 0x21);
    EXPECT_EQ(r.bx, 0x1111);
    EXPECT_EQ((position()), (xy{8, 8})) << "nothing was reset";
    mousedriversetup.resetax = 0;
    mousedriversetup.resetbx = 0xFFFF;
    r = int33(0x00);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 0xFFFF);
}

/* A reset puts the pointer in the middle and the ranges back to the whole
 * 80 x 50 screen, and forgets the counts; buttons held stay held. Only the
 * full reset sets the display page back. */
TEST_F(mousedrv, ResetRestoresDefaults)
{
    struct { uint16_t function, page; } cases[] = {{0x00, 0}, {0x21, 2}};
    for (auto [function, page] : cases) {
        int33(0x1D, 2);
        int33(0x07, 0, 100, 200);
        int33(0x08, 0, 100, 200);
        mousedriverevent(20, 20, right);
        mousedriverevent(21, 20, right);
        int33(function);
        EXPECT_EQ((position()), (xy{320, 200})) << function;
        EXPECT_EQ(int33(0x05, 1).bx, 0) << function;
        regs m = int33(0x0B);
        EXPECT_EQ((xy{m.cx, m.dx}), (xy{0, 0})) << function;
        EXPECT_EQ(buttonsdown(), right) << function;
        EXPECT_EQ(int33(0x1E).bx, page) << function;
        int33(0x04, 0, 1000, 1000);
        EXPECT_EQ((position()), (xy{632, 392})) << function;
        int33(0x04, 0, (uint16_t)-5, (uint16_t)-5);
        EXPECT_EQ((position()), (xy{0, 0})) << function;
        mousedriverevent(21, 20, 0);
    }
}

TEST_F(mousedrv, PlacesAreWholeCellsInsideTheRanges)
{
    struct { int16_t xmin, xmax, ymin, ymax, x, y; xy at; } cases[] = {
        {0, 639, 0, 399, 116, 21, {112, 16}},
        {0, 639, 0, 399, 639, 399, {632, 392}},
        {0, 639, 0, 392, 0, 395, {0, 392}},
        {100, 300, 50, 60, 0, 0, {96, 48}},      /* the cell holding the minimum */
        {100, 300, 50, 60, 500, 500, {296, 56}},
        {300, 100, 60, 50, 500, 0, {296, 48}},   /* limits given the wrong way round */
    };
    for (auto c : cases) {
        int33(0x07, 0, (uint16_t)c.xmin, (uint16_t)c.xmax);
        int33(0x08, 0, (uint16_t)c.ymin, (uint16_t)c.ymax);
        int33(0x04, 0, (uint16_t)c.x, (uint16_t)c.y);
        EXPECT_EQ((position()), c.at) << c.x << "," << c.y << " in " << c.xmin << ".." << c.xmax;
    }
    int33(0x07, 0, 0, 639);
    int33(0x08, 0, 0, 399);
    int33(0x04, 0, 400, 300);
    int33(0x08, 0, 0, 100);
    EXPECT_EQ((position()), (xy{400, 96})) << "a new range takes the pointer in";
}

/* The pointer follows the terminal's pointer when it moves to another
 * cell; a release or a still report from the same cell leaves a place the
 * program gave it, a press there takes the pointer to the pressed cell.
 * Motion counts ratio mickeys per cell. */
TEST_F(mousedrv, ReportsMoveThePointerAndCountMickeys)
{
    mousedriverevent(10, 10, 0);
    EXPECT_EQ((position()), (xy{80, 80}));
    int33(0x0B);
    int33(0x04, 0, 400, 16);
    mousedriverevent(10, 10, 0);
    EXPECT_EQ((position()), (xy{400, 16})) << "a still report leaves the program's place";
    mousedriverevent(10, 10, left);
    EXPECT_EQ((position()), (xy{80, 80})) << "a press is where the user pressed";
    regs r = int33(0x05, 0);
    EXPECT_EQ((xy{r.cx, r.dx}), (xy{80, 80}));
    int33(0x04, 0, 400, 16);
    mousedriverevent(10, 10, 0);
    EXPECT_EQ((position()), (xy{400, 16})) << "a release leaves the program's place";
    mousedriverevent(10, 10, left);
    mousedriverevent(13, 8, left);
    EXPECT_EQ((position()), (xy{104, 64}));
    r = int33(0x0B);
    EXPECT_EQ((int16_t)r.cx, 24);
    EXPECT_EQ((int16_t)r.dx, -32);
    int33(0x0F, 0, 1, 2);
    mousedriverevent(11, 9, left);
    r = int33(0x0B);
    EXPECT_EQ((int16_t)r.cx, -2);
    EXPECT_EQ((int16_t)r.dx, 2);
}

/* A place the program gives the pointer is told to the terminal's wait
 * until it is forgotten, whatever status reads came between. */
TEST_F(mousedrv, APlaceGivenIsToldUntilForgotten)
{
    EXPECT_FALSE(mousedriverplaced(0));
    int33(0x04, 0, 100, 100);
    int33(0x03);
    EXPECT_TRUE(mousedriverplaced(0));
    EXPECT_TRUE(mousedriverplaced(1));
    EXPECT_FALSE(mousedriverplaced(0));
    mousedriverevent(3, 3, left);
    EXPECT_FALSE(mousedriverplaced(0)) << "only the program's own moves";
}

/* Save and restore carry the whole driver record through ES:DX; the
 * buttons held are the mouse's, not the record's. */
TEST_F(mousedrv, SaveAndRestoreThroughAFarBuffer)
{
    uint16_t size = int33(0x15).bx;
    ASSERT_GT(size, 0);
    farptr buffer = farmalloc(size);
    ASSERT_NE(buffer, 0u);
    int33(0x08, 0, 0, 100);
    int33(0x04, 0, 200, 80);
    int33(0x0C, 0, 0x1F, 0x0010, 0x2345);
    int33(0x16, size, 0, FAROFF(buffer), FARSEG(buffer));
    int33(0x00);
    mousedriverevent(1, 1, left);
    int33(0x17, size, 0, FAROFF(buffer), FARSEG(buffer));
    EXPECT_EQ((position()), (xy{200, 80}));
    EXPECT_EQ(buttonsdown(), left);
    int33(0x04, 0, 0, 399);
    EXPECT_EQ(position().y, 96);
    regs r = int33(0x14, 0, 0, 0, 0);
    EXPECT_EQ(r.cx, 0x1F) << "the event handler came back too";
    EXPECT_EQ(r.dx, 0x0010);
    farfree(buffer);
}

/* A driver told its state is smaller than it is neither writes past the
 * buffer nor reads a record from it. */
TEST_F(mousedrv, TooSmallBufferIsLeftAlone)
{
    farptr buffer = farmalloc(4);
    ASSERT_NE(buffer, 0u);
    std::memset(pcaddress(buffer, 4), 0x7F, 4);
    int33(0x04, 0, 200, 80);
    int33(0x16, 4, 0, FAROFF(buffer), FARSEG(buffer));
    const uint8_t *bytes = (const uint8_t *)pcaddress(buffer, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(bytes[i], 0x7F);
    int33(0x17, 4, 0, FAROFF(buffer), FARSEG(buffer));
    EXPECT_EQ((position()), (xy{200, 80}));
    farfree(buffer);
}

TEST_F(mousedrv, SwapHandsBackTheOldHandler)
{
    int33(0x0C, 0, 0x03, 0x1111, 0x2222);
    regs r = {0x14, 0, 0x0C, 0x3333, 0, 0, 0, 0};
    sregs s = {0x4444, 0};
    int86x(0x33, &r, &s);
    EXPECT_EQ(r.cx, 0x03);
    EXPECT_EQ(r.dx, 0x1111);
    EXPECT_EQ(s.es, 0x2222);
    r = {0x14, 0, 0, 0, 0, 0, 0, 0};
    int86x(0x33, &r, &s);
    EXPECT_EQ(r.cx, 0x0C);
    EXPECT_EQ(r.dx, 0x3333);
    EXPECT_EQ(s.es, 0x4444);
}

/* A disabled driver says so by leaving AX, stops moving the pointer and
 * counting, yet still follows the buttons so no wait can hang on it. */
TEST_F(mousedrv, DisabledDriverStandsStill)
{
    mousedriverevent(1, 1, 0);
    EXPECT_EQ(int33(0x1F).ax, 0x1F);
    mousedriverevent(5, 5, left);
    EXPECT_EQ((position()), (xy{8, 8}));
    EXPECT_EQ(buttonsdown(), left);
    EXPECT_EQ(int33(0x05, 0).bx, 0);
    mousedriverevent(5, 5, 0);
    EXPECT_EQ(buttonsdown(), 0);
    EXPECT_EQ(int33(0x20).ax, 0x20);
    mousedriverevent(6, 6, 0);
    EXPECT_EQ((position()), (xy{48, 48}));
}

/* Up to three alternate handlers, each found again by its exact mask. */
TEST_F(mousedrv, AlternateHandlersByMask)
{
    regs r = int33(0x19, 0x1111, 0x20, 0x2222);
    EXPECT_EQ(r.cx, 0) << "none stored";
    EXPECT_EQ(int33(0x18, 0, 0x21, 0x0100, 0x3000).ax, 0x18);
    EXPECT_EQ(int33(0x18, 0, 0x41, 0x0200, 0x3000).ax, 0x18);
    r = int33(0x19, 0, 0x41);
    EXPECT_EQ(r.cx, 0x41);
    EXPECT_EQ(r.bx, 0x3000);
    EXPECT_EQ(r.dx, 0x0200);
    EXPECT_EQ(int33(0x19, 0, 0x20).cx, 0) << "exact mask only";
    EXPECT_EQ(int33(0x18, 0, 0x81, 0x0300, 0x3000).ax, 0x18);
    EXPECT_EQ(int33(0x18, 0, 0x61, 0x0400, 0x3000).ax, 0xFFFF) << "no fourth";
    int33(0x00);
    EXPECT_EQ(int33(0x19, 0, 0x81).dx, 0x0300) << "kept over a reset";
}

TEST_F(mousedrv, SettingsReadBack)
{
    regs r = int33(0x1B);
    EXPECT_EQ((xy{r.bx, r.cx}), (xy{50, 50}));
    int33(0x1A, 10, 20, 30);
    r = int33(0x1B);
    EXPECT_EQ(r.bx, 10);
    EXPECT_EQ(r.cx, 20);
    EXPECT_EQ(r.dx, 30);
    int33(0x1D, 3);
    EXPECT_EQ(int33(0x1E).bx, 3);
    EXPECT_EQ(int33(0x12, 0x1002, 0x0304, 0, 0x2000).ax, 0xFFFF);
    EXPECT_EQ(int33(0x15).bx, normaldriver.statesize);
    mousedriversetup.statesize = 0;
    EXPECT_EQ(int33(0x15).bx, 0);
}

} // namespace

/* Reports come in batches: a click that went up before the program looked
 * shows as held for one status read, and a report not yet read is known. */
TEST_F(mousedrv, ClickBetweenTwoReadsIsSeenOnce)
{
    EXPECT_EQ(buttonsdown(), 0);
    EXPECT_FALSE(mousedriverunread());
    mousedriverevent(4, 4, left);
    mousedriverevent(4, 4, 0);
    EXPECT_TRUE(mousedriverunread());
    EXPECT_EQ(buttonsdown(), left);
    EXPECT_FALSE(mousedriverunread());
    EXPECT_EQ(buttonsdown(), 0);
    mousedriverevent(4, 4, right);
    mousedriverreporting(0);                 /* the grid left: nothing stays held */
    EXPECT_EQ(buttonsdown(), 0);
}
