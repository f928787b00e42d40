// Code page 437, the PC's character set, to and from Unicode.
//
// Every byte has a glyph, including the control range (01h-1Fh smileys, card
// suits, arrows) and 7Fh; 00h shows as a blank. Going back, every glyph maps
// to its byte, so bytes 01h-FFh survive a round trip; a few look-alikes
// (Greek beta for sharp s, micro for mu, ohm for omega) are accepted as well.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The glyph shown for a CP437 byte.
char32_t cp437ToUnicode(uint8_t byte) noexcept;
// The CP437 byte for a Unicode character, or -1 when it has none.
int unicodeToCp437(char32_t c) noexcept;
// CP437 bytes as UTF-8 text (for reading screens back in tests and tools).
std::string cp437ToUtf8(std::string_view bytes);
// One Unicode character as UTF-8.
std::string utf8Of(char32_t c);

}  // namespace pc
