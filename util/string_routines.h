// Texts filled out, centred, trimmed and joined (the STRING module). Blanks
// are code 32 only; results are new texts, the arguments stay as they are.
#pragma once
#include <cstdint>
#include <string>

namespace util {

// width blanks-and-text with text in the middle, the odd blank on the right;
// empty when text is empty, width is not positive or text does not fit with room to spare.
std::string CENTER(const std::string& text, int16_t width);
// first and second without their trailing blanks, one blank between; empty
// when either is empty.
std::string JOIN(const std::string& first, const std::string& second);
// text filled out to width with the character fill (0 means a blank and is
// written back as 32), or its first width characters. A negative width gives
// the empty text; a fill outside 0-255 uses its low byte.
std::string PADRIGHT(const std::string& text, int16_t width, int16_t& fill);
// text without its trailing blanks.
std::string TRIMR(const std::string& text);

}  // namespace util
