/* Where the cursor stands, in host names: the text, the window title on
 * the terminals that take one (and the user's title back at every way
 * out), and the row below the grid on terminals taller than it. */
#include "tests/support/ptyterm.h"

#include "core/browser.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

/* A drive whose names a DOS shows otherwise: a long name, a lower-case
 * one, one with a control byte, a long directory with a file in it. */
struct titledrive {
    scratchdir d;
    titledrive()
    {
        d.write("Long name.txt", "");
        d.write("plain.txt", "");
        d.write("bad\x1bname.txt", "");
        d.mkdir("Sub dir");
        d.write("Sub dir/inner.txt", "");
    }
};

/* The browser on the drive's root as start-up leaves it: scanned for
 * text files, the grid drawn, the cursor on the first entry. */
void browse(const titledrive &t)
{
    resetstate();
    mapdrives("d=" + t.d.path, t.d.path);
    state.curdrive = 4;
    state.driveletter = 'd';
    startpath();
    snprintf(state.pattern[1], patternsize, "*.TXT");
    state.patternsection[1] = 1;
    state.patterncount = 2;
    scandir();
    conmode(gridmode);
    drawgrid();
}

/* Where a shown name stands in the table; the test fails without it. */
int entrynamed(const char *shown)
{
    for (int i = 0; i < state.count; i++)
        if (strcmp(state.name[i], shown) == 0)
            return i;
    ADD_FAILURE() << shown << " is not in the grid";
    return 0;
}

/* The shown name of the entry whose host name is host. */
std::string shownof(const titledrive &t, const char *host)
{
    for (int i = 0; i < state.count; i++) {
        char path[4096];
        std::string dos = std::string(state.path) + state.name[i];
        if (dosfshostpath(dos.c_str(), path, sizeof path) == 0 && t.d.host(host) == path)
            return state.name[i];
    }
    ADD_FAILURE() << host << " has no entry";
    return "";
}

std::string whereisnow()
{
    char out[512];
    whereis(out, sizeof out);
    return out;
}

TEST(whereis, thecursorsentryandthedirectoryinhostnames)
{
    titledrive t;
    browse(t);
    std::string prog = program_invocation_short_name, root = t.d.path;
    struct wherecase {
        const char *host;                /* the entry under the cursor */
        std::string want;
    };
    const wherecase cases[] = {
        {"Long name.txt", "Long name.txt (" + root + ") - " + prog},
        {"plain.txt", "plain.txt (" + root + ") - " + prog},
        {"Sub dir", "Sub dir (" + root + ") - " + prog},
        {"bad\x1bname.txt", "bad?name.txt (" + root + ") - " + prog},   /* no escape */
    };
    for (const wherecase &c : cases) {
        SCOPED_TRACE(c.want);
        std::string shown = shownof(t, c.host);
        EXPECT_NE(shown, c.host) << "the grid shows an alias or the upper-case form";
        setcursor(entrynamed(shown.c_str()));
        EXPECT_EQ(whereisnow(), c.want);
    }

    /* a shown name means the file the listing showed: once that file is
     * renamed on the host, the title names no host file for it, as Enter
     * would run none */
    setcursor(entrynamed("PLAIN.TXT"));
    EXPECT_EQ(whereisnow(), "plain.txt (" + root + ") - " + prog);
    ASSERT_EQ(rename(t.d.host("plain.txt").c_str(), t.d.host("Plain.txt").c_str()), 0);
    EXPECT_EQ(whereisnow(), std::string(state.path) + "PLAIN.TXT (" + root + ") - " + prog);

    /* one level down, the directory is the host's, and ".." stays ".." */
    enterdir(entrynamed(shownof(t, "Sub dir").c_str()));
    setcursor(entrynamed(".."));
    EXPECT_EQ(whereisnow(), ".. (" + t.d.host("Sub dir") + ") - " + prog);
    setcursor(entrynamed("INNER.TXT"));
    EXPECT_EQ(whereisnow(), "inner.txt (" + t.d.host("Sub dir") + ") - " + prog);

    /* an empty grid names the directory alone */
    state.count = 0;
    EXPECT_EQ(whereisnow(), t.d.host("Sub dir") + " - " + prog);
}

TEST(whereis, alistentrynamesitslistdirectory)
{
    titledrive t;
    browse(t);
    std::string sub = shownof(t, "Sub dir"), longname = shownof(t, "Long name.txt");
    state.listmode = 1;
    state.listdircount = 2;
    snprintf(state.listdirs[0], listdirsize, "d:\\");
    snprintf(state.listdirs[1], listdirsize, "d:\\%s\\", sub.c_str());
    state.count = 2;
    strcpy(state.name[0], longname.c_str());
    state.listdir[0] = 0;
    strcpy(state.name[1], "INNER.TXT");
    state.listdir[1] = 1;
    std::string prog = program_invocation_short_name;
    setcursor(0);
    EXPECT_EQ(whereisnow(), "Long name.txt (" + t.d.path + ") - " + prog);
    setcursor(1);
    EXPECT_EQ(whereisnow(), "inner.txt (" + t.d.host("Sub dir") + ") - " + prog);
}

bool has(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

/* The two ways the grid goes: a mode set, and the signal path. */
void leavebymodeset()
{
    conmode(3);
    termdraw();
}

void leavebysignal()
{
    termrestore();
}

TEST(title, followsthecursorandgivestheuserstitleback)
{
    titledrive t;
    struct termcase {
        const char *term;
        bool takes;                      /* the terminal takes a title */
    };
    const termcase terms[] = {
        {"xterm-256color", true},        /* xterm's own strings */
        {"tmux-256color", true},         /* terminfo's tsl and fsl */
        {"vt100", false},
        {"linux", false},
    };
    for (const termcase &c : terms) {
        for (void (*leave)() : {leavebymodeset, leavebysignal}) {
            SCOPED_TRACE(std::string(c.term) + (leave == leavebysignal ? ", signal" : ", mode set"));
            browse(t);
            ptyterm p(50, 80, c.term);
            p.screen.title = "the user's title";
            termdraw();
            std::string out = p.output();
            if (!c.takes) {
                EXPECT_FALSE(has(out, "\x1b]")) << "no title on a terminal without one";
                EXPECT_FALSE(has(out, "\x1b[22;0t"));
            } else {
                EXPECT_EQ(p.screen.title, whereisnow());
                /* xterm's own entry also keeps the title around the
                 * alternate screen; ours is kept whatever the entry does */
                ASSERT_FALSE(p.screen.titles.empty());
                for (const std::string &kept : p.screen.titles)
                    EXPECT_EQ(kept, "the user's title");
                drawresting();
                setcursor(entrynamed(shownof(t, "Long name.txt").c_str()));
                drawcursor();
                termdraw();
                p.output();
                EXPECT_TRUE(has(p.screen.title, "Long name.txt (")) << p.screen.title;
                termdraw();
                EXPECT_EQ(p.output(), "") << "an unchanged place sets no title";
            }
            p.answer();
            leave();
            out = p.output();
            EXPECT_EQ(p.screen.title, "the user's title");
            EXPECT_TRUE(p.screen.titles.empty());
            if (c.takes)
                EXPECT_LT(out.find("\x1b[23;0t"), out.find("\x1b[?1049l"))
                    << "the title goes back while the grid is still up";
        }
    }
}

TEST(title, therowbelowthegridontallterminals)
{
    titledrive t;
    for (int rows : {50, 60}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        browse(t);
        ptyterm p(rows, 80, "xterm-256color");
        termdraw();
        p.output();
        std::string first = whereisnow();
        for (int r = 0; r < 50; r++)
            EXPECT_FALSE(has(p.screen.text(r), "(" + t.d.path)) << "row " << r;
        if (rows == 50)
            continue;
        EXPECT_EQ(p.screen.text(50).substr(0, first.size()), first);
        drawresting();
        setcursor(entrynamed(shownof(t, "Long name.txt").c_str()));
        drawcursor();
        termdraw();
        p.output();
        std::string now = whereisnow();
        EXPECT_EQ(p.screen.text(50).substr(0, now.size() + 1), now + " ") << "the old text is gone";
        termdraw();
        EXPECT_EQ(p.output(), "") << "an unchanged screen writes nothing";
        for (int r = 51; r < rows; r++)
            EXPECT_EQ(p.screen.text(r), std::string(80, ' ')) << "row " << r;
        p.answer();
    }
}

} // namespace
