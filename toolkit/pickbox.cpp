// PICKBOX: the framed pick-list box.
//
// Items are laid out column by column inside the frame: rowsPerCol rows per
// column, `columns` columns of maxLen cells separated by `gap` blanks. The
// first visible item (one value for the whole program, kept between calls)
// moves in steps of rowsPerCol, so the list scrolls sideways a whole column at
// a time. With a save segment the screen area under the box is copied out
// before drawing and back on return, so the box behaves as a pop-up.
// A move within the window recolours only the old and the new item.
#include "toolkit/pickbox.h"

#include <algorithm>
#include <vector>

#include "pc/scancode.h"
#include "toolkit/internal/pick_hotkeys.h"
#include "toolkit/keyboard.h"
#include "toolkit/video.h"

namespace tk {

namespace scan = pc::scan;

namespace {

int gFirstVisible = 0;  // item at the top of column 1; 0 at program start counts as 1

struct Geometry {
    int maxLen = 0, innerWidth = 0, rowsPerCol = 0, columns = 0, gap = 0, perPage = 0;
    std::vector<int> colStart;
};

// Copies the box area between video memory and the save buffer, row by row.
// The video offsets are those of the page the box is drawn on.
void copyArea(bool save, int16_t saveSeg, int16_t videoSeg, int page, int top, int left, int bottom, int right) {
    const int rowLen = (right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r) {
        const int16_t vOff = int16_t((r - 1) * 160 + (left - 1) * 2 + page * 4096);
        const int16_t sOff = int16_t((r - top) * rowLen);
        if (save) BLKMOVE(videoSeg, vOff, int16_t(rowLen), saveSeg, sOff);
        else BLKMOVE(saveSeg, sOff, int16_t(rowLen), videoSeg, vOff);
    }
}

}  // namespace

void resetPickboxState() { gFirstVisible = 0; }

void PICKBOX(int16_t saveSeg, int16_t videoSeg, int16_t page, int16_t topRow, int16_t leftCol, int16_t bottomRow,
             int16_t rightCol, int16_t& choice, int16_t normalAttr, int16_t boxStyle, int16_t frameAttr,
             int16_t hotAttr, int16_t barAttr, int16_t& extCode, int16_t& keyCode, std::string& hotKeys,
             const pc::Array<int16_t>& hotPos, const pc::Array<std::string>& items,
             const pc::Array<int16_t>& keyParams) {
    const int n = hotPos.get(0);
    Geometry g;
    for (int i = 1; i <= n; ++i) g.maxLen = std::max(g.maxLen, int(items.get(i).size()));
    g.innerWidth = rightCol - leftCol - 3;
    g.rowsPerCol = bottomRow - topRow - 1;
    // No items, no inner row, no room for one field, a page outside 0-3, or a
    // box that does not fit on the 80 x 25 screen: nothing sensible can be
    // shown, so return with no key read and the screen untouched.
    if (n < 1 || g.rowsPerCol < 1 || g.innerWidth < g.maxLen + 1 || page < 0 || page > 3 || topRow < 1 ||
        leftCol < 1 || bottomRow > 25 || rightCol > 80) {
        extCode = 0;
        keyCode = 0;
        return;
    }
    const int needed = (n + g.rowsPerCol - 1) / g.rowsPerCol;
    g.columns = std::max(1, std::min(g.innerWidth / (g.maxLen + 1), needed));
    g.gap = (g.innerWidth % ((g.maxLen + 1) * g.columns)) / g.columns;
    if (g.gap == 0) g.gap = 1;
    for (int k = 0; k < g.columns; ++k) g.colStart.push_back(leftCol + 2 + k * (g.maxLen + g.gap));
    g.perPage = g.columns * g.rowsPerCol;
    auto hotOf = [&](int i) {
        int h = hotPos.get(i);
        return h >= 1 && h <= g.maxLen ? h : 0;
    };

    pick::upcaseHotKeys(hotKeys);
    if (saveSeg != 0) copyArea(true, saveSeg, videoSeg, page, topRow, leftCol, bottomRow, rightCol);
    int ch = std::max<int>(choice, 1);
    if (g.perPage >= n) gFirstVisible = 1;
    pick::drawListBox(normalAttr, boxStyle, frameAttr, page, topRow, leftCol, bottomRow, rightCol);

    std::vector<int> posRow(size_t(n) + 1), posCol(size_t(n) + 1);
    auto redraw = [&] {
        std::fill(posRow.begin(), posRow.end(), 0);
        std::fill(posCol.begin(), posCol.end(), 0);
        ch = std::clamp(ch, 1, n);
        const int first = gFirstVisible = pick::firstVisible(gFirstVisible, ch, g.perPage, g.rowsPerCol);
        for (int k = 0; k < g.columns; ++k) {
            for (int r = 0; r < g.rowsPerCol; ++r) {
                const int i = first + k * g.rowsPerCol + r;
                const auto row = int16_t(topRow + 1 + r), col = int16_t(g.colStart[size_t(k)]);
                if (i <= n) {
                    VWRITE(pick::fitted(items.get(i), g.maxLen), page, row, col, normalAttr);
                    posRow[size_t(i)] = row;
                    posCol[size_t(i)] = col;
                    if (int h = hotOf(i)) VATTR(page, row, int16_t(col + h - 1), hotAttr, 1);
                } else {
                    VWRITE(std::string(size_t(g.maxLen), ' '), page, row, col, normalAttr);
                }
            }
        }
    };

    redraw();
    std::string key;
    for (;;) {
        choice = int16_t(ch);
        const auto row = int16_t(posRow[size_t(ch)]), col = int16_t(posCol[size_t(ch)]);
        VATTR(page, row, col, barAttr, int16_t(g.maxLen));

        KBCLEAR();
        do INKEYX(key, keyParams.get(ch));
        while (key.empty());
        pick::decodeKey(key, extCode, keyCode);
        if (int p = pick::findHotKey(hotKeys, key)) {
            choice = int16_t(p);
            break;
        }
        if (keyCode == 13) break;

        VATTR(page, row, col, normalAttr, int16_t(g.maxLen));
        if (int h = hotOf(ch)) VATTR(page, row, int16_t(col + h - 1), hotAttr, 1);

        switch (extCode) {
            case scan::kHome: ch = 1; break;
            case scan::kEnd: ch = n; break;
            case scan::kPgUp: ch = ch == 1 ? n : ch - g.perPage; break;
            case scan::kPgDn: ch = ch == n ? 1 : ch + g.perPage; break;
            case scan::kRight: ch = ch == n ? 1 : ch + g.rowsPerCol; break;
            case scan::kLeft: ch = ch == 1 ? n : ch - g.rowsPerCol; break;
            case scan::kUp: ch = ch == 1 ? n : ch - 1; break;
            case scan::kDown: ch = ch == n ? 1 : ch + 1; break;
            default: break;
        }
        ch = std::clamp(ch, 1, n);
        if (posRow[size_t(ch)] == 0) redraw();
    }
    if (saveSeg != 0) copyArea(false, saveSeg, videoSeg, page, topRow, leftCol, bottomRow, rightCol);
}

}  // namespace tk
