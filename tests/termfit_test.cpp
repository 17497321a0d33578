/* Terminals that cannot carry the grid: which they are, and that such a
 * terminal is told why and left exactly as it was. */
#include "machine/console.h"
#include "machine/host/pc.h"
#include "machine/host/term.h"
#include "tests/support/ptyterm.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <setjmp.h>
#include <string.h>

#include <string>

namespace {

/* The adapter in the grid's 50 rows, so that a draw shows the grid. */
void gridadapter()
{
    adapterpoweron();
    conmode(gridmode);
}

/* What f wrote to standard error, and the status it ended with (-1: none). */
std::string stderrof(void (*f)(), int &status)
{
    int pipefd[2];
    EXPECT_EQ(pipe2(pipefd, O_NONBLOCK), 0);
    int saved = dup(2);
    dup2(pipefd[1], 2);
    jmp_buf jump;
    status = -1;
    pcexitjump = &jump;
    if (setjmp(jump) == 0)
        f();
    else
        status = pcexitstatus;
    pcexitjump = nullptr;
    dup2(saved, 2);
    close(saved);
    close(pipefd[1]);
    std::string got = readall(pipefd[0]);
    close(pipefd[0]);
    return got;
}

TEST(termfit, whichterminalscarrythegrid)
{
    struct fitcase {
        const char *term;
        int fits;
    };
    const fitcase cases[] = {
        {"dumb", 0},             /* neither places the cursor nor clears */
        {"xterm-256color", 1},
        {"vt100", 1},            /* no colour, but placing and clearing */
        {"linux", 1},
        {"tmux-256color", 1},
    };
    for (const fitcase &c : cases) {
        SCOPED_TRACE(c.term);
        ptyterm t(24, 80, c.term);
        EXPECT_EQ(termfits(t.near), c.fits);
    }
}

TEST(termfit, anunfitterminalistoldandlefttouched)
{
    gridadapter();
    ptyterm t(24, 80, "dumb");
    termios before = t.settings();
    int status;
    std::string said = stderrof([] { termdraw(); }, status);
    EXPECT_EQ(status, 4);
    EXPECT_NE(said.find("\"dumb\" cannot place the cursor or clear the screen"), std::string::npos)
        << said;
    EXPECT_EQ(t.output(), "") << "not one byte to the terminal";
    termios after = t.settings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

TEST(termfit, afitterminalisnotstopped)
{
    gridadapter();
    ptyterm t(50, 80, "vt100");
    int status;
    std::string said = stderrof([] { termdraw(); }, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(said, "");
    EXPECT_NE(t.output(), "");
}

} // namespace
