/* Checks of the launcher's screen font over the table itself: the glyphs whose
 * bytes are fixed, and the geometry the rest of the repertoire keeps. */
#include "korvane/screenfont.h"

#include <gtest/gtest.h>

#include <bitset>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

namespace {

/* Pixel row r of the glyph of code c, and one pixel of it (column 0 left). */
uint8_t fontrow(int c, int r) { return screenfont[8 * c + r]; }

bool fontinked(int c, int r, int col) { return fontrow(c, r) & (0x80 >> col); }

/* The glyph as eight lines of "#" and ".", for failure messages. */
std::string fontpicture(int c)
{
    std::string s;
    for (int r = 0; r < 8; r++) {
        for (int col = 0; col < 8; col++)
            s += fontinked(c, r, col) ? '#' : '.';
        s += '\n';
    }
    return s;
}

/* The code in hex above its picture: what a failing case names. */
std::string fontname(int c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02Xh", c);
    return std::string(buf) + "\n" + fontpicture(c);
}

/* How many pixels of the glyph are ink. */
int fontink(int c)
{
    int n = 0;
    for (int r = 0; r < 8; r++)
        n += std::bitset<8>(fontrow(c, r)).count();
    return n;
}

/* Every letter of code page 437: ASCII, accented Latin, the florin, Greek. */
std::vector<int> fontletters()
{
    std::vector<int> v;
    for (int c = 'A'; c <= 'Z'; c++) v.push_back(c);
    for (int c = 'a'; c <= 'z'; c++) v.push_back(c);
    for (int c = 0x80; c <= 0x9A; c++) v.push_back(c);
    v.push_back(0x9F);
    for (int c = 0xA0; c <= 0xA5; c++) v.push_back(c);
    for (int c = 0xE0; c <= 0xEB; c++) v.push_back(c);
    v.push_back(0xED);
    v.push_back(0xEE);
    return v;
}

/* A glyph whose every byte is fixed. */
struct telling {
    int code;
    uint8_t rows[8];
};

const telling fonttelling[] = {
    {0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
    {0x30, {0x3C, 0x42, 0x46, 0x4A, 0x52, 0x62, 0x3C, 0x00}},
    {0x41, {0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00}},
    {0x45, {0x7E, 0x22, 0x28, 0x38, 0x28, 0x22, 0x7E, 0x00}},
    {0x54, {0x7F, 0x49, 0x08, 0x08, 0x08, 0x08, 0x1C, 0x00}},
    {0x67, {0x00, 0x00, 0x3D, 0x42, 0x42, 0x3E, 0x02, 0x7C}},
    {0xB1, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
    {0xB2, {0xDB, 0x77, 0xDB, 0xEE, 0xDB, 0x77, 0xDB, 0xEE}},
    {0xB3, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
    {0xC5, {0x10, 0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10}},
    {0xC9, {0x00, 0x00, 0x1F, 0x10, 0x17, 0x14, 0x14, 0x14}},
    {0xCD, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}},
    {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
};

/* Each glyph of a table has exactly its rows. */
void expectglyphs(const telling *glyphs, int n)
{
    for (int i = 0; i < n; i++)
        for (int r = 0; r < 8; r++)
            EXPECT_EQ(fontrow(glyphs[i].code, r), glyphs[i].rows[r])
                << "row " << r << " of " << fontname(glyphs[i].code);
}

TEST(fonttable, TellingGlyphsHaveTheirBytes)
{
    expectglyphs(fonttelling, std::size(fonttelling));
}

TEST(fonttable, OnlyTheThreeBlanksAreBlank)
{
    for (int c = 0; c < 256; c++) {
        bool blank = c == 0x00 || c == 0x20 || c == 0xFF;
        EXPECT_EQ(fontink(c) == 0, blank) << fontname(c);
    }
}

TEST(fonttable, NoTwoDrawnGlyphsAreAlike)
{
    for (int a = 1; a < 0xFF; a++)
        for (int b = a + 1; b < 0xFF; b++)
            if (fontink(a) > 0)
                EXPECT_NE(std::string((const char *)screenfont + 8 * a, 8),
                          std::string((const char *)screenfont + 8 * b, 8))
                    << fontname(a) << fontname(b);
}

TEST(fontgeometry, CapitalsAndDigitsStandInRowsZeroToSix)
{
    std::string tall = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char c : tall) {
        EXPECT_NE(fontrow(c, 0), 0) << "reaches row 0: " << fontname(c);
        EXPECT_NE(fontrow(c, 6), 0) << "reaches row 6: " << fontname(c);
        EXPECT_EQ(fontrow(c, 7), 0) << "row 7 empty: " << fontname(c);
    }
}

TEST(fontgeometry, LowerCaseBodyInRowsTwoToSixAscendersFromRowZero)
{
    /* The t rises only to row 1, above its cross-bar. */
    std::string ascending = "bdfhkl", dotted = "ij", tee = "t";
    for (char c = 'a'; c <= 'z'; c++) {
        EXPECT_NE(fontrow(c, 2), 0) << "body from row 2: " << fontname(c);
        EXPECT_NE(fontrow(c, 6), 0) << "body to row 6: " << fontname(c);
        bool rises = (ascending + dotted).find(c) != std::string::npos;
        EXPECT_EQ(fontrow(c, 0) != 0, rises) << "row 0: " << fontname(c);
        if (!rises && tee.find(c) == std::string::npos)
            EXPECT_EQ(fontrow(c, 1), 0) << "row 1: " << fontname(c);
    }
}

TEST(fontgeometry, RowSevenOnlyForDescendersTailsAndUnderscore)
{
    std::string below = "gjpqy,;_";
    for (int c = 0x21; c <= 0x7E; c++) {
        bool descends = below.find((char)c) != std::string::npos;
        EXPECT_EQ(fontrow(c, 7) != 0, descends) << fontname(c);
    }
    for (int r = 0; r < 7; r++)
        EXPECT_EQ(fontrow('_', r), 0) << "underscore row " << r;
    EXPECT_EQ(fontrow('_', 7), 0xFF);
}

TEST(fontgeometry, LettersLeaveColumnZeroAsTheGap)
{
    for (int c : fontletters())
        for (int r = 0; r < 8; r++)
            EXPECT_FALSE(fontinked(c, r, 0)) << "row " << r << " of " << fontname(c);
}

/* One-pixel strokes: a letter or digit never holds a solid 2x2 square. */
TEST(fontgeometry, TextStrokesAreOnePixelWide)
{
    std::vector<int> text = fontletters();
    for (int c = '0'; c <= '9'; c++) text.push_back(c);
    for (int c : text)
        for (int r = 0; r < 7; r++)
            for (int col = 0; col < 7; col++)
                EXPECT_FALSE(fontinked(c, r, col) && fontinked(c, r, col + 1) &&
                             fontinked(c, r + 1, col) && fontinked(c, r + 1, col + 1))
                    << "square at row " << r << ", column " << col << " of " << fontname(c);
}

/* The zero's inside is a diagonal climbing from lower left to upper right,
 * which is what tells it from the capital O. */
TEST(fontgeometry, ZeroIsSlashed)
{
    int lastcol = -1, points = 0;
    for (int r = 5; r >= 1; r--)
        for (int col = 2; col <= 5; col++)
            if (fontinked('0', r, col)) {
                EXPECT_GT(col, lastcol) << "row " << r << "\n" << fontpicture('0');
                lastcol = col;
                points++;
            }
    EXPECT_GE(points, 4) << fontpicture('0');
    for (int r = 1; r <= 5; r++)
        for (int col = 2; col <= 5; col++)
            EXPECT_FALSE(fontinked('O', r, col)) << fontpicture('O');
}

/* Which lines leave a box-drawing cell on each side: 0 none, 1 single, 2 double. */
struct boxarms {
    int code, up, down, left, right;
};

const boxarms fontboxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

/* The bits of the top or bottom row where vertical lines leave the cell. */
uint8_t fontvertical(int kind) { return kind == 0 ? 0x00 : kind == 1 ? 0x10 : 0x14; }

/* A column of a glyph read as a byte, row 0 in bit 7, to compare like rows. */
uint8_t fontcolumn(int c, int col)
{
    uint8_t bits = 0;
    for (int r = 0; r < 8; r++)
        bits = (uint8_t)(bits << 1 | fontinked(c, r, col));
    return bits;
}

/* The same for the left or right column: row 4, or rows 2 and 4. */
uint8_t fonthorizontal(int kind) { return kind == 0 ? 0x00 : kind == 1 ? 0x08 : 0x28; }

TEST(fontgeometry, BoxLinesMeetTheCellEdgesWhereTheyJoin)
{
    for (const boxarms &b : fontboxes) {
        EXPECT_EQ(fontrow(b.code, 0), fontvertical(b.up)) << "top of " << fontname(b.code);
        EXPECT_EQ(fontrow(b.code, 7), fontvertical(b.down)) << "bottom of " << fontname(b.code);
        EXPECT_EQ(fontcolumn(b.code, 0), fonthorizontal(b.left)) << "left of " << fontname(b.code);
        EXPECT_EQ(fontcolumn(b.code, 7), fonthorizontal(b.right)) << "right of " << fontname(b.code);
    }
}

TEST(fontgeometry, BoxInkLiesOnlyOnTheLinePositions)
{
    for (const boxarms &b : fontboxes)
        for (int r = 0; r < 8; r++)
            for (int col = 0; col < 8; col++)
                if (fontinked(b.code, r, col))
                    EXPECT_TRUE(col == 3 || col == 5 || r == 2 || r == 4)
                        << "row " << r << ", column " << col << " of " << fontname(b.code);
}

TEST(fontgeometry, StraightBoxLinesRunUnbroken)
{
    for (const boxarms &b : fontboxes) {
        if (b.left == 0 && b.right == 0)
            for (int r = 0; r < 8; r++)
                EXPECT_EQ(fontrow(b.code, r), fontvertical(b.up)) << fontname(b.code);
        if (b.up == 0 && b.down == 0)
            for (int col = 0; col < 8; col++)
                EXPECT_EQ(fontcolumn(b.code, col), fonthorizontal(b.left)) << fontname(b.code);
    }
}

/* The block glyphs and their rows. */
const telling fontblocks[] = {
    {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0xDC, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
    {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
    {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
};

TEST(fontgeometry, BlocksFillTheirHalves)
{
    expectglyphs(fontblocks, std::size(fontblocks));
}

/* Light, medium and dark shade cover a quarter, a half and three quarters. */
TEST(fontgeometry, ShadesDarkenInQuarters)
{
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(fontink(0xB0 + i), 16 * (i + 1)) << fontname(0xB0 + i);
}

}  // namespace
