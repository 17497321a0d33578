/* The program's font on a Linux virtual console. No machine that runs the
 * tests has one, so this test binary puts a model of the kernel's console
 * calls (KDGETMODE, KDFONTOP) behind vtioctl; the terminal itself is a
 * real pseudo-terminal, read back through the terminal model. */
#include "tests/support/ptyterm.h"

#include "machine/console.h"
#include "machine/host/pc.h"
#include "machine/host/term.h"
#include "machine/seam.h"
#include "machine/video.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <linux/kd.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

/* A font as the kernel holds it: 32 rows a glyph, rows of width/8 bytes. */
struct vtfont {
    unsigned width = 0, height = 0, count = 0;
    std::vector<uint8_t> data;
    bool operator==(const vtfont &) const = default;
};

/* One virtual console, known by its device; every other descriptor is no
 * console, as for the kernel. */
struct vtmodel {
    dev_t device = 0;
    int mode = KD_TEXT;
    int seterror = 0;                    /* errno a font load fails with, 0 none */
    vtfont font;
    std::vector<std::string> calls;
} console;

size_t vtbytes(unsigned width, unsigned count)
{
    return (width + 7) / 8 * vtfontpitch * count;
}

/* The console's own: an 8x16 font of 512 glyphs, no two bytes alike in a row. */
vtfont ownfont()
{
    vtfont f{8, 16, 512, std::vector<uint8_t>(vtbytes(8, 512))};
    for (size_t i = 0; i < f.data.size(); i++)
        f.data[i] = (uint8_t)(i * 7 + 3);
    return f;
}

/* What the kernel does with a font operation. */
int vtfontop(console_font_op *op)
{
    if (op->op == KD_FONT_OP_GET) {
        console.calls.push_back("get");
        if (console.font.width > op->width || console.font.height > op->height ||
            console.font.count > op->charcount) {
            errno = ENOSPC;
            return -1;
        }
        op->width = console.font.width;
        op->height = console.font.height;
        op->charcount = console.font.count;
        memcpy(op->data, console.font.data.data(), console.font.data.size());
        return 0;
    }
    if (op->op != KD_FONT_OP_SET) {
        errno = EINVAL;
        return -1;
    }
    console.calls.push_back("set " + std::to_string(op->width) + "x" +
                            std::to_string(op->height) + "/" + std::to_string(op->charcount));
    if (console.seterror) {
        errno = console.seterror;
        return -1;
    }
    if (op->width < 1 || op->width > 32 || op->height < 1 || op->height > 32 ||
        (op->charcount != 256 && op->charcount != 512)) {
        errno = EINVAL;
        return -1;
    }
    size_t n = vtbytes(op->width, op->charcount);
    console.font = {op->width, op->height, op->charcount,
                    std::vector<uint8_t>(op->data, op->data + n)};
    return 0;
}

} // namespace

/* In this binary, the console calls reach the model; every call is
 * recorded, also those on a descriptor that is no console. */
int vtioctl(int fd, unsigned long request, void *arg)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_rdev != console.device) {
        console.calls.push_back(request == KDGETMODE ? "mode: no console" : "other: no console");
        errno = ENOTTY;
        return -1;
    }
    if (request == KDGETMODE) {
        console.calls.push_back("mode");
        *(int *)arg = console.mode;
        return 0;
    }
    if (request == KDFONTOP)
        return vtfontop((console_font_op *)arg);
    errno = EINVAL;
    return -1;
}

namespace {

/* A font whose every row says which glyph and row it is. */
std::vector<uint8_t> numberedfont()
{
    std::vector<uint8_t> f(2048);
    for (size_t i = 0; i < f.size(); i++)
        f[i] = (uint8_t)(i / 8 * 5 + i % 8 * 3 + 1);
    return f;
}

std::vector<uint8_t> program;            /* the font the program loads */

/* The batch maker's grid: the adapter's own set, no font loaded, and an
 * "A" and a box line on it. */
void batchmakergrid()
{
    adapterpoweron();
    conmode(gridmode);
    vga.cells[0] = 0x0741;
    vga.cells[1] = 0x07B3;
}

/* The launcher's: the same with its font loaded through the video BIOS. */
void launchergrid()
{
    batchmakergrid();
    program = numberedfont();
    loadfont(farof(program.data()));
}

/* The program's font as the console must hold it. */
vtfont oursonconsole()
{
    vtfont f{8, 8, 256, std::vector<uint8_t>(vtbytes(8, 256))};
    vtfontpack(program.data(), f.data.data());
    return f;
}

/* A pseudo-terminal standing for the console: the model answers for it. */
struct consoleterm : ptyterm {
    consoleterm() : ptyterm(50, 80, "linux")
    {
        struct stat st;
        EXPECT_EQ(fstat(near, &st), 0);
        console.device = st.st_rdev;
        console.mode = KD_TEXT;
        console.seterror = 0;
        console.font = ownfont();
        console.calls.clear();
    }
};

TEST(vtfont, packingkeepseightrowsinthirtytwo)
{
    std::vector<uint8_t> font = numberedfont(), packed(256 * vtfontpitch, 0xAA);
    vtfontpack(font.data(), packed.data());
    for (int g : {0, 1, 0x41, 0xB3, 0xFF}) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        for (int r = 0; r < vtfontpitch; r++)
            EXPECT_EQ(packed[g * vtfontpitch + r], r < 8 ? font[g * 8 + r] : 0) << "row " << r;
    }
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

TEST(vtfont, loadedwiththegridandputbackateverywayout)
{
    for (void (*leave)() : {leavebymodeset, leavebysignal}) {
        SCOPED_TRACE(leave == leavebysignal ? "signal" : "mode set");
        launchergrid();
        consoleterm t;
        vtfont own = console.font;
        termdraw();
        t.output();
        EXPECT_EQ(console.calls, (std::vector<std::string>{"mode", "get", "set 8x8/256"}));
        EXPECT_TRUE(console.font == oursonconsole()) << "the program's glyphs on the console";
        EXPECT_EQ(t.screen.grid[0][0].ch, "\uF041") << "code 41h is glyph 41h of the font";
        EXPECT_EQ(t.screen.grid[0][1].ch, "\uF0B3");
        t.answer();
        leave();
        t.output();
        EXPECT_TRUE(console.font == own) << "the console's own font is back";
        EXPECT_EQ(console.calls.back(), "set 8x16/512");
    }
}

/* Every return to the grid loads the font again, and every leaving puts
 * the console's own back: the font read at each showing is the console's. */
TEST(vtfont, everyreturntothegridloadsitagain)
{
    launchergrid();
    consoleterm t;
    vtfont own = console.font;
    for (int run = 0; run < 3; run++) {
        SCOPED_TRACE("showing " + std::to_string(run));
        conmode(gridmode);
        loadfont(farof(program.data()));
        termdraw();
        t.output();
        EXPECT_TRUE(console.font == oursonconsole());
        t.answer();
        leavebymodeset();
        t.output();
        EXPECT_TRUE(console.font == own);
    }
    EXPECT_EQ(console.calls.size(), 3u * 4u) << "mode, get, set and set back each time";
}

TEST(vtfont, theconsolesfontstayswhereitcannotcomeback)
{
    struct staycase {
        const char *what;
        void (*grid)();
        int mode;                        /* what KDGETMODE answers */
        unsigned height;                 /* of the console's font */
        int seterror;
        std::vector<std::string> calls;
    };
    const staycase cases[] = {
        {"no font loaded (the batch maker)", batchmakergrid, KD_TEXT, 16, 0, {}},
        {"the console draws graphics", launchergrid, KD_GRAPHICS, 16, 0, {"mode"}},
        {"a font too tall to keep", launchergrid, KD_TEXT, 33, 0, {"mode", "get"}},
        {"the load refused", launchergrid, KD_TEXT, 16, EPERM, {"mode", "get", "set 8x8/256"}},
    };
    for (const staycase &c : cases) {
        SCOPED_TRACE(c.what);
        c.grid();
        consoleterm t;
        console.mode = c.mode;
        console.font.height = c.height;
        console.seterror = c.seterror;
        vtfont own = console.font;
        termdraw();
        t.output();
        EXPECT_EQ(t.screen.grid[0][0].ch, "A") << "without the font, code page 437";
        EXPECT_EQ(t.screen.grid[0][1].ch, "│");
        t.answer();
        leavebymodeset();
        t.output();
        EXPECT_EQ(console.calls, c.calls) << "nothing put back that was not taken";
        EXPECT_TRUE(console.font == own);
    }
}

TEST(vtfont, apseudoterminalisnoconsole)
{
    launchergrid();
    ptyterm t(50, 80, "linux");
    console.device = 0;
    console.calls.clear();
    termdraw();
    t.output();
    EXPECT_EQ(console.calls, std::vector<std::string>{"mode: no console"});
    EXPECT_EQ(t.screen.grid[0][0].ch, "A");
    t.answer();
    leavebymodeset();
    EXPECT_EQ(console.calls.size(), 1u) << "nothing to put back";
}

} // namespace
