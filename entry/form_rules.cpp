// The rules shared by FSINPUT, VINPUT and SSINPUT (entry/internal/form_rules.h).
#include "entry/internal/form_rules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "pc/scancode.h"
#include "toolkit/tbinit.h"
#include "toolkit/video.h"

namespace entry::detail {

namespace scan = pc::scan;

FormMove formMove(const std::string& exitKey) {
    // A lone ESC byte steps back; other keys of two bytes count only when the first byte is 0.
    if (exitKey.size() == 1 && exitKey[0] == 27) return FormMove::Previous;
    if (exitKey.size() == 2 && exitKey[0] == 0) {
        const auto code = (unsigned char)exitKey[1];
        switch (code) {
            case scan::kUp: return FormMove::Up;
            case scan::kDown: return FormMove::Down;
            case scan::kPgUp: return FormMove::PageUp;
            case scan::kPgDn: return FormMove::PageDown;
            default: break;
        }
        // Any scan code from kF1 through kF10 leaves the form.
        if (code >= scan::kF1 && code <= scan::kF10) return FormMove::Leave;
    }
    // Every other key, the empty exit key included, goes to the next field.
    return FormMove::Next;
}

// Steps at least once and wraps within 1..n: i=3, n=3, dir +1 gives 1 and true; at least one index
// must take part, otherwise the loop never ends, which FSINPUT rules out by checking the extent
// first.
bool stepIndex(int& i, int n, int dir, const std::function<bool(int)>& takesPart) {
    bool wrapped = false;
    do {
        i += dir;
        if (i > n) i = 1, wrapped = true;
        if (i < 1) i = n, wrapped = true;
    } while (!takesPart(i));
    return wrapped;
}

Extent extentOf(const FieldLayout& f) {
    // The extreme seeds let the first field that takes part set all four bounds.
    Extent e{INT_MAX, INT_MIN, INT_MAX, INT_MIN, false};
    for (int i = 1; i <= f.count; ++i) {
        if (!f.takesPart(i)) continue;
        e.any = true;
        e.minRow = std::min(e.minRow, f.row(i));
        e.maxRow = std::max(e.maxRow, f.row(i));
        e.minCol = std::min(e.minCol, f.col(i));
        e.maxCol = std::max(e.maxCol, f.col(i));
    }
    // With no field taking part the bounds are dropped for a default Extent.
    if (!e.any) e = Extent{};
    return e;
}

int chooseInRow(const FieldLayout& f, int row, int c, int w) {
    // A field starting inside columns c..c+w-1 wins at once; otherwise the nearest start column
    // wins, the first on ties; 0 means the row has none.
    int best = 0, bestDistance = 500;
    for (int i = 1; i <= f.count; ++i) {
        if (!f.takesPart(i) || f.row(i) != row) continue;
        const int col = f.col(i);
        if (col >= c && col <= c + w - 1) return i;
        const int d = std::abs(col - c);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

CursorShapes cursorShapes() {
    int16_t seg = 0;
    CursorShapes s;
    // TBINIT fills the four cursor shapes; the segment it returns is not used.
    tk::TBINIT(seg, s.ovrTop, s.ovrBottom, s.insTop, s.insBottom);
    return s;
}

ScreenSize screenSize() {
    int16_t mode = 0, cols = 0, rows = 0, egaKB = 0, flags = 0;
    tk::VIDEOID(mode, cols, rows, egaKB, flags);
    ScreenSize s;
    // A zero or negative count from VIDEOID keeps the default size.
    if (rows > 0) s.rows = rows;
    if (cols > 0) s.cols = cols;
    return s;
}

void settleWindow(int16_t& top, int16_t& left, int16_t& bottom, int16_t& right, const ScreenSize& screen) {
    // Any corner off the screen or any reversed pair replaces the whole window with the full
    // screen.
    const bool whole = top < 1 || left < 1 || bottom < 1 || right < 1 || bottom > screen.rows ||
                       right > screen.cols || top > bottom || left > right;
    if (!whole) return;
    top = 1, left = 1;
    bottom = int16_t(screen.rows), right = int16_t(screen.cols);
}

bool bringIntoView(int r, int c, int w, int16_t& pageTop, int16_t& pageLeft, int height, int width) {
    const int lastRow = pageTop + height - 1, lastCol = pageLeft + width - 1;
    const bool rowIn = r >= pageTop && r <= lastRow;
    // A field already wholly in view leaves the page unmoved.
    if (rowIn && c >= pageLeft && c + w - 1 <= lastCol) return false;
    const int16_t oldTop = pageTop, oldLeft = pageLeft;
    if (r < pageTop) pageTop = int16_t(r);
    else if (r > lastRow) pageTop = int16_t(r - height + 1);
    // The left edge makes the field's end plus two columns fit: c=70, w=10, width=40 gives min(70,
    // 42) = 42, never below 1.
    pageLeft = int16_t(std::max(1, std::min(c, c + w + 2 - width)));
    return pageTop != oldTop || pageLeft != oldLeft;
}

std::string sliceToWidth(const std::string& text, int from, int width) {
    if (width <= 0) return {};
    // from counts from 1; a start outside the text gives all blanks.
    std::string s = from >= 1 && size_t(from) <= text.size() ? text.substr(size_t(from - 1), size_t(width)) : "";
    s.resize(size_t(width), ' ');
    return s;
}

FieldLayout fieldsOf(int count, const pc::Array<std::string>& values, const pc::Array<int16_t>& rows,
                     const pc::Array<int16_t>& cols, const pc::Array<std::string>& masks,
                     const pc::Array<int16_t>& keyParams, int maxRow, int maxCol) {
    FieldLayout f;
    f.count = count;
    // The arrays are captured by reference, so the layout must not outlive them; a field takes
    // part only if all five arrays hold its index, it starts on the screen and its mask has a
    // non-blank position.
    f.takesPart = [&, maxRow, maxCol](int i) {
        if (!values.has(i) || !rows.has(i) || !cols.has(i) || !masks.has(i) || !keyParams.has(i)) return false;
        return rows[i] >= 1 && rows[i] <= maxRow && cols[i] >= 1 && cols[i] <= maxCol &&
               hasEditablePosition(masks[i]);
    };
    f.row = [&rows](int i) { return int(rows[i]); };
    f.col = [&cols](int i) { return int(cols[i]); };
    f.width = [&masks](int i) { return int(masks[i].size()); };
    return f;
}

bool hasEditablePosition(const std::string& mask) {
    // An empty or all-blank mask has nothing to edit.
    return std::any_of(mask.begin(), mask.end(), [](char m) { return m != ' '; });
}

}  // namespace entry::detail
