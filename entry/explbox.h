// EXPLBOX: a framed box that grows from the middle of its rectangle to full
// size, one frame per screen row, on display page 0. Optionally a rising tone
// while it grows, text revealed inside as it grows, a title on the top border
// and a shadow to the lower right.
//
// lines is indexed by screen row: lines(i) stands inside the box on row i
// from column left + 2; lineCount 0 leaves the inside blank. Rows past
// lineCount or outside the array are blank.
//
// Corners given in the wrong order are put in order. A box that does not fit
// on the 80 x 25 screen draws nothing and leaves the speaker alone. When the
// middle row is not below the top row (boxes of one to four rows) the full box
// is the only frame. Shadow cells past column 80 or row 25 are left out.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace entry {

void EXPLBOX(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right,
             const float& delay, const int16_t& style, const int16_t& frameAttr, const int16_t& fillAttr,
             const int16_t& shadowChar, const int16_t& shadowAttr, const std::string& title,
             const int16_t& titleAttr, const int16_t& sound, const pc::Array<std::string>& lines,
             const int16_t& lineCount);

}  // namespace entry
