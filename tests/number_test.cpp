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
    randomseed(12345);
    for (int16_t want : {15301, 24996, 10921, 23577})
        EXPECT_EQ(randomnext(), want);
}
