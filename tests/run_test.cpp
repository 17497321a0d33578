/* Running one entry over real drives: the command built from a real
 * configuration file, its span, the drive it is handed on with, what the
 * screen shows, and the entries that are entered or opened instead. */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "core/browser.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "machine/seam.h"
#include "tests/support/screen.h"
#include "tests/support/support.h"

namespace {

const char colours[] = "0\n2\n4\n15\n1\n15\ntitle\n";

/* A command written with its span in brackets: "type [c:\A.TXT] /x". */
struct marked {
    std::string line;
    int spanoff = 0, spanlen = 0;
};

marked unmark(const std::string &s)
{
    size_t open = s.find('['), close = s.find(']');
    marked m;
    m.line = s.substr(0, open) + s.substr(open + 1, close - open - 1) + s.substr(close + 1);
    m.spanoff = (int)open;
    m.spanlen = (int)(close - open - 1);
    return m;
}

/* Drive C: (the start drive, working directory its root) and D:, browsed
 * in d:\GAMES\ when a test begins. */
class run : public ::testing::Test {
protected:
    scratchdir root;

    void SetUp() override
    {
        root.mkdir("c");
        root.mkdir("d/GAMES");
        mapdrives("c=" + root.host("c") + ";d=" + root.host("d"), root.host("c"));
        resetstate();
        adapterpoweron();
        state.startdrive = (uint16_t)dosgetdrive();
        dossetdrive(3);
        state.curdrive = 4;
        state.driveletter = 'd';
        strcpy(state.path, "d:\\GAMES\\");
    }

    /* The configuration: the six colours, a title, then sections, read
     * from the start directory as at start-up. */
    void configure(const std::string &sections)
    {
        root.write("c/korvane.ini", colours + sections);
        int browsed = dosgetdrive();
        dossetdrive(state.startdrive);
        loadconfig();
        dossetdrive(browsed);
    }

    void entry(int i, const char *name, int mark = 0)
    {
        strcpy(state.name[i], name);
        state.mark[i] = (int16_t)mark;
        if (state.count <= i)
            state.count = (int16_t)(i + 1);
    }
};

struct runcase {
    const char *what;
    const char *sections;
    int choice;
    const char *name;
    const char *listdir;         /* list mode with this directory, or null */
    const char *command;         /* span in brackets; null: nothing delivered */
};

const runcase runcases[] = {
    {"a bare template runs the file itself", "%\n*.EXE\n-\n", 1, "GAME.EXE", nullptr,
     "[d:\\GAMES\\GAME.EXE]"},
    {"text after the % follows the name", "%\n*.EXE\ntype % /x\n*.TXT\n-\n", 1, "READ.TXT",
     nullptr, "type [d:\\GAMES\\READ.TXT] /x"},
    {"only the first % is replaced", "echo % 100%\n*.BAT\n-\n", 1, "A.BAT", nullptr,
     "echo [d:\\GAMES\\A.BAT] 100%"},
    {"choice 1 takes the first section", "one %\n*.EXE\ntwo %\n*.EXE\n-\n", 1, "G.EXE",
     nullptr, "one [d:\\GAMES\\G.EXE]"},
    {"choice 2 takes the second section", "one %\n*.EXE\ntwo %\n*.EXE\n-\n", 2, "G.EXE",
     nullptr, "two [d:\\GAMES\\G.EXE]"},
    {"choice 3 takes the last match", "one %\n*.EXE\ntwo %\n*.EXE\n-\n", 3, "G.EXE",
     nullptr, "two [d:\\GAMES\\G.EXE]"},
    {"other extensions between matches do not count",
     "one %\n*.EXE\nmid %\n*.COM\ntwo %\n*.EXE\n-\n", 2, "G.EXE", nullptr,
     "two [d:\\GAMES\\G.EXE]"},
    {"a list entry uses its own directory", "play %\n*.MOD\n-\n", 1, "SONG.MOD",
     "D:\\MUSIC\\", "play [D:\\MUSIC\\SONG.MOD]"},
    {"a short extension matches its own pattern", "z %\n*.Z\n-\n", 1, "FILE.Z", nullptr,
     "z [d:\\GAMES\\FILE.Z]"},
    {"a longer extension does not match a short pattern", "z %\n*.Z\n-\n", 1, "FILE.ZIP",
     nullptr, nullptr},
    {"a name without a dot matches the empty extension", "bare %\n*.\n-\n", 1, "README",
     nullptr, "bare [d:\\GAMES\\README]"},
    {"four extension characters compare on their first three", "%\n*.DOC\n-\n", 1,
     "A.DOCX", nullptr, "[d:\\GAMES\\A.DOCX]"},
    {"no association runs nothing", "%\n*.EXE\n-\n", 1, "NOTE.DOC", nullptr, nullptr},
    {"letter case counts in the lookup", "%\n*.exe\n-\n", 1, "GAME.EXE", nullptr, nullptr},
    {"a template without % runs nothing", "echo hi\n*.EXE\n-\n", 1, "GAME.EXE", nullptr,
     nullptr},
};

void PrintTo(const runcase &c, std::ostream *os)
{
    *os << c.what;
}

class runcommand : public run, public ::testing::WithParamInterface<runcase> {};

TEST_P(runcommand, BuildsAndHandsOnTheCommand)
{
    const runcase &c = GetParam();
    configure(c.sections);
    state.choice = (int16_t)c.choice;
    entry(0, c.name);
    if (c.listdir) {
        state.listmode = 1;
        strcpy(state.listdirs[0], c.listdir);
        state.listdircount = 1;
        state.listdir[0] = 0;
    }
    runentry(0);
    if (!c.command) {
        EXPECT_TRUE(deliveries.empty());
    } else {
        marked m = unmark(c.command);
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].line, m.line);
        EXPECT_EQ(deliveries[0].spanoff, m.spanoff);
        EXPECT_EQ(deliveries[0].spanlen, m.spanlen);
        EXPECT_EQ(deliveries[0].drive, (int)state.startdrive);
    }
    EXPECT_EQ(dosgetdrive(), 3) << "the browsed drive is current again";
}

INSTANTIATE_TEST_SUITE_P(cases, runcommand, ::testing::ValuesIn(runcases),
                         [](const auto &info) { return std::to_string(info.index); });

/* The name stands at column 35 of row 12 once an association is found,
 * whether or not its template can build a command; with none, nothing. */
TEST_F(run, ShowsTheNameOnlyWhenAnAssociationIsFound)
{
    configure("echo hi\n*.EXE\n-\n");
    entry(0, "GAME.EXE");
    entry(1, "NOTE.DOC");
    runentry(1);
    EXPECT_EQ(text(35, 12, 8), std::string(8, ' '));
    runentry(0);
    EXPECT_EQ(text(35, 12, 8), "GAME.EXE");
    EXPECT_EQ(text(34, 12, 1), " ");
    EXPECT_EQ(vga.currow, 13) << "two lines down, back at the first column";
    EXPECT_EQ(vga.curcol, 0);
}

/* Every entry run starts on a cleared screen; a file shown by name hides
 * the cursor first. */
TEST_F(run, ClearsTheScreenAndHidesTheCursor)
{
    configure("%\n*.EXE\n-\n");
    root.write("d/GAMES/OLD/PONG.EXE", "");
    entry(0, "GAME.EXE");
    entry(1, "NOTE.DOC");
    entry(2, "OLD", -1);
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(state.name[i]);
        conmode(3);
        concursor(1);
        congoto(1, 20);
        conprint("left over");
        runentry(i);
        EXPECT_EQ(text(1, 20, 9), std::string(9, ' '));
        EXPECT_EQ((vga.cursorstart & 0x20) != 0, i == 0) << "hidden only for a file shown";
    }
}

/* The work line holds 159 characters and the NUL: a command one longer is
 * not run at all, rather than cut. */
TEST_F(run, ACommandThatDoesNotFitTheWorkLineIsNotRun)
{
    std::string path = "d:\\";
    while (path.size() < 80)
        path += "ABCDEFGH\\";
    path = path.substr(0, 79) + "\\";
    ASSERT_EQ(path.size(), 80u);
    strcpy(state.path, path.c_str());
    entry(0, "ABCDEFGH.EXE");
    for (int pre : {67, 68}) {
        SCOPED_TRACE(pre);
        deliveries.clear();
        configure(std::string(pre, 'x') + "%\n*.EXE\n-\n");
        runentry(0);
        if (pre == 67) {
            ASSERT_EQ(deliveries.size(), 1u);
            EXPECT_EQ(deliveries[0].line.size(), 159u);
            EXPECT_EQ(deliveries[0].line, std::string(67, 'x') + path + "ABCDEFGH.EXE");
            EXPECT_EQ(deliveries[0].spanoff, 67);
            EXPECT_EQ(deliveries[0].spanlen, 92);
        } else {
            EXPECT_TRUE(deliveries.empty());
        }
    }
}

/* A template that filled its slot has no newline: its last character is
 * part of the command and stays. */
TEST_F(run, ATemplateWithoutNewlineKeepsItsLastCharacter)
{
    configure("%\n*.EXE\n-\n");
    strcpy(state.templates[1], "% /q");
    entry(0, "GAME.EXE");
    runentry(0);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].line, "d:\\GAMES\\GAME.EXE /q");
}

/* Directories are entered and scanned, "..", up one level; neither builds
 * a command, and the scan runs on the browsed drive. */
TEST_F(run, DirectoryEntriesAreEnteredNotRun)
{
    configure("%\n*.EXE\n-\n");
    root.write("d/GAMES/OLD/PONG.EXE", "");
    entry(0, "OLD", -1);
    runentry(0);
    EXPECT_STREQ(state.path, "d:\\GAMES\\OLD\\");
    ASSERT_EQ(state.count, 2);
    EXPECT_STREQ(state.name[0], "..");
    EXPECT_STREQ(state.name[1], "PONG.EXE");
    runentry(0);
    EXPECT_STREQ(state.path, "d:\\GAMES\\");
    EXPECT_STREQ(state.name[state.count - 1], "OLD");
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(dosgetdrive(), 3);
}

/* A "-O-" file opens as a list even when a section names its extension,
 * and a list entry that is a list opens from its own list directory. */
TEST_F(run, ListFilesAreOpenedNotLookedUp)
{
    configure("echo %\n*.-O-\n-\n");
    root.write("d/GAMES/FAVS.-O-", "C:\\SUB\\\r\nINNER.-O-\r\n");
    root.write("c/SUB/INNER.-O-", "D:\\MUSIC\\\r\nSONG.MOD\r\nTUNE.MOD\r\n");
    entry(0, "FAVS.-O-");
    runentry(0);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(state.listmode, 1);
    EXPECT_STREQ(state.listpath, "d:\\GAMES\\FAVS.-O-");
    ASSERT_EQ(state.count, 1);
    EXPECT_STREQ(state.name[0], "INNER.-O-");
    runentry(0);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_STREQ(state.listpath, "C:\\SUB\\INNER.-O-");
    ASSERT_EQ(state.count, 2);
    EXPECT_STREQ(state.listdirs[0], "D:\\MUSIC\\");
    EXPECT_STREQ(state.name[1], "TUNE.MOD");
}

/* listpath holds 59 characters: a longer full name is not opened (a cut
 * one would name another file), and nothing of the browser changes. */
TEST_F(run, AListNameTooLongForListpathIsNotOpened)
{
    std::string dir47 = "AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/BBBBBBB";
    std::string dir48 = "AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/BBBBBBBB";
    root.write("c/" + dir47 + "/ABCDEFGH.-O-", "C:\\\r\nX.EXE\r\n");
    root.write("c/" + dir48 + "/ABCDEFGH.-O-", "C:\\\r\nY.EXE\r\n");
    configure("%\n*.EXE\n-\n");
    struct {
        std::string dir;
        int opened;
    } cases[] = {{dir47, 1}, {dir48, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        resetstate();
        std::string path = "c:\\" + c.dir + "\\";
        for (char &ch : path)
            if (ch == '/')
                ch = '\\';
        strcpy(state.path, path.c_str());
        state.curdrive = 3;
        strcpy(state.listpath, "c:\\OLD.-O-");
        entry(0, "ABCDEFGH.-O-");
        runentry(0);
        if (c.opened) {
            EXPECT_EQ(strlen(state.listpath), 59u);
            EXPECT_EQ(state.listmode, 1);
            EXPECT_STREQ(state.name[0], "X.EXE");
        } else {
            EXPECT_STREQ(state.listpath, "c:\\OLD.-O-");
            EXPECT_EQ(state.listmode, 0);
            EXPECT_STREQ(state.name[0], "ABCDEFGH.-O-");
        }
    }
}

} // namespace
