/* The CP437 table checked against independent references: glibc's iconv for
 * the upper half, the glyphs as a PC draws them for the control bytes. */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <string>

#include "machine/host/cp437.h"

namespace {

/* Decodes one UTF-8 character; returns its code point and sets len, or
 * returns 0 with len -1 when the bytes are not one valid character. */
uint32_t decodeutf8(const char *s, int n, int *len)
{
    mbstate_t st{};
    wchar_t w = 0;
    size_t r = mbrtowc(&w, s, (size_t)n, &st);
    *len = r > (size_t)n ? -1 : (int)r;
    return *len < 0 ? 0 : (uint32_t)w;
}

/* The code point glibc's iconv gives for byte c in CP437. */
uint32_t iconvunicode(uint8_t c)
{
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    EXPECT_NE(cd, (iconv_t)-1);
    char in[1] = {(char)c};
    unsigned char out[4] = {};
    char *ip = in, *op = (char *)out;
    size_t il = 1, ol = 4;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    EXPECT_NE(r, (size_t)-1) << "byte " << (int)c;
    return out[0] | out[1] << 8 | out[2] << 16 | (uint32_t)out[3] << 24;
}

class cp437 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr); }
};

TEST_F(cp437, UpperHalfIsCodePage437)
{
    for (int c = 0x80; c <= 0xFE; c++)
        EXPECT_EQ(cp437unicode((uint8_t)c), iconvunicode((uint8_t)c)) << std::hex << c;
}

TEST_F(cp437, ControlBytesAreTheScreenSymbols)
{
    const char *glyphs = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    const char *p = glyphs;
    for (int c = 1; c < 0x20; c++) {
        int len;
        uint32_t want = decodeutf8(p, (int)strlen(p), &len);
        ASSERT_GT(len, 0);
        p += len;
        EXPECT_EQ(cp437unicode((uint8_t)c), want) << std::hex << c;
    }
    EXPECT_EQ(*p, 0);
    EXPECT_EQ(cp437unicode(0x7F), 0x2302u);    /* the house */
}

TEST_F(cp437, NulAndFFAreBlankAsciiIsItself)
{
    EXPECT_EQ(cp437unicode(0x00), 0x20u);
    EXPECT_EQ(cp437unicode(0xFF), 0x20u);
    for (int c = 0x20; c < 0x7F; c++)
        EXPECT_EQ(cp437unicode((uint8_t)c), (uint32_t)c);
}

/* Every byte's UTF-8 form is one valid character, the table's, in the
 * shortest form, and never a control code a terminal would act on. */
TEST_F(cp437, Utf8IsTheTablesCharacter)
{
    for (int c = 0; c < 256; c++) {
        char out[4] = {};
        int n = cp437utf8((uint8_t)c, out);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 3);
        int len;
        uint32_t u = decodeutf8(out, n, &len);
        EXPECT_EQ(len, n) << std::hex << c;
        EXPECT_EQ(u, cp437unicode((uint8_t)c)) << std::hex << c;
        EXPECT_EQ(n, u < 0x80 ? 1 : u < 0x800 ? 2 : 3) << std::hex << c;
        EXPECT_TRUE(u >= 0x20 && u != 0x7F && (u < 0x80 || u >= 0xA0)) << std::hex << c;
    }
}

} // namespace
