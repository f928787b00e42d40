// Blanking part of the text screen: runs of a fill character in an attribute,
// written on page 0 through VWRITE, one run per row. The cursor (read at
// entry) stays where it is. Runs are not clipped: one that goes past column 80
// continues on the next row.
//
// In EOL, EOS, BOL and BOS a 0 width, fill or last row stands for 80, 32
// (blank) or 25 and the caller's variable receives it. A fill outside 0-255
// uses its low byte. A run that would have a negative length is skipped.
#pragma once
#include <cstdint>

namespace util {

// Cursor row, from the cursor column to column width.
void EOL(int16_t& width, int16_t& fill, int16_t attr);
// As EOL, then every row below the cursor down to lastRow, columns 1 to width.
void EOS(int16_t& lastRow, int16_t& width, int16_t& fill, int16_t attr);
// Cursor row, columns 1 to the cursor column.
void BOL(int16_t& fill, int16_t attr);
// As BOL, then every row above the cursor up to row 1, columns 1 to width.
void BOS(int16_t& width, int16_t& fill, int16_t attr);
// Rows top to bottom, columns left to right; no defaults.
void CLEAR(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fill, int16_t attr);

}  // namespace util
