// VINPUT: the scrolling form. The window shows page rows pageTop onwards and
// page columns pageLeft onwards; before each edit the field is brought into
// view by the shared rule, and the window is drawn again when the view moved.
// The page's extent (true smallest and largest row of the fields taking part)
// bounds Up and Down, which wrap round it, and PgUp and PgDn, whose searches
// therefore always end on a row that holds a field.
#include "entry/vinput.h"

#include <algorithm>
#include <climits>

#include "entry/internal/form_rules.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "toolkit/strinp.h"
#include "toolkit/video.h"

namespace entry {

using detail::FormMove;

void VINPUT(const int16_t& count, pc::Array<std::string>& values, const pc::Array<int16_t>& rows,
            const pc::Array<int16_t>& cols, const pc::Array<std::string>& masks, int16_t& current,
            int16_t& cursorPos, std::string& exitKey, int16_t& pageTop, int16_t& pageLeft, int16_t& winTop,
            int16_t& winLeft, int16_t& winBottom, int16_t& winRight, const pc::Array<std::string>& lines,
            const int16_t& lineCount, const int16_t& textAttr, const int16_t& fieldAttr, const int16_t& redraw,
            const pc::Array<int16_t>& keyParams) {
    const int n = count;
    // Fields lie anywhere on the page, however far down or right.
    const detail::FieldLayout f = detail::fieldsOf(n, values, rows, cols, masks, keyParams, INT_MAX, INT_MAX);

    const detail::Extent e = detail::extentOf(f);
    if (n < 1 || !e.any) {
        exitKey.clear();
        return;
    }
    const int asked = current == 0 ? 1 : current;
    detail::settleWindow(winTop, winLeft, winBottom, winRight, detail::screenSize());
    if (pageTop < 1 || pageLeft < 1) pageTop = 1, pageLeft = 1;
    const int height = winBottom - winTop + 1, width = winRight - winLeft + 1;
    const detail::CursorShapes shapes = detail::cursorShapes();
    pc::Console& con = pc::machine().console();
    con.setColor(uint8_t(fieldAttr));

    const auto draw = [&] {
        for (int i = 0; i < height; ++i) {
            const int k = pageTop + i;
            const std::string line = k <= lineCount ? lines.get(k) : std::string();
            tk::VWRITE(detail::sliceToWidth(line, pageLeft, width), 0, int16_t(winTop + i), winLeft, textAttr);
        }
        const int lastRow = pageTop + height - 1, lastCol = pageLeft + width - 1;
        for (int i = 1; i <= n; ++i) {
            if (!f.takesPart(i)) continue;
            const int r = rows[i], c = cols[i];
            if (r < pageTop || r > lastRow || c < pageLeft || c > lastCol) continue;
            const int shown = std::min(int(masks[i].size()), lastCol - c + 1);
            tk::VWRITE(detail::sliceToWidth(values[i], 1, shown), 0, int16_t(r - pageTop + winTop),
                       int16_t(c - pageLeft + winLeft), fieldAttr);
        }
    };
    if (redraw != 0) draw();

    int at = asked - 1;
    detail::stepIndex(at, n, +1, f.takesPart);
    if (at != asked) cursorPos = 1;  // the form did not start where asked

    const auto moveTo = [&](int k) {
        if (k != 0 && k != at) {
            at = k;
            cursorPos = 1;
        }
    };
    // The field in a row with the smallest (PgUp) or largest column, or 0.
    const auto endOfRow = [&](int row, bool leftmost) {
        int best = 0;
        for (int i = 1; i <= n; ++i) {
            if (!f.takesPart(i) || rows[i] != row) continue;
            if (best == 0 || (leftmost ? cols[i] < cols[best] : cols[i] > cols[best])) best = i;
        }
        return best;
    };

    for (;;) {
        current = int16_t(at);
        const int r = rows[at], c = cols[at], w = int(masks[at].size());
        if (detail::bringIntoView(r, c, w, pageTop, pageLeft, height, width)) draw();
        con.locate(r - pageTop + winTop, c - pageLeft + winLeft);
        std::string text = values[at], mask = masks[at];
        tk::STRINP(text, mask, cursorPos, shapes.ovrTop, shapes.ovrBottom, shapes.insTop, shapes.insBottom,
                   exitKey, keyParams[at]);
        values[at] = text;

        const FormMove move = detail::formMove(exitKey);
        switch (move) {
            case FormMove::Leave: return;
            case FormMove::Next:
            case FormMove::Previous:
                detail::stepIndex(at, n, move == FormMove::Next ? +1 : -1, f.takesPart);
                cursorPos = 1;
                break;
            case FormMove::Up:
            case FormMove::Down: {
                // One whole cycle round the page's rows, ending on the field's own.
                const int dir = move == FormMove::Up ? -1 : +1;
                int row = r;
                for (int steps = e.maxRow - e.minRow + 1; steps > 0; --steps) {
                    row += dir;
                    if (row < e.minRow) row = e.maxRow;
                    if (row > e.maxRow) row = e.minRow;
                    const int k = detail::chooseInRow(f, row, c, w);
                    if (k != 0 && k != at) {
                        moveTo(k);
                        break;
                    }
                }
                break;
            }
            case FormMove::PageUp: {
                int row = r == e.minRow ? e.maxRow : std::max(e.minRow, r - height);
                int k = 0;
                while (row >= e.minRow && (k = endOfRow(row, true)) == 0) --row;
                moveTo(k);
                break;
            }
            case FormMove::PageDown: {
                int row = r == e.maxRow ? e.minRow : std::min(e.maxRow, r + height);
                int k = 0;
                while (row <= e.maxRow && (k = endOfRow(row, false)) == 0) ++row;
                moveTo(k);
                break;
            }
        }
    }
}

}  // namespace entry
