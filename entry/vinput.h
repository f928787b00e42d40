// VINPUT: a form on a page larger than the window that shows it. Fields have
// page rows and columns; the window shows the page's background lines and the
// visible fields, and scrolls whenever the field to be edited is not wholly
// in view. Keys as in FSINPUT; Up and Down wrap round the page, PgUp and PgDn
// move by a window's height.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace entry {

// Fields are elements 1 to count; a field takes part when its row and column
// are positive, its mask has a position that can be edited and every array
// holds its index. A window with an edge of 0, below 1 or past the screen,
// or top after bottom or left after right, becomes the whole screen and is
// written back. A view edge below 1 puts the view at page row 1, column 1.
// redraw 0 leaves the screen as it is until the first scroll. The console
// colour is set to fieldAttr for the editor and stays so. A form with no
// field taking part returns at once with exitKey empty and all else as it was.
void VINPUT(const int16_t& count, pc::Array<std::string>& values, const pc::Array<int16_t>& rows,
            const pc::Array<int16_t>& cols, const pc::Array<std::string>& masks, int16_t& current,
            int16_t& cursorPos, std::string& exitKey, int16_t& pageTop, int16_t& pageLeft, int16_t& winTop,
            int16_t& winLeft, int16_t& winBottom, int16_t& winRight, const pc::Array<std::string>& lines,
            const int16_t& lineCount, const int16_t& textAttr, const int16_t& fieldAttr, const int16_t& redraw,
            const pc::Array<int16_t>& keyParams);

}  // namespace entry
