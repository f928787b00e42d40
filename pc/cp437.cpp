// Code page 437 glyph table. One row of sixteen glyphs per line, 00h at the
// top left; the last cell (FFh) is the no-break space.
#include "pc/cp437.h"

#include <array>

namespace pc {

namespace {

constexpr char32_t kGlyphs[] =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"  // 00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"  // 10
    U" !\"#$%&'()*+,-./"  // 20
    U"0123456789:;<=>?"  // 30
    U"@ABCDEFGHIJKLMNO"  // 40
    U"PQRSTUVWXYZ[\\]^_"  // 50
    U"`abcdefghijklmno"  // 60
    U"pqrstuvwxyz{|}~⌂"  // 70
    U"ÇüéâäàåçêëèïîìÄÅ"  // 80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"  // 90
    U"áíóúñÑªº¿⌐¬½¼¡«»"  // A0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"  // B0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"  // C0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"  // D0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"  // E0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // F0
static_assert(sizeof(kGlyphs) / sizeof(kGlyphs[0]) == 257, "one glyph per byte");

// Characters users type for a glyph that the table shows differently.
struct Alias {
    char32_t from;
    uint8_t to;
};
constexpr Alias kAliases[] = {
    {U'β', 0xE1}, {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'∑', 0xE4}, {U'∈', 0xEE}, {U'∅', 0xED}, {U'ø', 0xED},
};

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) noexcept { return kGlyphs[byte]; }

int unicodeToCp437(char32_t c) noexcept {
    if (c >= 0x20 && c < 0x7F) return int(c);
    for (int b = 1; b < 256; ++b)
        if (kGlyphs[b] == c) return b;
    for (const Alias& a : kAliases)
        if (a.from == c) return a.to;
    return -1;
}

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

std::string cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) out += utf8Of(kGlyphs[uint8_t(b)]);
    return out;
}

}  // namespace pc
