/* Marking under the cursor, read back from the adapter, and the random run
 * order against the generator's own draws. */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/browser.h"
#include "machine/host/pc.h"
#include "tests/support/screen.h"
#include "machine/number.h"
#include "tests/support/support.h"

namespace {

enum : uint8_t {
    restattr = 0x12,
    markedattr = 0x34,
};

/* The first cell of entry i's place: 50 rows to a column of 13 cells. */
uint16_t entrycell(int i)
{
    return cell(i / 50 * 13 + 1, i % 50 + 1);
}

/* The attribute of the first character of entry i's place. */
uint8_t entryattr(int i)
{
    return (uint8_t)(entrycell(i) >> 8);
}

/* The first character shown at entry i's place. */
char entrychar(int i)
{
    return (char)(entrycell(i) & 0xFF);
}

class mark : public ::testing::Test {
protected:
    void SetUp() override
    {
        gridsetup();
    }

    /* n file entries, the given ones directories. */
    void fill(int n, std::vector<int> dirs = {})
    {
        state.count = (int16_t)n;
        for (int i = 0; i < maxentries; i++) {
            snprintf(state.name[i], namesize, "F%d.EXE", i);
            state.mark[i] = 0;
        }
        for (int d : dirs)
            state.mark[d] = -1;
    }

    /* The marks of the table's entries. */
    std::vector<int> marks()
    {
        return std::vector<int>(state.mark, state.mark + state.count);
    }
};

TEST_F(mark, ToggleFlipsTheFileAndStepsOn)
{
    struct {
        const char *what;
        int count, cursor, before;       /* mark of the cursor's entry */
        int after, cursorafter;
        uint8_t attrafter;               /* of the toggled entry */
    } cases[] = {
        {"marks a file", 10, 3, 0, 1, 4, markedattr},
        {"unmarks a file", 10, 3, 1, 0, 4, restattr},
        {"steps into the next column", 60, 49, 0, 1, 50, markedattr},
        {"a directory stays as it is", 10, 3, -1, -1, 3, markedattr},
        {"marks the last entry, cursor stays", 10, 9, 0, 1, 9, markedattr},
        {"unmarks the last entry, drawn at rest", 10, 9, 1, 0, 9, restattr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fill(c.count);
        state.mark[c.cursor] = (int16_t)c.before;
        setcursor(c.cursor);
        drawgrid();

        togglemark();

        EXPECT_EQ(state.mark[c.cursor], c.after);
        EXPECT_EQ(cursorentry(), c.cursorafter);
        EXPECT_EQ(entryattr(c.cursor), c.attrafter);
        if (c.cursorafter != c.cursor)
            EXPECT_EQ(entryattr(c.cursorafter), markedattr);
        for (int i = 0; i < c.count; i++)
            if (i != c.cursor)
                EXPECT_EQ(state.mark[i], 0) << i;
    }
}

TEST_F(mark, ToggleOnAnEmptyTableDoesNothing)
{
    fill(5);
    drawgrid();
    state.count = 0;
    drawgrid();
    setcursor(0);

    togglemark();

    EXPECT_EQ(state.mark[0], 0);
    EXPECT_EQ(cursorentry(), 0);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(entrychar(i), ' ') << i;
}

TEST_F(mark, NothingMarkedGivesMinusOneAndDrawsNothing)
{
    fill(6, {0, 2});
    state.mark[6] = 1;             /* left from a longer table: not an entry */
    randomseed(77);
    std::vector<int> before = marks();

    EXPECT_EQ(picknext(), -1);

    EXPECT_EQ(marks(), before);
    int16_t next = randomnext();
    randomseed(77);
    EXPECT_EQ(next, randomnext()) << "no draw was made";
}

TEST_F(mark, HandsOutEveryMarkedEntryOnceThenMinusOne)
{
    const std::vector<int> marked = {0, 3, 7, 11};     /* 11 is the last entry */
    std::set<std::vector<int>> orders;
    for (uint16_t seed = 1; seed <= 30; seed++) {
        SCOPED_TRACE(seed);
        fill(12, {1, 2});
        for (int m : marked)
            state.mark[m] = 1;
        randomseed(seed);

        std::vector<int> order;
        for (int k = 0; k < (int)marked.size(); k++) {
            int i = picknext();
            ASSERT_GE(i, 0);
            EXPECT_EQ(state.mark[i], 0);
            order.push_back(i);
        }
        EXPECT_EQ(picknext(), -1);
        EXPECT_EQ(std::set<int>(order.begin(), order.end()),
                  std::set<int>(marked.begin(), marked.end()));
        EXPECT_EQ(state.mark[1], -1);
        EXPECT_EQ(state.mark[2], -1);
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 5u) << "the order follows the seed";
}

TEST_F(mark, OneMarkedEntryIsAlwaysTheOneReturned)
{
    for (int at : {0, 4, 9}) {
        for (uint16_t seed : {1, 2, 1000, 65535}) {
            fill(10, {5});
            state.mark[at] = 1;
            randomseed(seed);
            EXPECT_EQ(picknext(), at) << "seed " << seed;
            EXPECT_EQ(state.mark[at], 0);
        }
    }
}

/* With marks on 2 and 5 of 8 entries the walk visits 5, 2, 5, 2 ... and
 * draws once at each visit; the first draw of 327 or less ends it. A mark
 * past the end of the table is never visited. */
TEST_F(mark, EachVisitDrawsOnceAndTakesTheLowestHundredth)
{
    for (uint16_t seed = 1; seed <= 60; seed++) {
        SCOPED_TRACE(seed);
        randomseed(seed);
        int draws = 0;
        int r;
        do {
            r = randomnext();
            draws++;
        } while (r > 327);
        int16_t following = randomnext();

        fill(8);
        state.mark[2] = state.mark[5] = 1;
        state.mark[8] = 1;         /* past the table's end */
        randomseed(seed);
        EXPECT_EQ(picknext(), draws % 2 ? 5 : 2);
        EXPECT_EQ(randomnext(), following);
    }
}

} // namespace
