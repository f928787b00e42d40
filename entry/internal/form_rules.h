// What the form, scrolling-form and grid routines share: the keys that end an
// edit and where they lead, stepping to the next or previous place that takes
// part, choosing a field in a given row, the window settled against the
// screen, and the rule that brings a field or cell into the view.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "pc/array.h"

namespace entry::detail {

// What a key that ended an edit asks of the form.
enum class FormMove {
    Next,      // Enter, and any key not named below
    Up,        // code 0, 72
    Down,      // code 0, 80
    PageUp,    // code 0, 73
    PageDown,  // code 0, 81
    Leave,     // F1 to F10 (code 0, 59 to 68)
    Previous,  // Esc
};
FormMove formMove(const std::string& exitKey);

// Steps i by dir (+1 or -1) over 1..n, wrapping above n to 1 and below 1 to
// n, and passes over places for which takesPart is false. The caller makes
// sure at least one place takes part. Returns true when the step wrapped.
bool stepIndex(int& i, int n, int dir, const std::function<bool(int)>& takesPart);

// Fields as the two form routines see them: place i takes part, lies at
// row(i), col(i) and is width(i) cells wide.
struct FieldLayout {
    int count = 0;
    std::function<bool(int)> takesPart;
    std::function<int(int)> row, col, width;
};

// The layout of a form given as the caller's arrays. Field i takes part when
// every array has an element i, it starts at row 1..maxRow and column
// 1..maxCol, and its mask has a position to edit (a mask of blanks only
// would end its edit at once with an empty key and spin the form). The
// layout refers to the arrays, which must outlive it.
FieldLayout fieldsOf(int count, const pc::Array<std::string>& values, const pc::Array<int16_t>& rows,
                     const pc::Array<int16_t>& cols, const pc::Array<std::string>& masks,
                     const pc::Array<int16_t>& keyParams, int maxRow, int maxCol);

// The smallest and largest row and column of the fields that take part.
struct Extent {
    int minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
    bool any = false;  // false when no field takes part
};
Extent extentOf(const FieldLayout& f);

// The field chosen in a row for Up and Down from a field starting at column c
// and w cells wide: the first that starts within c..c+w-1, else the one
// nearest to c (the first on a tie; distances of 500 or more never win).
// 0 when the row holds no such field.
int chooseInRow(const FieldLayout& f, int row, int c, int w);

// The cursor scan lines handed to the line editor, from the toolkit start-up.
struct CursorShapes {
    int16_t ovrTop = 0, ovrBottom = 0, insTop = 0, insBottom = 0;
};
CursorShapes cursorShapes();

// Text rows and columns of the screen, as display detection reports them.
struct ScreenSize {
    int rows = 25, cols = 80;
};
ScreenSize screenSize();

// A window with an edge of 0 or below, past the screen, or with top after
// bottom or left after right becomes the whole screen; the values are
// written back.
void settleWindow(int16_t& top, int16_t& left, int16_t& bottom, int16_t& right, const ScreenSize& screen);

// Brings page position (r, c) with a width of w into a view of height rows
// and width columns. Nothing moves when the row is in view and the whole span
// c..c+w-1 is too. Otherwise a row outside the view becomes its first row
// (above) or last row (below), and pageLeft becomes max(1, min(c, c+w+2-width)):
// the span ends two columns left of the window's right edge when it fits, and
// a wider span starts at the window's left edge. Returns true when the view
// changed.
bool bringIntoView(int r, int c, int w, int16_t& pageTop, int16_t& pageLeft, int height, int width);

// text from 1-based position `from` on, cut or padded with blanks to exactly
// `width` characters.
std::string sliceToWidth(const std::string& text, int from, int width);

// True when the mask has a position that can be edited (not all blanks).
bool hasEditablePosition(const std::string& mask);

}  // namespace entry::detail
