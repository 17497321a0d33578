/* Decimal conversion and the generator: the values DOS's C library gives. */
#include <gtest/gtest.h>

#include "machine/number.h"

TEST(number, DecimalAsTheCLibraryReadsIt)
{
    struct {
        const char *text;
        int16_t want;
    } cases[] = {
        {"15", 15}, {"  7\n", 7}, {"\t-3", -3}, {"+12x", 12}, {"x12", 0},
        {"", 0}, {"-", 0}, {"65535", -1}, {"70000", 4464}, {"1 2", 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(decimal(c.text), c.want) << c.text;
}

/* Runs before anything seeds the generator in this process. */
TEST(number, FirstDrawWithoutSeeding)
{
    EXPECT_EQ(randomnext(), 346);
}

TEST(number, GeneratorSequence)
{
    randomseed(1);
    EXPECT_EQ(randomnext(), 346) << "state 1 is also the unseeded state";
    EXPECT_EQ(randomnext(), 130);
    EXPECT_EQ(randomnext(), 10982);
    uint32_t state = 12345;
    randomseed(12345);
    for (int i = 0; i < 1000; i++) {
        state = state * 22695477u + 1u;
        int16_t r = randomnext();
        ASSERT_EQ(r, (int16_t)((state >> 16) & 0x7FFF));
        ASSERT_GE(r, 0);
    }
}
