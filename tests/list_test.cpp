/* List files over a real drive: what the reader takes from real files, the
 * bytes Insert writes, Delete, and the ways a save may end, in child
 * processes where the program ends. */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/browser.h"
#include "machine/host/pc.h"
#include "machine/mouse.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

/* The table as "directory|name" texts, in order. */
std::vector<std::string> entries()
{
    std::vector<std::string> v;
    for (int i = 0; i < state.count; i++)
        v.push_back(std::string(state.listdirs[state.listdir[i]]) + "|" + state.name[i]);
    return v;
}

/* n file-name lines N0.EXE, N1.EXE, ... */
std::string names(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "N" + std::to_string(i) + ".EXE\r\n";
    return s;
}

/* A child that is not root, so that permissions count as they would for a
 * user; the scratch directory must let it in. */
void asuser()
{
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(99);
}

/* Drive C: a scratch directory, also the working directory. */
class list : public ::testing::Test {
protected:
    scratchdir c;

    void SetUp() override
    {
        fs::permissions(c.path, fs::perms::all);
        mapdrives("c=" + c.path, c.path);
        resetstate();
        state.count = 7;
        strcpy(state.name[0], "BEFORE.EXE");
        state.curdrive = 3;
        strcpy(state.path, "c:\\");
    }

    /* Writes the list file and opens it as runentry would. */
    void open(const std::string &rel, const std::string &content)
    {
        c.write(rel, content);
        openonly(rel);
    }

    /* Opens a list file by its DOS name below C:'s root. */
    void openonly(const std::string &rel)
    {
        std::string dos = "c:\\" + rel;
        for (char &ch : dos)
            if (ch == '/')
                ch = '\\';
        strcpy(state.listpath, dos.c_str());
        loadlist();
    }

    /* Every name in a directory of the scratch drive. */
    std::vector<std::string> files(const std::string &rel = "")
    {
        std::vector<std::string> v;
        for (const auto &e : fs::directory_iterator(c.host(rel)))
            v.push_back(e.path().filename());
        std::sort(v.begin(), v.end());
        return v;
    }
};

struct readcase {
    const char *what;
    std::string content;
    std::vector<std::string> expect;     /* directory|name */
    int dircount;
    int cut;
};

std::vector<readcase> readcases()
{
    std::string dir59 = "C:\\" + std::string(55, 'D') + "\\";
    std::string dir60 = "C:\\" + std::string(56, 'D') + "\\";
    std::vector<std::string> first300;
    for (int i = 0; i < 300; i++)
        first300.push_back("C:\\A\\|N" + std::to_string(i) + ".EXE");
    std::string eleven;
    std::vector<std::string> ten;
    for (int k = 0; k < 11; k++) {
        std::string d = "C:\\D" + std::to_string(k) + "\\";
        eleven += d + "\r\nX.EXE\r\n";
        if (k < 10)
            ten.push_back(d + "|X.EXE");
    }
    return {
        {"the five-line example", "C:\\TOOLS\\\r\nEDIT.EXE\r\nVIEW.COM\r\nD:\\DOCS\\\r\nNOTES.TXT\r\n",
         {"C:\\TOOLS\\|EDIT.EXE", "C:\\TOOLS\\|VIEW.COM", "D:\\DOCS\\|NOTES.TXT"}, 2, 0},
        {"line feeds alone end lines", "C:\\T\\\nA.EXE\nB.EXE\n",
         {"C:\\T\\|A.EXE", "C:\\T\\|B.EXE"}, 1, 0},
        {"only directory lines", "C:\\A\\\r\nD:\\B\\\r\n", {}, 2, 0},
        {"two directory lines in a row", "C:\\A\\\r\nD:\\B\\\r\nX.EXE\r\n", {"D:\\B\\|X.EXE"}, 2, 0},
        {"a name of twelve characters", "C:\\A\\\r\nABCDEFGH.EXE\r\n", {"C:\\A\\|ABCDEFGH.EXE"}, 1, 0},
        {"an empty line is an empty name", "C:\\A\\\r\n\r\nB.EXE\r\n",
         {"C:\\A\\|", "C:\\A\\|B.EXE"}, 1, 0},
        {"blanks and case stay as written", "c:\\a b\\\r\n x.exe\r\n", {"c:\\a b\\| x.exe"}, 1, 0},
        {"a last line without newline keeps its last character", "C:\\A\\\r\nNOTES.TXT",
         {"C:\\A\\|NOTES.TXT"}, 1, 0},
        {"a last directory line without newline", "C:\\A\\\r\nX.EXE\r\nD:\\B\\", {"C:\\A\\|X.EXE"}, 2, 0},
        {"Ctrl-Z ends the file", "C:\\A\\\r\nX.EXE\r\n\x1AY.EXE\r\n", {"C:\\A\\|X.EXE"}, 1, 0},
        {"an empty file", "", {}, 0, 0},
        {"a directory line of 59 characters", dir59 + "\r\nX.EXE\r\n", {dir59 + "|X.EXE"}, 1, 0},
        {"a directory line of 60 characters stops the reading",
         "C:\\A\\\r\nX.EXE\r\n" + dir60 + "\r\nY.EXE\r\n", {"C:\\A\\|X.EXE"}, 1, 1},
        {"a name before any directory stops the reading", "X.EXE\r\nC:\\A\\\r\nY.EXE\r\n", {}, 0, 1},
        {"an eleventh directory line stops the reading", eleven, ten, 10, 1},
        {"a NUL in a name line stops the reading",
         "C:\\A\\\r\nX.EXE\r\nY\0Z.EXE\r\nW.EXE\r\n"s, {"C:\\A\\|X.EXE"}, 1, 1},
        {"a NUL in a directory line stops the reading",
         "C:\\A\\\r\nX.EXE\r\nD:\\B\0\\\r\nW.EXE\r\n"s, {"C:\\A\\|X.EXE"}, 1, 1},
        {"a line that is a NUL alone stops the reading",
         "C:\\A\\\r\n\0\r\nW.EXE\r\n"s, {}, 1, 1},
        {"exactly 300 names", "C:\\A\\\r\n" + names(300), first300, 1, 0},
        {"a 301st name is not read", "C:\\A\\\r\n" + names(301), first300, 1, 1},
        {"a directory after the 300th name is read, the list whole",
         "C:\\A\\\r\n" + names(300) + "D:\\B\\\r\n", first300, 2, 0},
        {"a name under a directory after the 300th is not read",
         "C:\\A\\\r\n" + names(300) + "D:\\B\\\r\nX.EXE\r\n", first300, 2, 1},
    };
}

void PrintTo(const readcase &r, std::ostream *os)
{
    *os << r.what;
}

class listread : public list, public ::testing::WithParamInterface<readcase> {};

TEST_P(listread, TakesWhatTheFileHolds)
{
    const readcase &r = GetParam();
    state.mark[3] = 1;
    state.column = 2;
    state.row = 7;
    open("L.-O-", r.content);
    EXPECT_EQ(state.listmode, 1);
    EXPECT_EQ(entries(), r.expect);
    EXPECT_EQ(state.listdircount, r.dircount);
    EXPECT_EQ(state.listcut, r.cut);
    for (int i = 0; i < maxentries; i++)
        ASSERT_EQ(state.mark[i], 0) << i;
    EXPECT_EQ(state.column, 0);
    EXPECT_EQ(state.row, 0);
}

INSTANTIATE_TEST_SUITE_P(cases, listread, ::testing::ValuesIn(readcases()),
                         [](const auto &info) { return std::to_string(info.index); });

/* A list opened puts the cursor, the pointer and the entry under it on
 * the first entry. */
TEST_F(list, PutsCursorAndPointerOnTheFirstEntry)
{
    mousedriverattach(1);
    ASSERT_NE(mousereset(), 0);
    state.column = 3;
    state.row = 7;
    state.mouseentry = 157;
    mousemoveto(320, 200);

    open("L.-O-", "C:\\A\\\r\nX.EXE\r\nY.EXE\r\n");

    EXPECT_EQ(cursorentry(), 0);
    EXPECT_EQ(state.mouseentry, 0);
    mousestatus();
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);
}

/* A list that cannot be opened leaves the browser as it was, but listpath
 * keeps the name the caller gave. */
TEST_F(list, AnUnopenableListChangesNothing)
{
    openonly("NONE.-O-");
    EXPECT_EQ(state.listmode, 0);
    EXPECT_EQ(state.count, 7);
    EXPECT_STREQ(state.name[0], "BEFORE.EXE");
    EXPECT_STREQ(state.listpath, "c:\\NONE.-O-");
}

/* A file-name line over 12 characters ends the program with status 5 and
 * leaves the file as it was; twelve do not. */
TEST_F(list, ANameOverTwelveCharactersEndsTheProgram)
{
    struct {
        std::string content;
        int status;
    } cases[] = {
        {"C:\\A\\\r\nABCDEFGH.EXE\r\n", 0},
        {"C:\\A\\\r\nABCDEFGHI.EXE\r\n", 5},
        {"C:\\A\\\r\nABCDEFGHI.EXE", 5},
        {"ABCDEFGHI.EXE\r\nC:\\A\\\r\n", 5},
        {"C:\\A\\\r\nX.EXE\r\n" + std::string(100, 'N') + "\r\n", 5},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.content);
        c.write("L.-O-", k.content);
        strcpy(state.listpath, "c:\\L.-O-");
        EXPECT_EQ(exitstatusof([] { loadlist(); }), k.status);
        EXPECT_EQ(c.read("L.-O-"), k.content);
    }
}

/* Loading what Insert wrote gives the same names under the same
 * directories; the file is CR LF text and no scratch file is left. */
TEST_F(list, InsertWritesTheListBackWhole)
{
    const std::string text = "C:\\TOOLS\\\r\nEDIT.EXE\r\nVIEW.COM\r\nD:\\DOCS\\\r\nNOTES.TXT\r\n";
    open("FAVS.-O-", text);
    std::vector<std::string> before = entries();
    c.write("FAVS.-O-", "changed on disk");
    savelist();
    EXPECT_EQ(c.read("FAVS.-O-"), text);
    EXPECT_EQ(files(), std::vector<std::string>{"FAVS.-O-"});
    openonly("FAVS.-O-");
    EXPECT_EQ(entries(), before);
    fs::remove(c.host("FAVS.-O-"));
    savelist();
    EXPECT_EQ(c.read("FAVS.-O-"), text) << "a list gone from the disk is made again";
}

/* The scratch file of a save is made only under a name no file has: a
 * user's own file of the scratch name, or a link of that name to a file
 * outside every drive, is left as it was. */
TEST_F(list, InsertNeverTouchesAFileOfTheScratchName)
{
    scratchdir outside;
    outside.write("target", "outside");
    struct {
        const char *what;
        const char *list;
        const char *other;
        bool link;
    } cases[] = {
        {"a file of the user's", "L.-O-", "L.$$$", false},
        {"a link out of the drive", "BIG.-O-", "BIG.$$$", true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.link)
            fs::create_symlink(outside.host("target"), c.host(k.other));
        else
            c.write(k.other, "mine");
        open(k.list, "C:\\A\\\r\nX.EXE\r\nY.EXE\r\n");
        ASSERT_EQ(state.count, 2);
        deleteentry();
        savelist();
        EXPECT_EQ(c.read(k.list), "C:\\A\\\r\nY.EXE\r\n");
        EXPECT_FALSE(fs::is_symlink(c.host(k.list)));
        EXPECT_EQ(fs::is_symlink(c.host(k.other)), k.link);
        EXPECT_EQ(c.read(k.other), k.link ? "outside" : "mine");
        EXPECT_EQ(outside.read("target"), "outside");
        EXPECT_EQ(files().size(), k.link ? 4u : 2u);
    }
}

struct savecase {
    const char *what;
    std::string content;
    std::vector<int> deletes;            /* cursor entries, Delete at each */
    std::string written;
};

const savecase savecases[] = {
    {"the middle directory emptied is left out",
     "C:\\A\\\r\nA1\r\nD:\\B\\\r\nB1\r\nB2\r\nE:\\C\\\r\nC1\r\n", {1, 1},
     "C:\\A\\\r\nA1\r\nE:\\C\\\r\nC1\r\n"},
    {"the first directory emptied still opens the file",
     "C:\\A\\\r\nA1\r\nA2\r\nD:\\B\\\r\nB1\r\n", {0, 0}, "C:\\A\\\r\nD:\\B\\\r\nB1\r\n"},
    {"an empty first directory of the file is written",
     "C:\\A\\\r\nD:\\B\\\r\nB1\r\n", {}, "C:\\A\\\r\nD:\\B\\\r\nB1\r\n"},
    {"an empty directory further down is not",
     "C:\\A\\\r\nA1\r\nD:\\B\\\r\nE:\\C\\\r\nC1\r\n", {}, "C:\\A\\\r\nA1\r\nE:\\C\\\r\nC1\r\n"},
    {"only directory lines give the first alone", "C:\\A\\\r\nD:\\B\\\r\n", {}, "C:\\A\\\r\n"},
    {"a last line without newline gets one", "C:\\A\\\r\nX.EXE", {}, "C:\\A\\\r\nX.EXE\r\n"},
};

void PrintTo(const savecase &s, std::ostream *os)
{
    *os << s.what;
}

class listsave : public list, public ::testing::WithParamInterface<savecase> {};

TEST_P(listsave, WritesTheLinesLeft)
{
    const savecase &s = GetParam();
    open("L.-O-", s.content);
    for (int i : s.deletes) {
        setcursor(i);
        deleteentry();
    }
    savelist();
    EXPECT_EQ(c.read("L.-O-"), s.written);
}

INSTANTIATE_TEST_SUITE_P(cases, listsave, ::testing::ValuesIn(savecases),
                         [](const auto &info) { return std::to_string(info.index); });

/* Delete removes the cursor's entry and shifts the rest with their
 * directories and marks; the cursor stays, or goes to the new last entry. */
TEST_F(list, DeleteRemovesTheCursorsEntry)
{
    struct {
        int cursor;
        std::vector<std::string> left;
        int after;
    } cases[] = {
        {4, {"C:\\A\\|E0", "C:\\A\\|E1", "D:\\B\\|E2", "D:\\B\\|E3"}, 3},
        {1, {"C:\\A\\|E0", "D:\\B\\|E2", "D:\\B\\|E3", "D:\\B\\|E4"}, 1},
        {0, {"C:\\A\\|E1", "D:\\B\\|E2", "D:\\B\\|E3", "D:\\B\\|E4"}, 0},
        {57, {"C:\\A\\|E0", "C:\\A\\|E1", "D:\\B\\|E2", "D:\\B\\|E3"}, 3},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.cursor);
        open("L.-O-", "C:\\A\\\r\nE0\r\nE1\r\nD:\\B\\\r\nE2\r\nE3\r\nE4\r\n");
        state.mark[3] = 1;
        setcursor(k.cursor);
        deleteentry();
        EXPECT_EQ(entries(), k.left);
        EXPECT_EQ(cursorentry(), k.after);
        for (int i = 0; i < state.count; i++)
            EXPECT_EQ(state.mark[i], std::string(state.name[i]) == "E3") << i;
        EXPECT_EQ(state.listdircount, 2);
    }
}

/* The last entry of a list stays, and outside list mode nothing moves. */
TEST_F(list, DeleteLeavesTheLastEntryAndTheDirectoryGrid)
{
    open("L.-O-", "C:\\A\\\r\nONLY.EXE\r\n");
    deleteentry();
    EXPECT_EQ(entries(), std::vector<std::string>{"C:\\A\\|ONLY.EXE"});
    resetstate();
    state.count = 3;
    strcpy(state.name[0], "A");
    strcpy(state.name[1], "B");
    deleteentry();
    EXPECT_EQ(state.count, 3);
    EXPECT_STREQ(state.name[0], "A");
}

/* Exactly 300 names and a directory line with none under it is a whole
 * list: Insert writes it back, the empty directory left out as always. */
TEST_F(list, InsertWritesBackThreeHundredNamesAndAnEmptyDirectory)
{
    open("L.-O-", "C:\\A\\\r\n" + names(300) + "D:\\B\\\r\n");
    setcursor(0);
    deleteentry();
    savelist();
    EXPECT_EQ(c.read("L.-O-"), "C:\\A\\\r\n" + names(300).substr(strlen("N0.EXE\r\n")));
}

/* Outside list mode, and for a list read only in part, Insert writes and
 * creates nothing: the rest of the file would be lost. */
TEST_F(list, InsertWritesNothingForAListNotReadWhole)
{
    struct {
        const char *what;
        std::string content;
    } cases[] = {
        {"cut at 300", "C:\\A\\\r\n" + names(301)},
        {"a name first", "X.EXE\r\nC:\\A\\\r\nY.EXE\r\n"},
        {"an eleventh directory",
         "C:\\0\\\r\nC:\\1\\\r\nC:\\2\\\r\nC:\\3\\\r\nC:\\4\\\r\nC:\\5\\\r\nC:\\6\\\r\n"
         "C:\\7\\\r\nC:\\8\\\r\nC:\\9\\\r\nX.EXE\r\nC:\\10\\\r\nY.EXE\r\n"},
        {"a long directory", "C:\\A\\\r\nX.EXE\r\nC:\\" + std::string(60, 'L') + "\\\r\nY.EXE\r\n"},
        {"a NUL", "C:\\A\\\r\nX.EXE\r\nY\0.EXE\r\n"s},
        {"an empty file", ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        open("L.-O-", k.content);
        setcursor(0);
        deleteentry();
        savelist();
        EXPECT_EQ(c.read("L.-O-"), k.content);
        EXPECT_EQ(files(), std::vector<std::string>{"L.-O-"});
    }
    resetstate();
    strcpy(state.listpath, "c:\\NEW.-O-");
    state.listdircount = 1;
    strcpy(state.listdirs[0], "C:\\A\\");
    savelist();
    EXPECT_EQ(files(), std::vector<std::string>{"L.-O-"});
}

/* Saves as the user nobody, in a child: its status and what it printed. */
int savedasuser(std::string *out)
{
    return exitstatusof(
        [] {
            asuser();
            savelist();
        },
        out);
}

/* The list of a test of saving: two names, the first deleted. */
const std::string twonames = "C:\\A\\\r\nX.EXE\r\nY.EXE\r\n";
const std::string onename = "C:\\A\\\r\nY.EXE\r\n";

/* A list that a plain write could not write ends the program with status
 * 3 and its message, and stays as it was, with no scratch file beside it. */
TEST_F(list, AListThatCannotBeWrittenEndsTheProgram)
{
    struct {
        const char *what;
        const char *listpath;
        fs::perms dirmode, filemode;
    } cases[] = {
        {"a read-only list", "c:\\D\\L.-O-", fs::perms(0777), fs::perms(0444)},
        {"another user's list", "c:\\D\\L.-O-", fs::perms(0777), fs::perms(0644)},
        {"a closed directory and a read-only list", "c:\\D\\L.-O-", fs::perms(0555),
         fs::perms(0444)},
        {"a directory that is not there", "c:\\GONE\\L.-O-", fs::perms(0777), fs::perms(0666)},
        {"a name with control bytes", "c:\\G\x1b[2J\x7f\\L.-O-", fs::perms(0777),
         fs::perms(0666)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        c.mkdir("D");
        open("D/L.-O-", twonames);
        ASSERT_EQ(state.count, 2);
        deleteentry();
        strcpy(state.listpath, k.listpath);
        fs::permissions(c.host("D/L.-O-"), k.filemode);
        fs::permissions(c.host("D"), k.dirmode);
        std::string out;
        EXPECT_EQ(savedasuser(&out), 3);
        std::string shown = k.listpath;
        for (char &ch : shown)
            if ((unsigned char)ch < 32 || ch == 127)
                ch = '?';
        EXPECT_EQ(out, "\nERROR: Can't write " + shown + "\n") << "never a control byte";
        EXPECT_EQ(c.read("D/L.-O-"), twonames);
        EXPECT_EQ(files("D"), std::vector<std::string>{"L.-O-"});
        fs::permissions(c.host("D"), fs::perms(0755));
    }
}

/* Where no scratch file can be made, a list that a plain write can write
 * is written in place: in a directory closed to the user, or beside files
 * that hold every scratch name. */
TEST_F(list, AWritableListIsSavedWhereNoScratchFileCanBeMade)
{
    const char tails[] = "$0123456789";
    struct {
        const char *what;
        fs::perms dirmode;
        bool taken;
    } cases[] = {
        {"a closed directory", fs::perms(0555), false},
        {"every scratch name taken", fs::perms(0777), true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        scratchdir d;
        mapdrives("c=" + d.path, d.path);
        fs::permissions(d.path, fs::perms(0755));
        d.write("L.-O-", twonames);
        fs::permissions(d.host("L.-O-"), fs::perms(0666));
        if (k.taken)
            for (const char *t = tails; *t; t++)
                d.write("L.$$"s + *t, "mine");
        fs::permissions(d.path, k.dirmode);
        strcpy(state.listpath, "c:\\L.-O-");
        loadlist();
        ASSERT_EQ(state.count, 2);
        deleteentry();
        EXPECT_EQ(savedasuser(nullptr), 0);
        EXPECT_EQ(d.read("L.-O-"), onename);
        EXPECT_EQ(fs::status(d.host("L.-O-")).permissions(), fs::perms(0666));
        size_t n = 0;
        for (const auto &e : fs::directory_iterator(d.path)) {
            n++;
            if (e.path().filename() != "L.-O-")
                EXPECT_EQ(d.read(e.path().filename()), "mine") << e.path();
        }
        EXPECT_EQ(n, k.taken ? 12u : 1u);
    }
}

/* A write that fails half-way (here the file-size limit, as a full disk
 * would) leaves the old list whole, removes the scratch file, and ends the
 * program with status 3 and its message. */
TEST_F(list, AFailedWriteLeavesTheListAsItWas)
{
    const std::string text = "C:\\A\\\r\n" + names(40);
    open("L.-O-", text);
    setcursor(0);
    deleteentry();
    std::string out;
    EXPECT_EQ(exitstatusof(
                  [] {
                      signal(SIGXFSZ, SIG_IGN);
                      rlimit small = {64, 64};
                      setrlimit(RLIMIT_FSIZE, &small);
                      savelist();
                  },
                  &out),
              3);
    EXPECT_EQ(out, "\nERROR: Can't write c:\\L.-O-\n");
    EXPECT_EQ(c.read("L.-O-"), text);
    EXPECT_EQ(files(), std::vector<std::string>{"L.-O-"});
}

/* 297 names of 12 characters with line feeds alone: 3,867 bytes, in one
 * block of 4 KB; written back with CR LF, the list grows by a byte a line,
 * into a second block. */
const std::string lflist = [] {
    std::string s = "C:\\A\\\n";
    for (int i = 0; i < 297; i++) {
        std::string n = std::to_string(i);
        s += "N" + std::string(7 - n.size(), '0') + n + ".EXE\n";
    }
    return s;
}();

/* The file-size limit of a save in place, in bytes. */
rlim_t savelimit;

/* Saves as the user nobody under the file-size limit savelimit. */
void savelimited()
{
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = {savelimit, savelimit};
    setrlimit(RLIMIT_FSIZE, &small);
    asuser();
    savelist();
}

/* Where the new list is longer than the old one and the file cannot grow
 * to hold it, a save in place (no scratch file in a closed directory)
 * leaves the old list byte for byte, whether none or part of the growth
 * fits, and ends the program with status 3. */
TEST_F(list, ALongerListThatDoesNotFitLeavesTheOldOneWhole)
{
    const rlim_t more[] = {0, 100};
    for (rlim_t m : more) {
        SCOPED_TRACE(m);
        c.mkdir("D");
        open("D/L.-O-", lflist);
        ASSERT_EQ(state.count, 297);
        fs::permissions(c.host("D/L.-O-"), fs::perms(0666));
        fs::permissions(c.host("D"), fs::perms(0555));
        savelimit = lflist.size() + m;
        std::string out;
        EXPECT_EQ(exitstatusof(savelimited, &out), 3);
        EXPECT_EQ(out, "\nERROR: Can't write c:\\D\\L.-O-\n");
        EXPECT_EQ(c.read("D/L.-O-"), lflist);
        EXPECT_EQ(files("D"), std::vector<std::string>{"L.-O-"});
        fs::permissions(c.host("D"), fs::perms(0755));
    }
}

/* A file system of 64 KB and 64 names of its own on dir, in a mount
 * namespace of this test process; false where it may not have one. */
bool smalldisk(const std::string &dir)
{
    return geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64") == 0;
}

/* Fills the disk below dir: every block, and with names every name too. */
void filldisk(const std::string &dir, bool names)
{
    FILE *f = fopen((dir + "/FILL").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    setvbuf(f, nullptr, _IONBF, 0);
    std::string block(4096, 'F');
    while (fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    while (fwrite("F", 1, 1, f) == 1) {
    }
    fclose(f);
    for (int i = 0; names; i++) {
        FILE *g = fopen((dir + "/F" + std::to_string(i)).c_str(), "wb");
        names = g != nullptr;
        if (g)
            fclose(g);
    }
}

/* On a full disk, with names left for a scratch file or not, a list with
 * an entry deleted is saved, and a list that grows keeps its old text byte
 * for byte and ends the program with status 3. */
TEST_F(list, AFullDiskSavesAShorterListAndKeepsALongerOneWhole)
{
    c.mkdir("D");
    if (!smalldisk(c.host("D")))
        GTEST_SKIP() << "no file system of its own can be mounted here";
    const std::string crlf = "C:\\A\\\r\n" + names(297);
    struct {
        const char *what;
        bool names;              /* no name is left for a scratch file */
        const std::string &old;
        bool shorter;            /* an entry deleted before the save */
        int status;
    } cases[] = {
        {"blocks full, a shorter list", false, crlf, true, 0},
        {"blocks and names full, a shorter list", true, crlf, true, 0},
        {"blocks full, a longer list", false, lflist, false, 3},
        {"blocks and names full, a longer list", true, lflist, false, 3},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        open("D/L.-O-", k.old);
        ASSERT_EQ(state.count, 297);
        if (k.shorter)
            deleteentry();
        filldisk(c.host("D"), k.names);
        EXPECT_EQ(exitstatusof([] { savelist(); }), k.status);
        std::string want = k.old;
        if (k.shorter)
            want.erase(want.find("N0.EXE"), 8);
        EXPECT_EQ(c.read("D/L.-O-"), k.status == 0 ? want : k.old);
        for (const auto &e : fs::directory_iterator(c.host("D")))
            EXPECT_EQ(e.path().filename().string().find(".$$"), std::string::npos)
                << "no scratch file left";
        for (const auto &e : fs::directory_iterator(c.host("D")))
            if (e.path().filename() != "L.-O-")
                fs::remove(e.path());
    }
    umount2(c.host("D").c_str(), MNT_DETACH);
}

/* The identity of a host file: which file it is, its owner and its names. */
struct identity {
    ino_t inode;
    uid_t uid;
    gid_t gid;
    nlink_t links;
    mode_t mode;
};

identity identityof(const std::string &host)
{
    struct stat st;
    EXPECT_EQ(stat(host.c_str(), &st), 0) << host;
    return {st.st_ino, st.st_uid, st.st_gid, st.st_nlink, st.st_mode & 07777};
}

/* What a plain write keeps, a save keeps: the mode; the owner of a list
 * that is another user's; every name of a list with several. */
TEST_F(list, InsertKeepsTheModeTheOwnerAndTheNames)
{
    struct {
        const char *what;
        void (*prepare)(const std::string &host);
        bool samefile;           /* written in place: the same file stays */
    } cases[] = {
        {"a mode of its own", [](const std::string &h) { fs::permissions(h, fs::perms(0640)); },
         false},
        {"another user's list", [](const std::string &h) { ASSERT_EQ(chown(h.c_str(), 65534, 65534), 0); },
         true},
        {"a second name", [](const std::string &h) { fs::create_hard_link(h, h + ".second"); },
         true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        scratchdir d;
        mapdrives("c=" + d.path, d.path);
        d.write("L.-O-", twonames);
        k.prepare(d.host("L.-O-"));
        identity before = identityof(d.host("L.-O-"));
        strcpy(state.listpath, "c:\\L.-O-");
        loadlist();
        deleteentry();
        savelist();
        EXPECT_EQ(d.read("L.-O-"), onename);
        identity after = identityof(d.host("L.-O-"));
        EXPECT_EQ(after.inode == before.inode, k.samefile);
        EXPECT_EQ(after.uid, before.uid);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(after.links, before.links);
        EXPECT_EQ(after.mode, before.mode);
        if (before.links > 1)
            EXPECT_EQ(d.read("L.-O-.second"), onename);
    }
}

/* A list that is a symbolic link stays one and its target gets the new
 * text, on this file system or another (where no rename can reach). */
TEST_F(list, InsertFollowsALink)
{
    char shm[] = "/dev/shm/korvane-test-XXXXXX";
    bool othersystem = mkdtemp(shm) != nullptr;
    struct {
        const char *what;
        std::string target;
    } cases[] = {
        {"this file system", c.host("store/target.lst")},
        {"another file system", std::string(shm) + "/target.lst"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.target.rfind("/dev/shm", 0) == 0 && !othersystem)
            continue;
        fs::create_directories(fs::path(k.target).parent_path());
        std::ofstream(k.target, std::ios::binary) << twonames;
        fs::remove(c.host("LINK.-O-"));
        fs::create_symlink(k.target, c.host("LINK.-O-"));
        openonly("LINK.-O-");
        ASSERT_EQ(state.count, 2);
        deleteentry();
        EXPECT_EQ(exitstatusof([] { savelist(); }), 0);
        EXPECT_TRUE(fs::is_symlink(c.host("LINK.-O-")));
        std::ifstream in(k.target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), onename);
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(k.target).parent_path()),
                                fs::directory_iterator()),
                  1);
    }
    if (othersystem)
        fs::remove_all(shm);
}

} // namespace
