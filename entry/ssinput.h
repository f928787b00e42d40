// SSINPUT: a grid of text cells edited through a window, in the manner of a
// worksheet: column headings above the window, row labels left of it, the
// grid scrolling both ways so that the cell being edited is wholly in view.
// Keys as in FSINPUT: Enter and Esc step along the rows, Up, Down, PgUp and
// PgDn change the row (wrapping at the ends), F1 to F10 leave.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace entry {

// cells(row, column) from 1. Column c takes part when colPos(c) is positive,
// its mask has a position that can be edited, and colPos, masks, keyParams
// and the cells' columns all hold c; the grid's rows end at rowCount or at the
// cells' last row, whichever comes first. curRow and curCol (0 = 1) are
// clamped into the grid; pageTop below 1 becomes curRow, pageLeft below 1
// becomes 1; the window is settled as in VINPUT. headerMode -1 generates
// column names above the window (when it does not start on row 1) and row
// numbers in columns 1-3 (when winLeft >= 4); headerMode k >= 0 shows
// headers(1..winTop-1) above the window and headers(r + winTop - 1) left of
// grid row r, for indices up to k. A grid with nothing to edit returns at once
// with exitKey empty and all else as it was.
void SSINPUT(const int16_t& rowCount, const int16_t& colCount, pc::Array2<std::string>& cells,
             const pc::Array<int16_t>& colPos, const pc::Array<std::string>& masks, int16_t& pageTop,
             int16_t& curRow, int16_t& curCol, int16_t& cursorPos, std::string& exitKey, int16_t& pageLeft,
             int16_t& winTop, int16_t& winLeft, int16_t& winBottom, int16_t& winRight,
             const pc::Array<std::string>& headers, const int16_t& headerMode, const int16_t& headerAttr,
             const int16_t& cellAttr, const int16_t& redraw, const pc::Array<int16_t>& keyParams);

// The generated name of column i (from 1): A to Z, then AA to ZZ, then AAA,
// AAB, and so on. Empty for i below 1.
std::string columnName(int i);

}  // namespace entry
