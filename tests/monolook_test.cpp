/* The grid on a terminal without colour (vt100), read back from what the
 * terminal was sent: the cursor, marked files, directories and the rest
 * each keep a look of their own. */
#include "tests/support/ptyterm.h"

#include "core/browser.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "machine/host/render.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

/* A look as the terminal shows it. */
struct look {
    bool reverse, bold, underline;
    bool operator==(const look &) const = default;
};

look lookof(const termcell &k)
{
    return {k.reverse, k.bold, k.underline};
}

const look cursorlook = {true, false, false}, markedlook = {true, false, false},
           dirlook = {false, true, false}, restlook = {false, false, false};

/* A grid of two directories and three files, one of them marked, drawn
 * by the browser in the colours given, the cursor on entry cursor. */
void drawfixture(const int16_t (&colours)[6], int cursor)
{
    resetstate();
    adapterpoweron();
    conmode(gridmode);
    memcpy(state.colors, colours, sizeof state.colors);
    const char *names[] = {"ALPHA", "BETA", "ONE.TXT", "THREE.TXT", "TWO.TXT"};
    const int16_t marks[] = {-1, -1, 1, 0, 0};
    state.count = 5;
    for (int i = 0; i < 5; i++) {
        strcpy(state.name[i], names[i]);
        state.mark[i] = marks[i];
    }
    setcursor(cursor);
    concolor(state.colors[1]);
    conbackground(state.colors[0]);
    drawgrid();
}

TEST(monolook, everyroleofthegridlooksitsown)
{
    struct colourcase {
        const char *what;
        int16_t colours[6];              /* rest bg, fg, marked bg, fg, dir bg, fg */
    };
    const colourcase cases[] = {
        {"every background coloured, bright text", {1, 7, 3, 15, 1, 14}},
        {"the resting background black", {0, 7, 4, 15, 1, 14}},
        {"dark text on light backgrounds", {3, 0, 4, 15, 1, 14}},
    };
    for (const colourcase &c : cases) {
        for (int cursor : {1, 3}) {      /* on a directory, on a plain file */
            SCOPED_TRACE(std::string(c.what) + ", cursor on entry " + std::to_string(cursor));
            drawfixture(c.colours, cursor);
            ptyterm t(50, 80, "vt100");
            termdraw();
            t.output();
            look want[5] = {dirlook, dirlook, markedlook, restlook, restlook};
            want[cursor] = cursorlook;
            for (int i = 0; i < 5; i++) {
                SCOPED_TRACE(state.name[i]);
                EXPECT_EQ(t.screen.text(i).substr(0, strlen(state.name[i])), state.name[i]);
                const termcell &k = t.screen.grid[i][0];
                EXPECT_TRUE(lookof(k) == want[i])
                    << "reverse " << k.reverse << ", bold " << k.bold << ", underline " << k.underline;
            }
        }
    }
}

/* Attributes outside the grid's three roles, such as a help text's, keep
 * what a monochrome screen makes of them. */
TEST(monolook, othercoloursreverseandbrighten)
{
    resetstate();
    const int16_t colours[6] = {1, 7, 3, 15, 1, 14};
    memcpy(state.colors, colours, sizeof state.colors);
    struct attrcase {
        int attr, look;
    };
    const attrcase cases[] = {
        {0x07, 0}, {0x0F, monobold}, {0x47, monoreverse}, {0x4E, monoreverse | monobold},
        {0x17, 0}, {0x3F, monoreverse}, {0x1E, monobold}, {0x8F, monobold},
    };
    for (const attrcase &c : cases)
        EXPECT_EQ(rendermonolook(c.attr), c.look) << "attribute " << c.attr;
}

} // namespace
