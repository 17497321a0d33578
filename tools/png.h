/* A small PNG writer for the tools' pictures: palette images, stored
 * (uncompressed) deflate blocks, so no library is needed. */
#ifndef TOOLS_PNG_H
#define TOOLS_PNG_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct pngimage {
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> palette;   /* at most 16 colours */
    std::vector<uint8_t> px;                       /* one palette index a pixel */
};

/* The file image: 2 bits a pixel for up to 4 colours, else 4. */
std::string pngencode(const pngimage &image);
/* Writes it to path; false (with the reason on stderr) when that fails. */
bool pngwrite(const pngimage &image, const char *path);

#endif
