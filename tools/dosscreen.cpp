/* Draws a text screen read back from a DOS machine as a picture: the cells
 * of B800 in the 16 colours of the VGA, each glyph from the font plane. */
#include "tools/png.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int columns = 80;
constexpr int cell = 8;                  /* 8x8 glyphs: the grid mode */
constexpr int fontsize = 256 * cell;

/* The VGA's default text palette, DOS colour order. */
constexpr uint8_t vgapalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

std::string readall(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/* Bit 7 of an attribute is the blink, shown here in its visible phase;
 * the background has the other three high bits. */
pngimage drawscreen(const std::string &screen, const std::string &font, int rows)
{
    pngimage image;
    image.width = columns * cell;
    image.height = rows * cell;
    for (const auto &rgb : vgapalette)
        image.palette.push_back({rgb[0], rgb[1], rgb[2]});
    image.px.assign((size_t)image.width * image.height, 0);
    for (int row = 0; row < rows; row++)
        for (int column = 0; column < columns; column++) {
            size_t at = 2 + ((size_t)row * columns + column) * 2;
            uint8_t c = (uint8_t)screen[at], attribute = (uint8_t)screen[at + 1];
            uint8_t ink = attribute & 0x0F, paper = (attribute >> 4) & 0x07;
            for (int y = 0; y < cell; y++) {
                uint8_t bits = (uint8_t)font[c * cell + y];
                for (int x = 0; x < cell; x++)
                    image.px[(size_t)(row * cell + y) * image.width + column * cell + x] =
                        bits & (0x80 >> x) ? ink : paper;
            }
        }
    return image;
}

}  // namespace

/* dosscreen SCREEN.DMP FONT.DMP OUT.png: the screen dump (BIOS mode, rows,
 * then rows x 160 bytes of cells) drawn with the 2048-byte font. */
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SCREEN.DMP FONT.DMP OUT.png\n", argv[0]);
        return 2;
    }
    std::string screen = readall(argv[1]), font = readall(argv[2]);
    int rows = screen.size() >= 2 ? (uint8_t)screen[1] : 0;
    if (rows == 0 || screen.size() < 2 + (size_t)rows * columns * 2 || font.size() != fontsize) {
        std::fprintf(stderr, "%s: not a screen dump and a font of 256 8x8 glyphs\n", argv[0]);
        return 1;
    }
    return pngwrite(drawscreen(screen, font, rows), argv[3]) ? 0 : 1;
}
