// SSINPUT: the grid. Stepping runs along a row and wraps into the next or
// previous row (and round the grid); Up, Down, PgUp and PgDn keep the column.
// Before each edit the cell is brought into view by the same rule as the
// scrolling form, and everything is drawn again when the view moved. Every
// text drawn is cut to its room: cells to their column's width, headings to
// the window, row labels to the space left of the window; nothing is written
// outside the screen or read outside an array.
#include "entry/ssinput.h"

#include <algorithm>

#include "entry/internal/form_rules.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "toolkit/strinp.h"
#include "toolkit/video.h"

namespace entry {

using detail::FormMove;

std::string columnName(int i) {
    std::string name;
    while (i > 0) {
        --i;
        name.insert(name.begin(), char('A' + i % 26));
        i /= 26;
    }
    return name;
}

namespace {

// Places text at offset `at` of line, cut at the line's end.
void overlay(std::string& line, int at, const std::string& text) {
    for (size_t k = 0; k < text.size() && at + int(k) < int(line.size()); ++k)
        if (at + int(k) >= 0) line[size_t(at) + k] = text[k];
}

}  // namespace

void SSINPUT(const int16_t& rowCount, const int16_t& colCount, pc::Array2<std::string>& cells,
             const pc::Array<int16_t>& colPos, const pc::Array<std::string>& masks, int16_t& pageTop,
             int16_t& curRow, int16_t& curCol, int16_t& cursorPos, std::string& exitKey, int16_t& pageLeft,
             int16_t& winTop, int16_t& winLeft, int16_t& winBottom, int16_t& winRight,
             const pc::Array<std::string>& headers, const int16_t& headerMode, const int16_t& headerAttr,
             const int16_t& cellAttr, const int16_t& redraw, const pc::Array<int16_t>& keyParams) {
    // The grid's rows: 1 up to rowCount, as far as the cells array holds them.
    const int nRows = cells.lbound(1) <= 1 ? std::min(int(rowCount), cells.ubound(1)) : 0;
    const int nCols = colCount;
    const auto takesPart = [&](int c) {
        if (!colPos.has(c) || !masks.has(c) || !keyParams.has(c)) return false;
        if (c < cells.lbound(2) || c > cells.ubound(2)) return false;
        return colPos[c] >= 1 && detail::hasEditablePosition(masks[c]);
    };
    bool any = false;
    for (int c = 1; c <= nCols && !any; ++c) any = takesPart(c);
    if (nRows < 1 || nCols < 1 || !any) {
        exitKey.clear();
        return;
    }

    int row = std::clamp(curRow == 0 ? 1 : int(curRow), 1, nRows);
    const int askedCol = std::clamp(curCol == 0 ? 1 : int(curCol), 1, nCols);
    if (pageTop < 1) pageTop = int16_t(row);
    if (pageLeft < 1) pageLeft = 1;
    detail::settleWindow(winTop, winLeft, winBottom, winRight, detail::screenSize());
    const int height = winBottom - winTop + 1, width = winRight - winLeft + 1;
    const detail::CursorShapes shapes = detail::cursorShapes();
    pc::Console& con = pc::machine().console();
    con.setColor(uint8_t(cellAttr));

    const auto visible = [&](int c) {
        return takesPart(c) && colPos[c] >= pageLeft && colPos[c] <= pageLeft + width - 1;
    };
    const auto draw = [&] {
        if (headerMode == -1 && winTop > 1) {
            std::string line(size_t(width), ' ');
            for (int c = 1; c <= nCols; ++c)
                if (visible(c)) overlay(line, colPos[c] - pageLeft, columnName(c));
            tk::VWRITE(line, 0, int16_t(winTop - 1), winLeft, headerAttr);
        } else if (headerMode >= 0) {
            for (int i = 1; i <= winTop - 1 && i <= headerMode; ++i) {
                const std::string h = headers.get(i);
                if (!h.empty()) tk::VWRITE(detail::sliceToWidth(h, pageLeft, width), 0, int16_t(i), winLeft, headerAttr);
            }
        }
        for (int i = 0; i < height; ++i) {
            const int r = pageTop + i;
            const int16_t screenRow = int16_t(winTop + i);
            if (headerMode == -1 && winLeft >= 4) {
                std::string label;
                if (r <= nRows) label = std::to_string(r).substr(0, 3);  // over 999: the first three digits
                label.insert(0, 3 - label.size(), ' ');
                tk::VWRITE(label, 0, screenRow, 1, headerAttr);
            } else if (headerMode >= 0 && winLeft > 1) {
                const int index = r + winTop - 1;
                if (index <= headerMode)
                    tk::VWRITE(detail::sliceToWidth(headers.get(index), 1, winLeft - 1), 0, screenRow, 1, headerAttr);
            }
            std::string line(size_t(width), ' ');
            if (r <= nRows)
                for (int c = 1; c <= nCols; ++c)
                    if (visible(c))
                        overlay(line, colPos[c] - pageLeft, cells(r, c).substr(0, masks[c].size()));
            tk::VWRITE(line, 0, screenRow, winLeft, cellAttr);
        }
    };
    if (redraw != 0) draw();

    // Enter and Esc: along the row, into the next or previous row at its ends.
    int col = askedCol - 1;
    const auto step = [&](int dir) {
        if (detail::stepIndex(col, nCols, dir, takesPart)) {
            row += dir;
            if (row > nRows) row = 1;
            if (row < 1) row = nRows;
        }
        cursorPos = 1;
    };
    const int askedRow = row;
    const int16_t keptPos = cursorPos;
    step(+1);
    if (row == askedRow && col == askedCol) cursorPos = keptPos;  // the grid started where asked

    for (;;) {
        curRow = int16_t(row);
        curCol = int16_t(col);
        const int w = int(masks[col].size());
        if (detail::bringIntoView(row, colPos[col], w, pageTop, pageLeft, height, width)) draw();
        con.locate(row - pageTop + winTop, colPos[col] - pageLeft + winLeft);
        std::string text = cells(row, col), mask = masks[col];
        tk::STRINP(text, mask, cursorPos, shapes.ovrTop, shapes.ovrBottom, shapes.insTop, shapes.insBottom,
                   exitKey, keyParams[col]);
        cells(row, col) = text;

        int target = row;
        switch (const FormMove move = detail::formMove(exitKey)) {
            case FormMove::Leave: return;
            case FormMove::Next:
            case FormMove::Previous: step(move == FormMove::Next ? +1 : -1); continue;
            case FormMove::Up: target = row == 1 ? nRows : row - 1; break;
            case FormMove::Down: target = row == nRows ? 1 : row + 1; break;
            case FormMove::PageUp: target = row == 1 ? nRows : std::max(1, row - height); break;
            case FormMove::PageDown: target = row == nRows ? 1 : std::min(nRows, row + height); break;
        }
        if (target != row) {
            row = target;
            cursorPos = 1;
        }
    }
}

}  // namespace entry
