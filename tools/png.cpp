/* The PNG writer of the tools: IHDR, PLTE, one IDAT of stored deflate
 * blocks in a zlib stream, IEND. */
#include "tools/png.h"

#include <cstdio>

namespace {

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

/* A zlib stream of stored (uncompressed) deflate blocks: any PNG reader
 * takes it. */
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

}  // namespace

std::string pngencode(const pngimage &image)
{
    const int depth = image.palette.size() <= 4 ? 2 : 4;
    const int perbyte = 8 / depth;
    std::string ihdr;
    pngbig32(ihdr, (uint32_t)image.width);
    pngbig32(ihdr, (uint32_t)image.height);
    ihdr += (char)depth;
    ihdr += std::string("\x03\x00\x00\x00", 4);   /* palette, no interlace */
    std::string plte;
    for (const auto &rgb : image.palette)
        plte.append((const char *)rgb.data(), 3);
    std::string raw;
    for (int y = 0; y < image.height; y++) {
        raw += '\0';                              /* rows unfiltered */
        for (int x = 0; x < image.width; x += perbyte) {
            uint8_t packed = 0;
            for (int k = 0; k < perbyte; k++) {
                uint8_t v = x + k < image.width ? image.px[(size_t)y * image.width + x + k] : 0;
                packed |= (uint8_t)(v << (8 - depth * (k + 1)));
            }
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

bool pngwrite(const pngimage &image, const char *path)
{
    std::string png = pngencode(image);
    std::FILE *f = std::fopen(path, "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}
