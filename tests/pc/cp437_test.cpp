/*
 * Checks conversion between code page 437 bytes and Unicode code points in both directions, and
 * from screen bytes or code points to UTF-8 text.
 */
#include <gtest/gtest.h>

#include <set>

#include "pc/cp437.h"

namespace {

TEST(Cp437, BytesShowTheirPcGlyphs) {
    struct Case {
        uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xBA, U'║'}, {0xC8, U'╚'}, {0xBC, U'╝'},
        {0xDA, U'┌'}, {0xC4, U'─'}, {0xD9, U'┘'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'},
        {0xDB, U'█'}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x1F, U'▼'}, {0x7F, U'⌂'},
        {0x41, U'A'}, {0x5C, U'\\'}, {0x82, U'é'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::cp437ToUnicode(c.byte), c.glyph) << "byte " << std::hex << int(c.byte);
}

TEST(Cp437, EveryNonZeroByteSurvivesARoundTripAndGlyphsAreDistinct) {
    std::set<char32_t> seen;
    // Byte 0 is checked apart, after the loop, because it maps to a blank rather than to a glyph
    // of its own.
    for (int b = 1; b < 256; ++b) {
        char32_t g = pc::cp437ToUnicode(uint8_t(b));
        EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats a glyph";
        EXPECT_EQ(pc::unicodeToCp437(g), b) << "byte " << b;
    }
    EXPECT_EQ(pc::cp437ToUnicode(0), U' ') << "00h shows as a blank";
}

TEST(Cp437, TypedCharactersWithoutAGlyphAreRefusedAndLookAlikesAccepted) {
    EXPECT_EQ(pc::unicodeToCp437(U'€'), -1);
    EXPECT_EQ(pc::unicodeToCp437(U'中'), -1);
    // A character without its own glyph maps to a byte that looks the same. One with no look-alike
    // gives -1.
    EXPECT_EQ(pc::unicodeToCp437(U'β'), 0xE1);
    EXPECT_EQ(pc::unicodeToCp437(U'μ'), 0xE6);
}

TEST(Cp437, ScreenBytesConvertToUtf8Text) {
    EXPECT_EQ(pc::cp437ToUtf8("\xC9\xCD\xBB Hi \x01"), "╔═╗ Hi ☺");
    EXPECT_EQ(pc::utf8Of(U'é'), "é");
    // A code point above FFFFh takes four UTF-8 bytes.
    EXPECT_EQ(pc::utf8Of(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

}  // namespace
