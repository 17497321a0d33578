/* The configuration reader over real files in scratch directories, case by
 * case: what each kind of file leaves in the state, and a missing file. */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/browser.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "tests/support/screen.h"
#include "tests/support/support.h"

namespace {

const std::string title = "Launcher of the week\n";

/* The six colour lines and the title line of most cases. */
std::string head(const std::string &colours = "1\n7\n4\n15\n1\n14\n")
{
    return colours + title;
}

/* A run of one character, for lines of a given length. */
std::string repeat(char c, int n)
{
    return std::string(n, c);
}

/* n sections, each a template "run K %" and the pattern *.EK (K its number). */
std::string sections(int n)
{
    std::string s;
    for (int k = 1; k <= n; k++)
        s += "run " + std::to_string(k) + " %\n*.E" + std::to_string(k) + "\n";
    return s;
}

/* n pattern lines *.P0 .. */
std::string patternlines(int n)
{
    std::string s;
    for (int k = 0; k < n; k++)
        s += "*.P" + std::to_string(k) + "\n";
    return s;
}

typedef std::vector<std::pair<std::string, int>> patternlist;

struct configcase {
    const char *what;
    std::string file;
    std::vector<int> colors;
    patternlist patterns;                    /* after the built-in *.-O- */
    std::map<int, std::string> templates;    /* every other section stays empty */
    bool nofile = false;                     /* no file at all: the program ends */
};

std::vector<configcase> configcases()
{
    const std::vector<int> example = {1, 7, 4, 15, 1, 14};
    std::vector<configcase> cases = {
        {"the example file", head() + "%\n*.EXE\n*.COM\n*.BAT\ntype %\n*.TXT\n-\n", example,
         {{"*.EXE", 1}, {"*.COM", 1}, {"*.BAT", 1}, {"*.TXT", 2}},
         {{1, "%\n"}, {2, "type %\n"}}},
        {"DOS line ends", "1\r\n7\r\n4\r\n15\r\n1\r\n14\r\nTitle\r\n%\r\n*.EXE\r\n-\r\n", example,
         {{"*.EXE", 1}}, {{1, "%\n"}}},
        {"a 1Ah ends the file", head() + "%\n*.EXE\n\x1a*.COM\n-\n", example,
         {{"*.EXE", 1}}, {{1, "%\n"}}},
        {"one section without patterns", head() + "%\n-\n", example, {}, {{1, "%\n"}}},
        {"the same pattern in sections 1 and 3",
         head() + "a %\n*.EXE\nb %\n*.COM\nc %\n*.EXE\n-\n", example,
         {{"*.EXE", 1}, {"*.COM", 2}, {"*.EXE", 3}},
         {{1, "a %\n"}, {2, "b %\n"}, {3, "c %\n"}}},
        {"a lower-case pattern is kept as written", head() + "%\n*.exe\n-\n", example,
         {{"*.exe", 1}}, {{1, "%\n"}}},
        {"line 8 is a template even when it begins with -",
         head() + "-\n*.EXE\n-\n", example, {{"*.EXE", 1}}, {{1, "-\n"}}},
        {"a template without %", head() + "nothing here\n*.TXT\n-\n", example,
         {{"*.TXT", 1}}, {{1, "nothing here\n"}}},
        {"numbers as C reads them",
         "  12\n-3\n+5x\nblue\n70000\n\n" + title + "%\n-\n", {12, -3, 5, 0, 4464, 0}, {},
         {{1, "%\n"}}},
        {"a template of 78 characters is stored whole",
         head() + "%" + repeat('t', 77) + "\n*.EXE\n-\n", example, {{"*.EXE", 1}},
         {{1, "%" + repeat('t', 77) + "\n"}}},
        {"a template of 79 characters leaves its newline to section 2",
         head() + "%" + repeat('t', 78) + "\n*.EXE\n-\n", example, {{"*.EXE", 2}},
         {{1, "%" + repeat('t', 78)}, {2, "\n"}}},
        {"a title line of 149 characters is skipped whole",
         "1\n7\n4\n15\n1\n14\n" + repeat('x', 148) + "\n%\n*.EXE\n-\n", example,
         {{"*.EXE", 1}}, {{1, "%\n"}}},
        {"a colour line longer than 79 characters goes on as the next line",
         "1" + repeat(' ', 78) + "9\n7\n4\n15\n1\n14\n" + title + "%\n-\n", {1, 9, 7, 4, 15, 1},
         {}, {{1, title}, {2, "%\n"}}},
        {"a pattern line over 9 characters is cut to 9",
         head() + "%\n*.DOCUMENTS\n*.TXT\n-\n", example, {{"*.DOCUMEN", 1}, {"*.TXT", 1}},
         {{1, "%\n"}}},
        {"a pattern of exactly 9 characters", head() + "%\n*.ABCDEFG\n-\n", example,
         {{"*.ABCDEFG", 1}}, {{1, "%\n"}}},
        {"end of file inside the colours", "1\n2\n3\n", {1, 2, 3, 15, 1, 15}, {}, {}},
        {"end of file after the title", head(), example, {}, {}},
        {"end of file after the first template, no newline", head() + "%", example, {},
         {{1, "%"}}},
        {"end of file before the end line", head() + "%\n*.EXE\ntype %\n*.TXT", example,
         {{"*.EXE", 1}, {"*.TXT", 2}}, {{1, "%\n"}, {2, "type %\n"}}},
        {"an empty file", "", {0, 2, 4, 15, 1, 15}, {}, {}},
        {"no file: the message and status 1", "", {}, {}, {}, true},
    };

    configcase twenty = {"twenty sections and one more",
                         head() + sections(21) + "-\n", example, {}, {}};
    for (int k = 1; k <= 20; k++) {
        twenty.patterns.push_back({"*.E" + std::to_string(k), k});
        twenty.templates[k] = "run " + std::to_string(k) + " %\n";
    }
    cases.push_back(twenty);

    configcase full = {"a full pattern table reads no further",
                       head() + "%\n" + patternlines(120) + "more %\n*.TXT\n-\n", example, {},
                       {{1, "%\n"}}};
    for (int k = 0; k < 99; k++)
        full.patterns.push_back({"*.P" + std::to_string(k), 1});
    cases.push_back(full);
    return cases;
}

/* The attribute a clear paints with: what the console's colours are now. */
uint8_t clearattribute()
{
    conclear();
    return (uint8_t)(cell(1, 1) >> 8);
}

/* Without the file the program ends, so the reader runs in a child. */
void expectmissing()
{
    std::string out;
    EXPECT_EQ(exitstatusof([] { loadconfig(); }, &out), 1);
    EXPECT_EQ(out, "\nERROR: Can't find KORVANE.INI\n");
}

/* The child's output holds the message alone, also when output of the
 * test itself still waited in the buffer when the child was made (as it
 * does when the test's output goes to a file). */
TEST(config, TheMissingFileMessageStandsAlone)
{
    scratchdir dir;
    resetstate();
    mapdrives("c=" + dir.path, dir.path);
    printf("output not yet flushed ");
    expectmissing();
    printf("\n");
}

TEST(config, ReadsEachKindOfFile)
{
    for (const configcase &c : configcases()) {
        SCOPED_TRACE(c.what);
        scratchdir dir;
        if (!c.nofile)
            dir.write("korvane.ini", c.file);
        resetstate();
        mapdrives("c=" + dir.path, dir.path);
        if (c.nofile) {
            expectmissing();
            continue;
        }
        adapterpoweron();
        concolor(7);
        conbackground(0);

        loadconfig();

        for (int i = 0; i < 6; i++)
            EXPECT_EQ(state.colors[i], c.colors[i]) << "colour " << i;
        ASSERT_EQ(state.patterncount, (int)c.patterns.size() + 1);
        EXPECT_STREQ(state.pattern[0], "*.-O-");
        for (size_t k = 0; k < c.patterns.size(); k++) {
            EXPECT_EQ(state.pattern[k + 1], c.patterns[k].first) << "pattern " << k + 1;
            EXPECT_EQ(state.patternsection[k + 1], c.patterns[k].second) << "pattern " << k + 1;
        }
        for (int n = 1; n <= maxsections; n++) {
            auto t = c.templates.find(n);
            EXPECT_EQ(state.templates[n], t == c.templates.end() ? "" : t->second)
                << "section " << n;
        }
        uint8_t resting = (uint8_t)(((c.colors[0] & 7) << 4) | (c.colors[1] & 0x8F));
        EXPECT_EQ(clearattribute(), resting);
    }
}

} // namespace
