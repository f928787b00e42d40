// FSINPUT: the form. The caller has drawn the labels and the fields' first
// contents; this routine only moves between fields and has them edited,
// storing every edit back at once. The form's extent (its smallest and
// largest row and column) is taken once at the start and bounds Up, Down,
// PgUp and PgDn. Stepping passes over fields that take no part, so a form
// must hold at least one field that does; otherwise it returns untouched.
#include "entry/fsinput.h"

#include "entry/internal/form_rules.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "toolkit/strinp.h"

namespace entry {

using detail::FormMove;

void FSINPUT(const int16_t& count, pc::Array<std::string>& values, const pc::Array<int16_t>& rows,
             const pc::Array<int16_t>& cols, const pc::Array<std::string>& masks, int16_t& current,
             int16_t& cursorPos, std::string& exitKey, const pc::Array<int16_t>& keyParams) {
    const int n = count;
    // A field must start on the 25 x 80 screen.
    const detail::FieldLayout f = detail::fieldsOf(n, values, rows, cols, masks, keyParams, 25, 80);

    const detail::Extent e = detail::extentOf(f);
    if (n < 1 || !e.any) {
        exitKey.clear();
        return;
    }
    const detail::CursorShapes cur = detail::cursorShapes();
    pc::Console& con = pc::machine().console();

    const int asked = current == 0 ? 1 : current;
    int at = asked - 1;
    detail::stepIndex(at, n, +1, f.takesPart);
    if (at != asked) cursorPos = 1;  // the form did not start where asked
    current = int16_t(at);

    const auto moveTo = [&](int k) {
        if (k != 0 && k != at) {
            at = k;
            cursorPos = 1;
        }
    };
    for (;;) {
        current = int16_t(at);
        con.locate(rows[at], cols[at]);
        std::string text = values[at], mask = masks[at];
        tk::STRINP(text, mask, cursorPos, cur.ovrTop, cur.ovrBottom, cur.insTop, cur.insBottom, exitKey,
                   keyParams[at]);
        values[at] = text;

        const int c = cols[at], w = int(masks[at].size()), r = rows[at];
        switch (detail::formMove(exitKey)) {
            case FormMove::Leave: return;
            case FormMove::Next:
            case FormMove::Previous:
                detail::stepIndex(at, n, detail::formMove(exitKey) == FormMove::Next ? +1 : -1, f.takesPart);
                cursorPos = 1;
                break;
            case FormMove::Up:
                for (int row = r - 1; row >= e.minRow; --row)
                    if (int k = detail::chooseInRow(f, row, c, w)) {
                        moveTo(k);
                        break;
                    }
                break;
            case FormMove::Down:
                for (int row = r + 1; row <= e.maxRow; ++row)
                    if (int k = detail::chooseInRow(f, row, c, w)) {
                        moveTo(k);
                        break;
                    }
                break;
            case FormMove::PageUp:
            case FormMove::PageDown: {
                const bool first = detail::formMove(exitKey) == FormMove::PageUp;
                const int row = first ? e.minRow : e.maxRow;
                int best = 0;
                for (int i = 1; i <= n; ++i) {
                    if (!f.takesPart(i) || rows[i] != row) continue;
                    if (best == 0 || (first ? cols[i] < cols[best] : cols[i] > cols[best])) best = i;
                }
                moveTo(best);
                break;
            }
        }
    }
}

}  // namespace entry
