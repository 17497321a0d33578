/* Text streams over the host's DOS handles: the bytes DOS text mode writes
 * and what it reads back, on real files in a scratch drive. */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "machine/seam.h"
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

/* "r+t" writes over a file from its start and empties nothing; the
 * truncate then ends it after the new text. A missing file is not made. */
TEST_F(textfiles, WritingOverKeepsTheRestUntilCut)
{
    dir.write("OVER.TXT", "0123456789");
    textfile *f = textopen("OVER.TXT", "r+t");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(textputs("a\n", f), 0);
    EXPECT_EQ(textflush(f), 0);
    EXPECT_EQ(dir.read("OVER.TXT"), "a\r\n3456789");
    EXPECT_EQ(dostruncate(f->handle, 5), 0);
    EXPECT_EQ(textputs("b", f), 0);
    EXPECT_EQ(textclose(f), 0);
    EXPECT_EQ(dir.read("OVER.TXT"), "a\r\n34b") << "the next write at the cut";
    EXPECT_EQ(textopen("NONE.TXT", "r+t"), nullptr);
    EXPECT_EQ(dir.read("NONE.TXT"), "");
    EXPECT_EQ(dostruncate(19, 0), -1) << "a handle not open";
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

/* Two programs appending to one file: each write lands at the end as the
 * file is then, so neither writes over the other's lines. */
TEST_F(textfiles, TwoAppendingStreamsKeepEveryLine)
{
    textfile *a = textopen("TEMP.BAT", "a+t");
    textfile *b = textopen("TEMP.BAT", "a+t");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (auto [f, line] : {std::pair{a, "first\n"}, {b, "second\n"}, {a, "third\n"}}) {
        EXPECT_EQ(textputs(line, f), 0);
        EXPECT_EQ(textflush(f), 0);
    }
    EXPECT_EQ(textclose(a), 0);
    EXPECT_EQ(textclose(b), 0);
    EXPECT_EQ(dir.read("TEMP.BAT"), "first\r\nsecond\r\nthird\r\n");
}

/* The open flags of the host descriptor behind the one open file of that
 * host path; -1 when there is none. */
long hostflags(const std::string &path)
{
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) != path)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
        std::string key;
        while (info >> key)
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                return std::stol(octal, nullptr, 8);
            }
    }
    return -1;
}

/* On the host that end is found by the system in the same step as the
 * write, which a seek and a write in turn cannot promise against another
 * process. */
TEST_F(textfiles, AnAppendingStreamWritesThroughAnAppendingDescriptor)
{
    textfile *f = textopen("TEMP.BAT", "a+t");
    ASSERT_NE(f, nullptr);
    long flags = hostflags(std::filesystem::canonical(dir.host("TEMP.BAT")));
    textclose(f);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & O_APPEND, 0);
}

/* A write the device refuses is reported by that write's call and by every
 * later one, and by the close, so a lost line is never passed over. */
TEST_F(textfiles, ALostWriteIsReportedUntilTheClose)
{
    std::filesystem::create_symlink("/dev/full", dir.host("FULL.BAT"));
    textfile *f = textopen("FULL.BAT", "a+t");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(textputs("line\n", f), 0) << "still in the buffer";
    EXPECT_EQ(textflush(f), -1);
    EXPECT_EQ(textputs("more\n", f), -1);
    EXPECT_EQ(textclose(f), -1);
    f = textopen("FULL.BAT", "wt");
    ASSERT_NE(f, nullptr);
    std::string big(2 * textbufsize, 'x');
    EXPECT_EQ(textputs(big.c_str(), f), -1) << "a full buffer written out";
    EXPECT_EQ(textclose(f), -1);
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
