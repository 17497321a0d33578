/* The scan and navigation over real host directories mapped as drives:
 * order, dot rules, duplicates, drive changes, limits, a path at its end. */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/browser.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "machine/mouse.h"
#include "machine/seam.h"
#include "tests/support/screen.h"
#include "tests/support/support.h"

namespace {

// Builds small trees in scratch directories, maps them to drive letters, and compares the global
// state with the expected listing after scandir() or enterdir() has run. A test maps its drives
// and calls startbrowsing(), directly or through startc(), so that state.path agrees with DOS
// before the first scan. enter() looks names up in the table the last scan left, so a scan has to
// come before it. A drive change is requested by writing state.driveletter and scanning;
// state.curdrive tells which drive is really being browsed. The fixture resets that shared state
// before each test.
typedef std::vector<std::pair<std::string, int>> entrylist;

/* The entry table as names with their marks. */
entrylist entries()
{
    entrylist e;
    for (int i = 0; i < state.count; i++)
        e.push_back({state.name[i], state.mark[i]});
    return e;
}

/* The patterns after the built-in one, each in a section of its own. */
void setpatterns(const std::vector<std::string> &patterns)
{
    // Slot 0 is rewritten and the count goes back to 1 on every call, so one test can set several
    // pattern lists in turn; slots left from a longer list lie beyond patterncount.
    snprintf(state.pattern[0], patternsize, "*.-O-");
    state.patterncount = 1;
    for (const std::string &p : patterns) {
        snprintf(state.pattern[state.patterncount], patternsize, "%s", p.c_str());
        state.patternsection[state.patterncount] = state.patterncount;
        state.patterncount++;
    }
}

/* Browsing starts where start-up starts it: the DOS current drive and its
 * current directory. */
void startbrowsing()
{
    // DOS numbers drives from 0 here while curdrive counts from 1: for C:, d is 2, curdrive 3 and
    // the letter 'c'.
    int d = dosgetdrive();
    char dir[64];
    ASSERT_EQ(dosgetcwd(0, dir), 0);
    state.curdrive = (uint16_t)(d + 1);
    state.driveletter = (char)('a' + d);
    // The directory comes back without drive or outer backslashes and is empty at the root, so the
    // closing backslash is added only when there is a name: "" gives "c:\" and "WORK" gives
    // "d:\WORK\".
    snprintf(state.path, pathsize, "%c:\\%s%s", state.driveletter, dir, dir[0] ? "\\" : "");
}

/* Where a name stands in the table, or -1. */
int indexof(const char *name)
{
    for (int i = 0; i < state.count; i++)
        if (std::string(state.name[i]) == name)
            return i;
    return -1;
}

/* Enters the directory entry of that name, which must be listed. */
void enter(const char *name)
{
    int i = indexof(name);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with path
    // and table unchanged.
    ASSERT_GE(i, 0) << name;
    ASSERT_EQ(state.mark[i], -1) << name;
    enterdir(i);
}

class scan : public ::testing::Test {
protected:
    scratchdir drive;

    void SetUp() override
    {
        resetstate();
        adapterpoweron();
        conmode(gridmode);       /* the waiting message lands on the screen */
        setpatterns({"*.TXT", "*.EXE"});
    }

    /* The scratch directory as drive C:, browsed from its root. */
    void startc()
    {
        // The second argument sets the current host directory, and through it the DOS drive and
        // directory that startbrowsing() reads back.
        mapdrives("c=" + drive.path, drive.path);
        startbrowsing();
    }
};

TEST_F(scan, DirectoriesFirstThenFilesByPatternInTableOrder)
{
    // The names are made out of alphabetical order and the listing is expected sorted. DIR.EXE
    // fits a file pattern yet must appear only among the directories, and both names with a
    // leading dot must stay out.
    for (const char *d : {"GAMES", "APPS", "DIR.EXE", ".SECRET"})
        drive.mkdir(d);
    for (const char *f : {"A.EXE", "B.TXT", "C.EXE", "D.DOC", "E.DAT", "FAVS.-O-", "M.C", ".HIDDEN.EXE"})
        drive.write(f, "x");
    const entrylist dirs = {{"APPS", -1}, {"DIR.EXE", -1}, {"GAMES", -1}};

    // Repeats are dropped by comparing pattern extensions, not the files found. So "*.D*" lists
    // D.DOC and E.DAT, and "*.DOC", being a different extension, lists D.DOC again.
    struct {
        const char *what;
        std::vector<std::string> patterns;
        std::vector<std::string> files;      /* after the directories */
    } cases[] = {
        {"two patterns", {"*.TXT", "*.EXE"}, {"FAVS.-O-", "B.TXT", "A.EXE", "C.EXE"}},
        {"a repeated extension is searched once",
         {"*.EXE", "*.TXT", "*.EXE"}, {"FAVS.-O-", "A.EXE", "C.EXE", "B.TXT"}},
        {"list files are never listed twice", {"*.-O-"}, {"FAVS.-O-"}},
        {"a repeated short extension is searched once", {"*.C", "*.C"}, {"FAVS.-O-", "M.C"}},
        {"*.C and *.CO differ", {"*.C", "*.CO"}, {"FAVS.-O-", "M.C"}},
        {"*.D* and *.DOC list D.DOC twice",
         {"*.D*", "*.DOC"}, {"FAVS.-O-", "D.DOC", "E.DAT", "D.DOC"}},
        {"*.EX? and *.EXE differ in their three characters",
         {"*.EX?", "*.EXE"}, {"FAVS.-O-", "A.EXE", "C.EXE", "A.EXE", "C.EXE"}},
        {"a lower-case pattern finds upper-case names", {"*.exe"}, {"FAVS.-O-", "A.EXE", "C.EXE"}},
        {"no patterns: directories and list files", {}, {"FAVS.-O-"}},
        {"a pattern that matches nothing", {"*.ZIP"}, {"FAVS.-O-"}},
    };
    startc();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setpatterns(c.patterns);
        scandir();
        entrylist want = dirs;
        for (const std::string &f : c.files)
            want.push_back({f, 0});
        EXPECT_EQ(entries(), want);
    }
}

TEST_F(scan, SubdirectoryListsDotDotFirstAndNeverDot)
{
    drive.mkdir("GAMES/OLD");
    drive.write("GAMES/PONG.EXE", "x");
    startc();
    scandir();
    enter("GAMES");

    EXPECT_STREQ(state.path, "c:\\GAMES\\");
    EXPECT_EQ(entries(), (entrylist{{"..", -1}, {"OLD", -1}, {"PONG.EXE", 0}}));
}

/* The table and path as one line: "path|name name ...". */
std::string tableline()
{
    std::string line = std::string(state.path) + "|";
    for (int i = 0; i < state.count; i++)
        line += std::string(i ? " " : "") + state.name[i];
    return line;
}

/* An unreadable directory still has its way back up. Mode bits cannot keep
 * root out, so the walk runs in a child that gives up root first. */
TEST_F(scan, UnreadableDirectoryStillListsDotDot)
{
    drive.write("LOCKED/SECRET.TXT", "x");
    drive.mkdir("LOCKED/INNER");
    // The child may run under another user id, which needs search permission on the scratch
    // directory to reach LOCKED at all.
    ASSERT_EQ(chmod(drive.path.c_str(), 0755), 0);
    // 0311 lets the directory be entered but not read; 0000 allows neither. Both must give the
    // same listing.
    for (mode_t mode : {0311, 0000}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(drive.host("LOCKED").c_str(), mode), 0);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // The group goes first: once the user id is given up, the process may no longer change
            // its group.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(1);
            startc();
            scandir();
            // An assertion failing in the child is not counted by the parent. It shows up there as
            // a wrong string or exit status instead.
            enter("LOCKED");
            std::string seen = tableline() + "\n";
            enter("..");
            seen += tableline() + "\n";
            // _exit() skips destructors and exit handlers, so the child's copy of the fixture does
            // not clean up what the parent still uses.
            _exit(write(out[1], seen.data(), seen.size()) == (ssize_t)seen.size() ? 0 : 1);
        }
        // The parent's copy of the write end must be closed, or read() below would wait for ever
        // instead of seeing end of file.
        close(out[1]);
        std::string seen;
        char buf[256];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            seen.append(buf, (size_t)n);
        close(out[0]);
        int status;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(seen, "c:\\LOCKED\\|..\nc:\\|LOCKED\n");
    }
    // Gives the owner access to the contents again after the last round left the mode at 0000.
    chmod(drive.host("LOCKED").c_str(), 0755);
}

TEST_F(scan, WalksDownAndBackUpToTheRoot)
{
    drive.mkdir("GAMES/OLD/DEEP");
    startc();
    scandir();
    struct {
        const char *enter;
        const char *path;
        const char *first;       /* entry 0 afterwards */
    } steps[] = {
        {"GAMES", "c:\\GAMES\\", ".."},
        {"OLD", "c:\\GAMES\\OLD\\", ".."},
        {"..", "c:\\GAMES\\", ".."},
        {"..", "c:\\", "GAMES"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.path);
        enter(s.enter);
        EXPECT_STREQ(state.path, s.path);
        ASSERT_GT(state.count, 0);
        EXPECT_STREQ(state.name[0], s.first);
    }
}

TEST_F(scan, PutsCursorAndPointerOnTheFirstEntry)
{
    drive.write("A.EXE", "x");
    mousedriverattach(1);
    ASSERT_NE(mousereset(), 0);
    startc();
    // Start values other than zero, so that the zeros checked below can only come from the scan.
    state.column = 3;
    state.row = 7;
    state.mouseentry = 157;
    mousemoveto(320, 200);

    scandir();

    EXPECT_EQ(state.column, 0);
    EXPECT_EQ(state.row, 0);
    EXPECT_EQ(state.mouseentry, 0);
    // The mouse fields are refreshed by a status call; without it they would not show where the
    // scan put the pointer.
    mousestatus();
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);
}

TEST_F(scan, ShowsTheWaitingMessageOnACleanScreen)
{
    startc();
    congoto(10, 20);
    conprint("left over");
    scandir();

    std::string message = "Waiting for Directory   (CD-ROM is not so fast!)";
    EXPECT_EQ(text(1, 1, vgacolumns), message + std::string(vgacolumns - message.size(), ' '));
    EXPECT_EQ(text(1, 20, vgacolumns), std::string(vgacolumns, ' '));
}

/* A refused letter scans nothing: a file made since the last scan stays
 * unlisted, and the marks and the cursor stay where they were. */
TEST_F(scan, RefusedDriveLeavesTableAndPathAsTheyWere)
{
    drive.mkdir("GAMES");
    drive.write("GAMES/A.EXE", "x");
    startc();
    scandir();
    enter("GAMES");
    // entries() includes the marks, so this mark on A.EXE would reveal a rescan even if the names
    // came out the same.
    state.mark[1] = 1;
    setcursor(1);
    entrylist before = entries();
    int dosdrive = dosgetdrive();
    drive.write("GAMES/NEW.EXE", "x");

    // Only C: is mapped, so Q: is refused. The letter is just a request, and curdrive must stay 3.
    state.driveletter = 'q';
    scandir();

    EXPECT_EQ(entries(), before);
    EXPECT_EQ(cursorentry(), 1);
    EXPECT_STREQ(state.path, "c:\\GAMES\\");
    EXPECT_EQ(state.curdrive, 3);
    EXPECT_EQ(dosgetdrive(), dosdrive);
}

/* Entering a directory scans the drive being browsed, whatever letter a
 * refused drive change left behind. */
TEST_F(scan, EnteringAfterARefusedDriveScansTheNewDirectory)
{
    drive.mkdir("GAMES");
    drive.write("GAMES/PONG.EXE", "x");
    startc();
    scandir();
    // The refused scan leaves 'q' in driveletter while the table still holds the root of C:, so
    // GAMES can still be entered.
    state.driveletter = 'q';
    scandir();

    enter("GAMES");

    EXPECT_EQ(state.driveletter, 'c');
    EXPECT_STREQ(state.path, "c:\\GAMES\\");
    EXPECT_EQ(entries(), (entrylist{{"..", -1}, {"PONG.EXE", 0}}));
}

TEST_F(scan, ADriveChangeStartsAtThatDrivesCurrentDirectory)
{
    scratchdir other;
    other.mkdir("WORK");
    other.write("WORK/NOTES.TXT", "x");
    drive.mkdir("GAMES");
    drive.write("GAMES/PONG.EXE", "x");
    // D: becomes the current drive with WORK as its directory, while C: stands at its root.
    mapdrives("c=" + drive.path + ";d=" + other.path, other.host("WORK"));
    startbrowsing();
    ASSERT_STREQ(state.path, "d:\\WORK\\");

    struct {
        char letter;             /* 0: enter GAMES instead */
        const char *path;
        int curdrive;
    } steps[] = {
        {'c', "c:\\", 3},
        {0, "c:\\GAMES\\", 3},
        {'d', "d:\\WORK\\", 4},
        {'c', "c:\\", 3},        /* not where C: was last browsed */
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.path);
        if (s.letter) {
            state.driveletter = s.letter;
            scandir();
        } else {
            enter("GAMES");
        }
        EXPECT_STREQ(state.path, s.path);
        EXPECT_EQ(state.curdrive, s.curdrive);
        EXPECT_EQ(dosgetdrive(), s.curdrive - 1);
    }
    EXPECT_GE(indexof("GAMES"), 0);
}

TEST_F(scan, SameDriveRescansPathUnchanged)
{
    drive.mkdir("GAMES");
    startc();
    scandir();
    enter("GAMES");
    drive.write("GAMES/NEW.EXE", "x");

    // Asking for the drive already browsed keeps the path. Taking the DOS current directory, as a
    // real drive change does, would fall back to "c:\".
    state.driveletter = 'c';
    scandir();

    EXPECT_STREQ(state.path, "c:\\GAMES\\");
    EXPECT_EQ(entries(), (entrylist{{"..", -1}, {"NEW.EXE", 0}}));
}

TEST_F(scan, StopsAt220DirectoriesAnd300Entries)
{
    struct {
        int dirs, files;
        // Directories stop at 220 and files fill what is left of 300: 230 and 100 give 220 + 80,
        // and 350 files alone give 300. The last case, 224 entries, stays below both limits.
        int listeddirs, listedfiles;
    } cases[] = {
        {230, 100, 220, 80},
        {0, 350, 0, 300},
        {219, 5, 219, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.dirs) + " directories, " + std::to_string(c.files) + " files");
        scratchdir d;
        char name[16];
        for (int i = 0; i < c.dirs; i++) {
            // Zero-padded numbers make alphabetical order the same as numeric order, so entry i
            // can be checked by its number.
            snprintf(name, sizeof name, "D%03d", i);
            d.mkdir(name);
        }
        for (int i = 0; i < c.files; i++) {
            snprintf(name, sizeof name, "F%03d.EXE", i);
            d.write(name, "x");
        }
        mapdrives("c=" + d.path, d.path);
        // Each round maps a new directory as C:, so path and drive are set afresh before the scan.
        startbrowsing();
        scandir();

        ASSERT_EQ(state.count, c.listeddirs + c.listedfiles);
        for (int i = 0; i < state.count; i++) {
            int isdir = i < c.listeddirs;
            // File numbers start again at 0 after the directories: with 220 listed, entry 220 is
            // F000.EXE.
            snprintf(name, sizeof name, isdir ? "D%03d" : "F%03d.EXE", isdir ? i : i - c.listeddirs);
            EXPECT_STREQ(state.name[i], name);
            EXPECT_EQ(state.mark[i], isdir ? -1 : 0);
        }
    }
}

TEST_F(scan, NeverGrowsPathPastEightyCharacters)
{
    /* c:\ and seven levels of nine make 66 characters; ABCDEFGH.IJ\ makes 78;
     * then A\ fills path to 80 exactly and AB\ would need 81. */
    std::string deep;
    for (int i = 0; i < 7; i++)
        deep += "AAAAAAAA/";
    deep += "ABCDEFGH.IJ";
    drive.mkdir(deep + "/A");
    drive.mkdir(deep + "/AB");
    startc();
    scandir();
    for (int i = 0; i < 7; i++)
        enter("AAAAAAAA");
    enter("ABCDEFGH.IJ");
    std::string at78 = "c:\\";
    for (int i = 0; i < 7; i++)
        at78 += "AAAAAAAA\\";
    at78 += "ABCDEFGH.IJ\\";
    ASSERT_STREQ(state.path, at78.c_str());
    ASSERT_EQ(entries(), (entrylist{{"..", -1}, {"A", -1}, {"AB", -1}}));

    // The cursor is put on AB because a scan would move it to row 0; row 2 afterwards shows that
    // the refused entry did not scan.
    setcursor(2);
    enter("AB");
    EXPECT_STREQ(state.path, at78.c_str());
    EXPECT_EQ(entries(), (entrylist{{"..", -1}, {"A", -1}, {"AB", -1}}));
    EXPECT_EQ(state.row, 2);

    enter("A");
    EXPECT_STREQ(state.path, (at78 + "A\\").c_str());
    // With 80 characters the terminating NUL stands at index 80, so path needs room for at least
    // 81.
    EXPECT_EQ(state.path[80], 0);
    EXPECT_EQ(state.row, 0);
}

} // namespace
