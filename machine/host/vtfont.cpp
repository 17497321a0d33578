/* The program's own font on a Linux virtual console: loaded into the
 * console with the grid, the console's own font put back at every way out. */
#include "machine/host/cp437.h"
#include "machine/host/pc.h"
#include "machine/host/term.h"

#include <errno.h>
#include <linux/kd.h>
#include <signal.h>
#include <string.h>

namespace {

enum {
    vtglyphs = 256,              /* glyphs of the adapter's character generator */
    vtrows = 8,                  /* pixel rows of one of its glyphs */
    vtmaxglyphs = 512,           /* the largest font a console holds: */
    vtmaxrowbytes = 4,           /*   512 glyphs 32 pixels wide */
    vtdirect = 0xF000,           /* U+F000 + n is glyph n whatever the unicode map */
};

/* The console's own font, kept for every way out; static, since the
 * signal path can allocate nothing. */
uint8_t vtsaved[vtmaxglyphs * vtfontpitch * vtmaxrowbytes];
console_font_op vtsavedfont;
uint8_t vtours[vtglyphs * vtfontpitch];
volatile sig_atomic_t vtloaded;          /* ours is on the console */

} // namespace

/* The kernel keeps 32 rows for every glyph, whatever its height. */
void vtfontpack(const uint8_t *font, uint8_t *out)
{
    memset(out, 0, vtglyphs * vtfontpitch);
    for (int g = 0; g < vtglyphs; g++)
        memcpy(out + g * vtfontpitch, font + g * vtrows, vtrows);
}

/* Only a virtual console in text mode answers KDGETMODE with KD_TEXT; a
 * pseudo-terminal, a serial line, or a console that X draws on does not. */
int vtconsole(int fd)
{
    int mode = -1;
    return vtioctl(fd, KDGETMODE, &mode) == 0 && mode == KD_TEXT;
}

/* The font a program has loaded into the adapter goes onto the console
 * too; the console's own is read first, and ours goes on only when that
 * worked, so that it can always be put back. A program that loaded no
 * font (the adapter's own set) leaves the console's font alone. */
void vtfontload(int fd)
{
    if (vtloaded || !vga.userfont || !vtconsole(fd))
        return;
    console_font_op get = {};
    get.op = KD_FONT_OP_GET;
    get.width = vtmaxrowbytes * 8;
    get.height = vtfontpitch;
    get.charcount = vtmaxglyphs;
    get.data = vtsaved;
    if (vtioctl(fd, KDFONTOP, &get) != 0)
        return;
    vtsavedfont = get;
    vtsavedfont.op = KD_FONT_OP_SET;
    vtsavedfont.flags = 0;
    vtfontpack(vga.font, vtours);
    console_font_op set = {};
    set.op = KD_FONT_OP_SET;
    set.width = 8;
    set.height = vtrows;
    set.charcount = vtglyphs;
    set.data = vtours;
    if (vtioctl(fd, KDFONTOP, &set) == 0)
        vtloaded = 1;
}

/* The console's own font back; one ioctl, for the signal path too. */
void vtfontrestore(int fd)
{
    if (!vtloaded)
        return;
    int saved = errno;
    vtioctl(fd, KDFONTOP, &vtsavedfont);
    vtloaded = 0;
    errno = saved;
}

/* With our font on the console, code c is its glyph c, reached directly;
 * elsewhere the character code page 437 shows for it. */
uint32_t vtglyph(uint8_t c)
{
    return vtloaded ? vtdirect + c : cp437unicode(c);
}
