/* Text streams over the host's DOS handles: the bytes DOS text mode writes
 * and what it reads back, on real files in a scratch drive. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/textfile.h"
#include "tests/support/support.h"

namespace {

struct textfiles : testing::Test {
    scratchdir dir;
    void SetUp() override { mapdrives("c=" + dir.path, dir.path); }

    /* Every line textgets gives with room for n bytes. */
    std::vector<std::string> lines(const std::string &content, int n)
    {
        dir.write("IN.TXT", content);
        textfile *f = textopen("IN.TXT", "rt");
        EXPECT_NE(f, nullptr);
        std::vector<std::string> out;
        char buf[200];
        while (textgets(buf, n, f))
            out.push_back(buf);
        textclose(f);
        return out;
    }
};

TEST_F(textfiles, ReadingDropsCarriageReturnsAndStopsAtCtrlZ)
{
    struct {
        const char *content;
        int n;
        std::vector<std::string> want;
    } cases[] = {
        {"one\r\ntwo\r\n", 80, {"one\n", "two\n"}},
        {"lf\nonly\n", 80, {"lf\n", "only\n"}},
        {"a\rb\r\r\n", 80, {"ab\n"}},
        {"last line\r\nno newline", 80, {"last line\n", "no newline"}},
        {"before\r\n\x1a" "after\r\n", 80, {"before\n"}},
        {"cut\x1amid", 80, {"cut"}},
        {"abcdefgh\n", 5, {"abcd", "efgh", "\n"}},
        {"", 80, {}},
        {"\x1a", 80, {}},
    };
    for (auto &c : cases)
        EXPECT_EQ(lines(c.content, c.n), c.want) << c.content;
}

TEST_F(textfiles, NothingLeftLeavesTheBufferAlone)
{
    dir.write("IN.TXT", "x");
    textfile *f = textopen("IN.TXT", "rt");
    char buf[8] = "keep";
    ASSERT_NE(textgets(buf, 8, f), nullptr);
    strcpy(buf, "keep");
    EXPECT_EQ(textgets(buf, 8, f), nullptr);
    EXPECT_STREQ(buf, "keep");
    textclose(f);
}

TEST_F(textfiles, WritingTurnsNewlinesIntoCrLf)
{
    textfile *f = textopen("OUT.TXT", "wt");
    ASSERT_NE(f, nullptr);
    std::string big(3 * textbufsize, 'x');
    EXPECT_EQ(textputs("one\ntwo\n", f), 0);
    EXPECT_EQ(textputs(big.c_str(), f), 0);
    EXPECT_EQ(textputs("\n", f), 0);
    EXPECT_EQ(textclose(f), 0);
    EXPECT_EQ(dir.read("OUT.TXT"), "one\r\ntwo\r\n" + big + "\r\n");
    f = textopen("OUT.TXT", "wt");                /* "wt" empties the file */
    textclose(f);
    EXPECT_EQ(dir.read("OUT.TXT"), "");
}

TEST_F(textfiles, AppendingCreatesOrAddsAfterEverything)
{
    textfile *f = textopen("TEMP.BAT", "a+t");
    ASSERT_NE(f, nullptr);
    textclose(f);
    EXPECT_EQ(dir.read("TEMP.BAT"), "");
    dir.write("TEMP.BAT", std::string("old\r\n\x1a", 6));
    f = textopen("TEMP.BAT", "a+t");
    textputs("new\n", f);
    textclose(f);
    EXPECT_EQ(dir.read("TEMP.BAT"), std::string("old\r\n\x1anew\r\n", 11));
}

TEST_F(textfiles, FailuresGiveNull)
{
    EXPECT_EQ(textopen("MISSING.TXT", "rt"), nullptr);
    EXPECT_EQ(textopen("NODIR\\X.TXT", "wt"), nullptr);
    EXPECT_EQ(textopen("X.TXT", "rb"), nullptr);
    std::vector<textfile *> open;
    dir.write("IN.TXT", "x");
    for (int i = 0; i < textstreams; i++)
        open.push_back(textopen("IN.TXT", "rt"));
    for (textfile *f : open)
        EXPECT_NE(f, nullptr);
    EXPECT_EQ(textopen("IN.TXT", "rt"), nullptr) << "every stream is taken";
    for (textfile *f : open)
        textclose(f);
    textfile *again = textopen("IN.TXT", "rt");
    EXPECT_NE(again, nullptr) << "closing frees them";
    textclose(again);
}

void writeandend()
{
    textfile *f = textopen("END.TXT", "wt");
    textputs("flushed by the end\n", f);
    endprogram(7);
}

TEST_F(textfiles, EndingTheProgramFlushesOpenStreams)
{
    EXPECT_EQ(exitstatusof(writeandend), 7);
    EXPECT_EQ(dir.read("END.TXT"), "flushed by the end\r\n");
}

} // namespace
