/* The terminal on a real pseudo-terminal: what it writes, read back through
 * a small model of the terminal, and what it does with keys, reports, signals. */
#include "core/browser.h"
#include "machine/host/pc.h"
#include "machine/host/render.h"
#include "machine/host/term.h"
#include "tests/support/ptyterm.h"
#include "tests/support/screen.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

/* The adapter as the grid shows it: mode 3 with the 8x8 set, 50 rows. */
void gridscreen()
{
    adapterpoweron();
    regpack p = {};
    p.ax = 0x1112;
    adapterint10(&p);
    ASSERT_EQ(vga.rows, 50);
}

void gotoxy(int row, int column)
{
    regpack p = {};
    p.ax = 0x0200;
    p.dx = (uint16_t)(row << 8 | column);
    adapterint10(&p);
}

/* Characters with an attribute from a place on, as the console writes them. */
void put(int row, int column, const std::string &text, uint8_t attr)
{
    for (size_t i = 0; i < text.size(); i++) {
        gotoxy(row, column + (int)i);
        regpack p = {};
        p.ax = (uint16_t)(0x0900 | (uint8_t)text[i]);
        p.bx = attr;
        p.cx = 1;
        adapterint10(&p);
    }
}

void hidecursor()
{
    regpack p = {};
    p.ax = 0x0100;
    p.cx = 0x2000;
    adapterint10(&p);
}

void modeset(uint8_t mode)
{
    regpack p = {};
    p.ax = mode;
    adapterint10(&p);
}

/* Where the driver has the pointer and which buttons it holds. */
std::vector<int> pointer()
{
    regs r = {};
    r.ax = 3;
    int86(0x33, &r);
    return {r.cx / 8, r.dx / 8, r.bx};
}

/* One cell of video memory and what a terminal of each kind must show. */
struct glyphcase {
    uint8_t ch, attr;
    const char *glyph;
    int fg16, bg16;                      /* a 256-colour terminal */
    int fg8, bg8;                        /* an 8-colour one, bright by bold */
    bool bold8, blink;
};

const glyphcase glyphs[] = {
    {0x01, 0x01, "☺", 4, 0, 4, 0, false, false},       /* DOS blue is ANSI 4 */
    {0xB3, 0x04, "│", 1, 0, 1, 0, false, false},       /* DOS red is ANSI 1 */
    {0x41, 0x06, "A", 3, 0, 3, 0, false, false},       /* brown is yellow 3 */
    {0x41, 0x0E, "A", 11, 0, 3, 0, true, false},       /* yellow: bright brown */
    {0x7F, 0x1F, "⌂", 15, 4, 7, 4, true, false},       /* white on blue */
    {0x00, 0x47, " ", 7, 1, 7, 1, false, false},       /* 00h is blank */
    {0xDB, 0x83, "█", 6, 0, 6, 0, false, true},        /* cyan, blinking */
    {0x03, 0x25, "♥", 5, 2, 5, 2, false, false},       /* magenta on green */
    {0xFF, 0x70, " ", 0, 7, 0, 7, false, false},       /* black on light grey */
    {0x02, 0x08, "☻", 8, 0, 0, 0, true, false},        /* dark grey */
    {0xCD, 0x79, "═", 12, 7, 4, 7, true, false},       /* light blue on grey */
    {0x10, 0x0A, "►", 10, 0, 2, 0, true, false},
    {0x87, 0x0D, "ç", 13, 0, 5, 0, true, false},
    {0x41, 0x07, "A", 7, 0, 7, 0, false, false},       /* the usual light grey */
};

class rendering : public ::testing::TestWithParam<const char *> {};

TEST_P(rendering, glyphsandcolours)
{
    bool sixteen = std::string(GetParam()) == "xterm-256color";
    gridscreen();
    for (size_t i = 0; i < sizeof glyphs / sizeof *glyphs; i++)
        put((int)i * 2, 3 + (int)i, std::string(1, (char)glyphs[i].ch), glyphs[i].attr);
    hidecursor();
    ptyterm t(50, 80, GetParam());
    termdraw();
    t.output();
    for (size_t i = 0; i < sizeof glyphs / sizeof *glyphs; i++) {
        const glyphcase &g = glyphs[i];
        const termcell &k = t.screen.grid[i * 2][3 + i];
        SCOPED_TRACE("cell " + std::to_string(i) + ", attribute " + std::to_string(g.attr));
        EXPECT_EQ(k.ch, g.glyph);
        EXPECT_EQ(k.fg, sixteen ? g.fg16 : g.fg8);
        EXPECT_EQ(k.bg, sixteen ? g.bg16 : g.bg8);
        EXPECT_EQ(k.bold, sixteen ? false : g.bold8);
        EXPECT_EQ(k.blink, g.blink);
    }
    const termcell &plain = t.screen.grid[49][79];
    EXPECT_EQ(plain.ch, " ");
    EXPECT_EQ(plain.bg, 0) << "the rest of the screen is black, as the adapter's is";
}

TEST_P(rendering, anunchangedscreenwritesnothing)
{
    gridscreen();
    put(10, 10, "HELLO", 0x1E);
    hidecursor();
    ptyterm t(50, 80, GetParam());
    termdraw();
    EXPECT_GT(t.output().size(), 100u);
    termdraw();
    EXPECT_EQ(t.output(), "");
    put(10, 12, "X", 0x1E);
    termdraw();
    std::string one = t.output();
    EXPECT_LT(one.size(), 64u) << "one changed cell, not a frame";
    EXPECT_EQ(t.screen.text(10).substr(10, 5), "HEXLO");
}

INSTANTIATE_TEST_SUITE_P(terminals, rendering,
                         ::testing::Values("xterm-256color", "xterm"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param) == "xterm" ? "eightcolours" : "colours256";
                         });

/* Whether thread tid is asleep in poll, as a wait that blocks is. */
bool sleepsinpoll(pid_t tid)
{
    std::string task = "/proc/self/task/" + std::to_string(tid);
    std::ifstream stat(task + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S')
        return false;
    std::ifstream calls(task + "/syscall");
    long number = -1;
    calls >> number;
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}

/* Text on rows 0, 10, 30 and 49, each telling its row. */
void rowmarks()
{
    gridscreen();
    for (int row : {0, 10, 30, 49})
        put(row, 0, "row" + std::to_string(row), 0x07);
}

TEST(window, asmallterminalfollowsthecursor)
{
    rowmarks();
    ptyterm t(24, 80, "xterm-256color");
    struct step {
        int cursor;                      /* the adapter's cursor row */
        int top;                         /* the first row the terminal shows */
    };
    const step steps[] = {{0, 0}, {23, 0}, {30, 7}, {49, 26}, {40, 26}, {10, 10}, {0, 0}};
    for (const step &s : steps) {
        gotoxy(s.cursor, 5);
        termdraw();
        t.output();
        SCOPED_TRACE("cursor on row " + std::to_string(s.cursor));
        EXPECT_EQ(renderwindow.top, s.top);
        for (int row : {0, 10, 30, 49}) {
            if (row < s.top || row >= s.top + 24)
                continue;
            std::string label = "row" + std::to_string(row);
            EXPECT_EQ(t.screen.text(row - s.top).substr(0, label.size()), label);
        }
    }
}

TEST(window, pointerreportsareoffsetbythewindow)
{
    rowmarks();
    ptyterm t(24, 80, "xterm-256color");
    gotoxy(49, 0);
    termdraw();
    t.output();
    ASSERT_EQ(renderwindow.top, 26);
    t.type("\x1b[<0;5;3M");
    EXPECT_EQ(doskeywaiting(), 0) << "a report alone is no key";
    EXPECT_EQ(pointer(), (std::vector<int>{4, 28, 1}));
    t.type("\x1b[<0;5;3m\x1b[<35;80;24M");
    doskeywaiting();
    EXPECT_EQ(pointer(), (std::vector<int>{79, 49, 0}));
}

TEST(window, reportsarecollectedwhilethewaitsleeps)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    t.type("\x1b[<2;7;9Mk");
    doswait(100);
    EXPECT_EQ(pointer(), (std::vector<int>{6, 8, 2})) << "no key call came between";
    EXPECT_EQ(doskeyread(), 'k');
    t.type("\x1b[<2;7;9m");
    doswait(100);
    EXPECT_EQ(pointer()[2], 0);
}

TEST(window, aresizeredrawsinthenewsize)
{
    rowmarks();
    ptyterm t(24, 80, "xterm-256color");
    gotoxy(0, 0);
    termdraw();
    t.output();
    EXPECT_EQ(t.screen.text(10).substr(0, 5), "row10");
    winsize ws = {50, 80, 0, 0};
    ASSERT_EQ(ioctl(t.master, TIOCSWINSZ, &ws), 0);
    t.screen.resize(50, 80);
    raise(SIGWINCH);
    termdraw();
    t.output();
    EXPECT_EQ(renderwindow.rows, 50);
    EXPECT_EQ(t.screen.text(30).substr(0, 5), "row30");
    EXPECT_EQ(t.screen.text(49).substr(0, 5), "row49");
}

TEST(window, anarrowterminalkeepsthecursorsnameinview)
{
    gridscreen();
    put(0, 39, "ABCDEFGH.TXT", 0x07);
    ptyterm t(24, 40, "xterm-256color");
    struct step {
        int cursor;                      /* the adapter's cursor column */
        int left;                        /* the first column the terminal shows */
    };
    /* the cursor stands just after a name: coming back from the right, the
     * window must take in the whole name before it, not only the cursor */
    const step steps[] = {{5, 0}, {79, 40}, {51, 39}, {12, 0}};
    for (const step &s : steps) {
        gotoxy(0, s.cursor);
        termdraw();
        t.output();
        SCOPED_TRACE("cursor in column " + std::to_string(s.cursor));
        EXPECT_EQ(renderwindow.left, s.left);
        if (s.left == 39)
            EXPECT_EQ(t.screen.text(0).substr(0, 12), "ABCDEFGH.TXT");
    }
}

TEST(window, aresizebetweenlargesizesdrawseverything)
{
    rowmarks();
    ptyterm t(50, 80, "xterm-256color");
    gotoxy(0, 0);
    termdraw();
    t.output();
    winsize ws = {60, 100, 0, 0};
    ASSERT_EQ(ioctl(t.master, TIOCSWINSZ, &ws), 0);
    t.screen.resize(60, 100);
    t.screen.clear();                    /* whatever the terminal made of its new size */
    raise(SIGWINCH);
    termdraw();
    t.output();
    for (int row : {0, 10, 30, 49}) {
        std::string label = "row" + std::to_string(row);
        EXPECT_EQ(t.screen.text(row).substr(0, label.size()), label);
    }
}

/* More keys at once than the key queue holds, and more bytes than the
 * input holds: every key comes out in order with nothing more typed, also
 * when sleeps took the input in while the queue was full. */
TEST(input, aburstbeyondthequeuecomesoutwhole)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    struct burst {
        const char *key;
        int scan, count, sleeps;
    };
    const burst bursts[] = {
        {"\x1b[B", 80, 40, 0},
        {"\x1b[A", 72, 100, 4},
        {"\x1bOC", 77, 120, 6},
    };
    for (const burst &b : bursts) {
        SCOPED_TRACE(std::to_string(b.count) + " keys, " + std::to_string(b.sleeps) + " sleeps");
        std::string sent;
        std::vector<int> want;
        for (int i = 0; i < b.count; i++) {
            sent += b.key;
            want.push_back(0);
            want.push_back(b.scan);
        }
        sent += "k";
        want.push_back('k');
        t.type(sent);
        for (int i = 0; i < b.sleeps; i++)
            doswait(5);
        std::vector<int> got;
        for (size_t i = 0; i < want.size(); i++)
            got.push_back(doskeyread());
        EXPECT_EQ(got, want);
    }
}

TEST(input, keysthroughtheterminal)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    struct keycase {
        const char *sent;
        std::vector<int> keys;
    };
    const keycase cases[] = {
        {"\x1b[A", {0, 72}},
        {"\x1bOP", {0, 59}},
        {"\x1b", {27}},                  /* lone: after the wait */
        {"\x03", {3}},                   /* Ctrl-C is a key, not SIGINT */
        {"\x1c", {28}},                  /* so is Ctrl-\, not SIGQUIT */
        {"\r", {13}},
        {"\x7f", {8}},
        {"q", {'q'}},
    };
    for (const keycase &k : cases) {
        SCOPED_TRACE(k.sent);
        t.type(k.sent);
        std::vector<int> got;
        for (size_t i = 0; i < k.keys.size(); i++)
            got.push_back(doskeyread());
        EXPECT_EQ(got, k.keys);
    }
    t.type("z");
    EXPECT_EQ(doskeywaiting(), 1);
    EXPECT_EQ(doskeyread(), 'z');
}

/* After the program placed the pointer, the next look at the keys does
 * not wait: the pass that reads the pointer comes first, as in a loop that
 * never blocks, also when a key came between. */
TEST(input, aplacedpointerisreadbeforeanywait)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    regs r = {};
    r.ax = 4;
    r.cx = 200;
    r.dx = 80;
    int86(0x33, &r);
    t.type("k");
    EXPECT_EQ(doskeyread(), 'k');
    pid_t self = (pid_t)syscall(SYS_gettid);
    std::atomic<bool> done(false);
    std::thread typist([&] {
        while (!done && !sleepsinpoll(self))
            usleep(1000);
        if (!done)
            t.type("z");
    });
    int waiting = doskeywaiting();
    done = true;
    typist.join();
    EXPECT_EQ(waiting, 0) << "the wait slept before the pointer was looked at";
    EXPECT_EQ(pointer(), (std::vector<int>{25, 10, 0}));
}

bool has(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

const char *const reportsoff[] = {"\x1b[?1003l", "\x1b[?1006l", "\x1b[?1000l", "\x1b[?1002l"};

/* The user's terminal back: reports off before the main screen, cooked. */
void expectgiven(const std::string &out, const termios &now)
{
    for (const char *off : reportsoff)
        EXPECT_TRUE(has(out, off)) << "missing " << off + 1;
    size_t main = out.find("\x1b[?1049l");
    ASSERT_NE(main, std::string::npos) << "the main screen is not back";
    EXPECT_LT(out.find("\x1b[?1003l"), main) << "reports must stop before the main screen";
    EXPECT_TRUE(now.c_lflag & ICANON);
    EXPECT_TRUE(now.c_lflag & ECHO);
}

TEST(screens, thegridsetsupthealternatescreenandreports)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    std::string out = t.output();
    EXPECT_TRUE(has(out, "\x1b[?1049h"));
    EXPECT_TRUE(has(out, "\x1b[?1003h\x1b[?1006h"));
    termios raw = t.settings();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(raw.c_iflag & ICRNL) << "Enter must arrive as CR";
}

TEST(screens, amodesetgivestheuserhisterminal)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    t.type("\x1b[<35;3;3Mq\x1b[<35;4;3M");   /* in flight while reports go off */
    t.answer();
    modeset(3);
    termdraw();
    expectgiven(t.output(), t.settings());
    EXPECT_EQ(doskeyread(), 'q') << "a key among the drained reports is kept";
    termdraw();
    EXPECT_EQ(t.output(), "") << "a 25-row adapter stays on the user's screen";
}

/* A button held when the adapter leaves the grid (a left click starting
 * a run) keeps the grid and its reports until the release comes: only then
 * can the wait for the release end, and only then is the terminal given back. */
TEST(screens, aheldbuttonkeepsreportsonuntilitsrelease)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    t.type("\x1b[<0;5;5M");
    EXPECT_EQ(doskeywaiting(), 0);
    ASSERT_EQ(pointer()[2], 1);
    modeset(3);
    termdraw();
    EXPECT_FALSE(has(t.output(), "\x1b[?1003l")) << "reports went off with the button down";
    EXPECT_EQ(pointer()[2], 1) << "the button is still down";
    t.type("\x1b[<0;5;5m");
    EXPECT_EQ(pointer()[2], 0) << "the release was seen";
    t.answer();
    termdraw();
    expectgiven(t.output(), t.settings());
}

/* Bytes the terminal sent that no one has read: what would reach the
 * user's shell or a command. */
int unread(const ptyterm &t)
{
    int n = -1;
    ioctl(t.near, FIONREAD, &n);
    return n;
}

/* One grid shown and left again; what the terminal was sent meanwhile. */
std::string gridandback(ptyterm &t, const std::string &typed)
{
    gridscreen();
    termdraw();
    std::string out = t.output();
    t.type(typed);
    modeset(3);
    termdraw();
    return out + t.output();
}

/* A terminal that answers the status request is asked at every leaving,
 * and what it sent before the answer is read, none of it left behind. */
TEST(answers, aterminalthatanswersleavesnothingbehind)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    EXPECT_TRUE(has(t.output(), "\x1b[5n")) << "asked when the grid is first shown";
    t.answer();
    doswait(20);
    for (int i = 0; i < 3; i++) {
        std::string out = gridandback(t, "\x1b[<35;3;3M\x1b[<35;4;3M\x1b[0n");
        EXPECT_TRUE(has(out, "\x1b[?1003l\x1b[?1006l\x1b[?1000l\x1b[?1002l\x1b[5n"));
        EXPECT_EQ(out.find("\x1b[5n"), out.rfind("\x1b[5n")) << "asked once a leaving";
        EXPECT_EQ(unread(t), 0);
    }
}

/* A terminal that never answers is asked once; after that no leaving asks
 * or waits for an answer, and the reports on their way are still read. */
TEST(answers, aterminalthatneveranswersisaskedonce)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    EXPECT_TRUE(has(t.output(), "\x1b[5n"));
    modeset(3);
    termdraw();                          /* the first leaving learns it */
    t.output();
    for (int i = 0; i < 3; i++) {
        std::string out = gridandback(t, "\x1b[<35;3;3M");
        EXPECT_FALSE(has(out, "\x1b[5n")) << "asked again";
        EXPECT_TRUE(has(out, "\x1b[?1003l"));
        EXPECT_EQ(unread(t), 0);
    }
    gridscreen();
    termdraw();
    t.output();
    termrestore();
    EXPECT_FALSE(has(t.output(), "\x1b[5n")) << "asked at the way out";
}

TEST(screens, aquickmodesetbetweendrawsstillleaves)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    t.answer();
    modeset(3);
    regpack p = {};
    p.ax = 0x1112;
    adapterint10(&p);
    termdraw();
    std::string out = t.output();
    size_t left = out.find("\x1b[?1049l"), back = out.rfind("\x1b[?1049h");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(left, back);
}

/* The bells in what the terminal wrote, not counting the ends of OSC strings. */
long bells(const std::string &out)
{
    long n = 0;
    for (size_t i = 0; i < out.size(); i++) {
        if (out.compare(i, 2, "\x1b]") == 0)
            i = std::min(out.find('\a', i), out.size());
        else if (out[i] == '\a')
            n++;
    }
    return n;
}

void bell()
{
    regpack p = {};
    p.ax = 0x0E07;
    adapterint10(&p);
}

/* A BEL printed rings the terminal's bell, on the grid and on the user's
 * screen, once each. */
TEST(screens, abellringstheterminal)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    bell();
    termdraw();
    EXPECT_EQ(bells(t.output()), 1);
    termdraw();
    EXPECT_EQ(bells(t.output()), 0) << "rung once only";
    t.answer();
    modeset(3);
    termdraw();
    t.output();
    bell();
    termrelease();
    EXPECT_EQ(bells(t.output()), 1) << "rung before the command";
    termreclaim();
}

/* In the user's mode a command sees what a PC would show: the screen the
 * mode set cleared, the text printed on it, the cursor where it stands;
 * nothing of what the terminal showed before. Shown again only after a change. */
TEST(screens, acommandfollowswhattheusersmodeshows)
{
    ptyterm t(30, 90, "xterm-256color");
    t.screen.feed("an old line of the shell\r\n$ ");
    gridscreen();
    termdraw();
    t.output();
    t.answer();
    modeset(3);
    put(11, 34, "ONE.TXT", 0x1E);
    put(24, 0, "\x01", 0x07);
    gotoxy(13, 0);
    termrelease();
    t.output();
    ASSERT_FALSE(t.screen.alternate);
    EXPECT_EQ(t.screen.text(11), std::string(34, ' ') + "ONE.TXT" + std::string(49, ' '));
    EXPECT_EQ(t.screen.grid[24][0].ch, "☺");
    for (int row : {0, 1})
        EXPECT_EQ(t.screen.text(row), std::string(90, ' ')) << "row " << row << " still shown";
    EXPECT_EQ(std::make_pair(t.screen.r, t.screen.c), std::make_pair(13, 0));
    termreclaim();
    t.screen.feed("output of the command");
    termrelease();
    EXPECT_EQ(t.output(), "") << "nothing new to show";
    termreclaim();
}

TEST(screens, releaseandreclaim)
{
    gridscreen();
    put(5, 5, "GRID", 0x1F);
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    t.answer();
    termrelease();
    expectgiven(t.output(), t.settings());
    termdraw();
    EXPECT_EQ(t.output(), "") << "a released terminal is the command's";
    termreclaim();
    termdraw();
    std::string out = t.output();
    EXPECT_TRUE(has(out, "\x1b[?1049h"));
    EXPECT_TRUE(has(out, "\x1b[?1003h\x1b[?1006h"));
    EXPECT_EQ(t.screen.text(5).substr(5, 4), "GRID") << "the whole grid drawn again";
}

TEST(screens, restoreasasignalhandlerdoes)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    t.answer();
    termrestore();
    std::string out = t.output();
    expectgiven(out, t.settings());
    EXPECT_TRUE(has(out, "\x1b[?25h")) << "the cursor shown again";
}

/* Every descriptor on the terminal closes when a command is started. */
TEST(screens, commandsinheritnoterminaldescriptor)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    std::string slave = ptsname(t.master);
    DIR *dir = opendir("/proc/self/fd");
    ASSERT_NE(dir, nullptr);
    int found = 0;
    while (dirent *e = readdir(dir)) {
        int fd = atoi(e->d_name);
        if (e->d_name[0] == '.' || fd == dirfd(dir) || fd == t.near)
            continue;
        char target[256];
        ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target,
                             sizeof target - 1);
        if (n <= 0 || std::string(target, (size_t)n) != slave)
            continue;
        found++;
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd << " is inherited";
    }
    closedir(dir);
    EXPECT_GE(found, 1);
}

/* A child on the terminal showing the grid, ended by a signal: the
 * terminal is given back, and the child still dies of that signal. */
class endings : public ::testing::TestWithParam<int> {};

TEST_P(endings, asignalgivestheterminalback)
{
    gridscreen();
    ptyterm t(50, 80, "xterm-256color");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit nocore = {0, 0};
        setrlimit(RLIMIT_CORE, &nocore);
        termdraw();
        raise(GetParam());
        _exit(99);
    }
    t.answer();
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    std::string out = t.output();
    ASSERT_TRUE(has(out, "\x1b[?1003h"));
    expectgiven(out.substr(out.find("\x1b[?1003h")), t.settings());
}

INSTANTIATE_TEST_SUITE_P(signals, endings,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(sigabbrev_np(i.param));
                         });

TEST(screens, ctrlzstopswiththeterminalbackandcontinueredraws)
{
    gridscreen();
    put(7, 7, "STOPPED", 0x1F);
    ptyterm t(50, 80, "xterm-256color");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0);           /* a group of its own can always be stopped */
        termdraw();
        raise(SIGTSTP);
        termdraw();
        _exit(0);
    }
    t.answer();
    int status;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    std::string out = t.output();
    expectgiven(out.substr(out.find("\x1b[?1003h")), t.settings());
    t.screen.clear();
    kill(pid, SIGCONT);
    t.answer();
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    out = t.output();
    size_t back = out.find("\x1b[?1003h");
    ASSERT_NE(back, std::string::npos) << "reports on again after SIGCONT";
    EXPECT_TRUE(has(out, "\x1b[?1049h"));
    EXPECT_TRUE(has(out.substr(0, out.find("\x1b[?1049l", back)), "STOPPED"));
}

TEST(screens, aterminalncursesdoesnotknowisnoterminal)
{
    gridscreen();
    ptyterm t(50, 80, "no-such-terminal");
    termdraw();
    EXPECT_EQ(t.output(), "");
    regs r = {};
    r.ax = 0x21;
    int86(0x33, &r);
    EXPECT_EQ(r.ax, 0x21) << "no reports can be had: the driver is absent";
    EXPECT_TRUE(t.settings().c_lflag & ICANON);
}

/* Without a terminal the keys come from standard input, as a pipe gives
 * them; with none piped yet the wait blocks instead of spinning. */
TEST(noterminal, keysfromstandardinput)
{
    int saved = dup(0), p[2];
    ASSERT_EQ(pipe(p), 0);
    dup2(p[0], 0);
    close(p[0]);
    pid_t self = (pid_t)syscall(SYS_gettid);
    std::atomic<bool> done(false);
    ssize_t wrote = 0;
    std::thread typist([&] {
        while (!done && !sleepsinpoll(self))
            usleep(1000);
        if (!done)
            wrote = write(p[1], "a\x1b[B\n", 5);
    });
    int waited = doskeywaiting();
    done = true;
    typist.join();
    EXPECT_EQ(waited, 1) << "the wait came back before a key was piped";
    ASSERT_EQ(wrote, 5);
    std::vector<int> got;
    for (int i = 0; i < 4; i++)
        got.push_back(doskeyread());
    EXPECT_EQ(got, (std::vector<int>{'a', 0, 80, 13}));
    close(p[1]);
    EXPECT_EQ(doskeyread(), 27) << "the end of the keys leaves as Escape does";
    EXPECT_EQ(doskeywaiting(), 1);
    termdetach();
    dup2(saved, 0);
    close(saved);
}

/* The cursor coming onto a marked file, whose colours are the cursor's,
 * flashes it in the resting colours first: the terminal shows both, in
 * that order. Resting is DOS green on blue, marked red on cyan. */
TEST(flash, amarkedfileflashesinrestingcoloursunderthecursor)
{
    gridsetup();
    state.count = 3;
    for (int i = 0; i < 3; i++) {
        snprintf(state.name[i], namesize, "%c.TXT", 'A' + i);
        state.mark[i] = 0;
    }
    state.mark[1] = 1;
    drawgrid();
    ptyterm t(50, 80, "xterm-256color");
    termdraw();
    t.output();
    ASSERT_EQ(t.screen.grid[1][0].ch, "B");
    t.screen.watchrow = 1;
    t.screen.watchcolumn = 0;
    drawresting();
    state.prevcolumn = state.column;
    state.prevrow = state.row;
    state.row = 1;
    /* The resting colours must stay long enough to be seen: the move
     * takes at least the flash's 200 ms. */
    auto before = std::chrono::steady_clock::now();
    movecursor();
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    termdraw();
    t.output();
    EXPECT_EQ(t.screen.watched, (std::vector<std::pair<int, int>>{{2, 4}, {1, 6}}));
}

} // namespace
