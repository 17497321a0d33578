/* Draws the launcher's screen font as a picture: all 256 glyphs enlarged on a
 * 16x16 sheet, rows and columns labelled in the font itself, saved as PNG. */
#include "korvane/screenfont.h"
#include "tools/png.h"

#include <cstdint>
#include <cstdio>

namespace {

/* Geometry of the sheet, in picture pixels. */
constexpr int sheetzoom = 4;                      /* picture pixels per font pixel */
constexpr int sheetlabelzoom = 2;                 /* the same for the labels */
constexpr int sheetcell = 8 * sheetzoom;          /* one enlarged glyph */
constexpr int sheetpitch = sheetcell + 8;         /* glyph plus the gutter */
constexpr int sheetleft = 2 * 8 * sheetlabelzoom + 16;   /* room for row labels */
constexpr int sheettop = 8 * sheetlabelzoom + 16;        /* room for column labels */
constexpr int sheetwidth = sheetleft + 16 * sheetpitch;
constexpr int sheetheight = sheettop + 16 * sheetpitch;

/* The four colours of the picture, as palette indices. */
enum sheetcolour : uint8_t { sheetpage, sheetpaper, sheetink, sheetlabel };
constexpr uint8_t sheetpalette[4][3] = {
    {0xFF, 0xFF, 0xFF},   /* page around the cells */
    {0xD8, 0xD8, 0xD8},   /* a glyph's own paper, so its extent shows */
    {0x10, 0x10, 0x10},   /* ink */
    {0x20, 0x40, 0xA0},   /* labels */
};

/* The picture as one palette index per pixel, row after row. */
using sheet = pngimage;

/* Paints glyph c with its top left at (x, y), each font pixel zoom wide;
 * paper is painted only when asked, so labels sit on the plain page. */
void sheetglyph(sheet &s, int c, int x, int y, int zoom, uint8_t ink, bool paper)
{
    for (int r = 0; r < 8 * zoom; r++)
        for (int col = 0; col < 8 * zoom; col++) {
            bool set = screenfont[8 * c + r / zoom] & (0x80 >> (col / zoom));
            if (set || paper)
                s.px[(y + r) * sheetwidth + x + col] = set ? ink : (uint8_t)sheetpaper;
        }
}

/* Writes a short text with the font at label size. */
void sheettext(sheet &s, const char *text, int x, int y)
{
    for (; *text; text++, x += 8 * sheetlabelzoom)
        sheetglyph(s, (uint8_t)*text, x, y, sheetlabelzoom, sheetlabel, false);
}

/* Lays out the whole chart: "_0".."_F" across, "0_".."F_" down. */
sheet sheetdraw()
{
    sheet s;
    s.width = sheetwidth;
    s.height = sheetheight;
    for (const auto &rgb : sheetpalette)
        s.palette.push_back({rgb[0], rgb[1], rgb[2]});
    s.px.assign((size_t)sheetwidth * sheetheight, sheetpage);
    const char *hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; i++) {
        char across[3] = {'_', hex[i], 0}, down[3] = {hex[i], '_', 0};
        sheettext(s, across, sheetleft + i * sheetpitch, 8);
        sheettext(s, down, 8, sheettop + i * sheetpitch + (sheetcell - 8 * sheetlabelzoom) / 2);
    }
    for (int c = 0; c < 256; c++)
        sheetglyph(s, c, sheetleft + c % 16 * sheetpitch, sheettop + c / 16 * sheetpitch,
                   sheetzoom, sheetink, true);
    return s;
}

}  // namespace

/* fontsheet OUT.png: writes the sheet of the font built into this tool. */
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    return pngwrite(sheetdraw(), argv[1]) ? 0 : 1;
}
