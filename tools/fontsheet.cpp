/* Draws the launcher's screen font as a picture: all 256 glyphs enlarged on a
 * 16x16 sheet, rows and columns labelled in the font itself, saved as PNG. */
#include "korvane/screenfont.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
struct sheet {
    std::vector<uint8_t> px = std::vector<uint8_t>(sheetwidth * sheetheight, sheetpage);
};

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

/* CRC-32 as PNG chunks carry it (polynomial EDB88320h, bitwise). */
uint32_t pngcrc(const uint8_t *p, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    while (n--) {
        crc ^= *p++;
        for (int k = 0; k < 8; k++)
            crc = crc >> 1 ^ (0xEDB88320u & -(crc & 1));
    }
    return ~crc;
}

/* PNG numbers are 32 bits, most significant byte first. */
void pngbig32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += (char)(v >> shift);
}

/* Appends one chunk: length, type, data, CRC over type and data. */
void pngchunk(std::string &out, const char *type, const std::string &data)
{
    pngbig32(out, (uint32_t)data.size());
    std::string body = type + data;
    out += body;
    pngbig32(out, pngcrc((const uint8_t *)body.data(), body.size()));
}

/* A zlib stream of stored (uncompressed) deflate blocks: no library needed,
 * and any PNG reader takes it. */
std::string pngzlib(const std::string &raw)
{
    constexpr size_t blockmax = 65535;            /* longest stored block */
    std::string z = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        size_t n = raw.size() - at < blockmax ? raw.size() - at : blockmax;
        bool last = at + n == raw.size();
        z += (char)(last ? 1 : 0);
        z += (char)(n & 0xFF);
        z += (char)(n >> 8);
        z += (char)(~n & 0xFF);
        z += (char)((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    pngbig32(z, b << 16 | a);
    return z;
}

/* The sheet as a PNG file image: 2-bit palette, rows unfiltered. */
std::string pngencode(const sheet &s)
{
    std::string ihdr;
    pngbig32(ihdr, sheetwidth);
    pngbig32(ihdr, sheetheight);
    ihdr += std::string("\x02\x03\x00\x00\x00", 5);   /* depth 2, palette, no interlace */
    std::string plte;
    for (const auto &rgb : sheetpalette)
        plte.append((const char *)rgb, 3);
    std::string raw;
    for (int y = 0; y < sheetheight; y++) {
        raw += '\0';
        for (int x = 0; x < sheetwidth; x += 4) {
            uint8_t packed = 0;
            for (int k = 0; k < 4; k++)
                packed |= (x + k < sheetwidth ? s.px[y * sheetwidth + x + k] : 0) << (6 - 2 * k);
            raw += (char)packed;
        }
    }
    std::string out = "\x89PNG\r\n\x1a\n";
    pngchunk(out, "IHDR", ihdr);
    pngchunk(out, "PLTE", plte);
    pngchunk(out, "IDAT", pngzlib(raw));
    pngchunk(out, "IEND", "");
    return out;
}

}  // namespace

/* fontsheet OUT.png: writes the sheet of the font built into this tool. */
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    std::string png = pngencode(sheetdraw());
    std::FILE *f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
