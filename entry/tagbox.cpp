// TAGBOX: the tagging pick list.
//
// Laid out like the pick-list box, column by column inside the frame, but with
// its own geometry: as many columns of maxLen cells as the inner width holds,
// one blank between them, none left out even when empty. The first visible
// item (this routine's own, kept between calls) moves in steps of rowsPerCol
// and never drops below 1. Keys typed ahead are kept, so a burst of Space and
// Down keys tags a run of items. No hot letters are marked.
//
//   leftCol
//   +------------------------------+  topRow
//   | item1  item4  item7  ....... |  <- rowsPerCol = bottomRow - topRow - 1
//   | item2  item5  item8          |     columns = (rightCol - leftCol - 3)
//   | item3  item6                 |               / (maxLen + 1)
//   +------------------------------+  bottomRow
//     ^ leftCol + 2, then every maxLen + 1 columns
#include "entry/tagbox.h"

#include <algorithm>
#include <vector>

#include "pc/scancode.h"
#include "toolkit/keyboard.h"
#include "toolkit/video.h"
// The hot-key search and key decoding shared with the toolkit's menus: a
// toolkit-private header, used here so that all three lists read keys alike.
#include "toolkit/internal/pick_hotkeys.h"

namespace entry {

namespace scan = pc::scan;
namespace pick = tk::pick;

namespace {

int gFirstVisible = 0;  // item at the top of column 1; 0 at program start counts as 1

constexpr int kScreenBytes = 4000;  // one 80 x 25 text page

}  // namespace

void resetTagboxState() { gFirstVisible = 0; }

void TAGBOX(const int16_t& saveSeg, const int16_t& videoSeg, const int16_t& page, const int16_t& topRow,
            const int16_t& leftCol, const int16_t& bottomRow, const int16_t& rightCol, int16_t& choice,
            const int16_t& normalAttr, const int16_t& boxStyle, const int16_t& frameAttr, const int16_t& tagAttr,
            const int16_t& barAttr, int16_t& extCode, int16_t& keyCode, std::string& hotKeys,
            pc::Array<int16_t>& tags, const pc::Array<std::string>& items, const pc::Array<int16_t>& keyParams) {
    // Never more items than both arrays hold.
    const int n = std::min({int(tags.get(0)), items.ubound(), tags.ubound()});
    int maxLen = 0;
    for (int i = 1; i <= n; ++i) maxLen = std::max(maxLen, int(items.get(i).size()));
    const int rowsPerCol = bottomRow - topRow - 1;
    const int columns = (rightCol - leftCol - 3) / (maxLen + 1);
    if (n < 1 || rowsPerCol < 1 || columns < 1 || topRow < 1 || leftCol < 1 || bottomRow > 25 || rightCol > 80 ||
        page < 0 || page > 3) {
        extCode = 0;
        keyCode = 0;
        return;
    }
    const int perPage = columns * rowsPerCol;
    auto colStart = [&](int k) { return leftCol + 2 + k * (maxLen + 1); };  // k from 0
    auto attrOf = [&](int i) { return tags.get(i) != 0 ? tagAttr : normalAttr; };

    pick::upcaseHotKeys(hotKeys);
    // The drawn page is saved and put back, whole.
    const auto pageOff = int16_t(page * 4096);
    if (saveSeg != 0) tk::BLKMOVE(videoSeg, pageOff, kScreenBytes, saveSeg, 0);
    int ch = std::clamp<int>(choice, 1, n);
    if (perPage >= n) gFirstVisible = 1;
    pick::drawListBox(normalAttr, boxStyle, frameAttr, page, topRow, leftCol, bottomRow, rightCol);

    std::vector<int> posRow(size_t(n) + 1), posCol(size_t(n) + 1);
    auto redraw = [&] {
        std::fill(posRow.begin(), posRow.end(), 0);
        std::fill(posCol.begin(), posCol.end(), 0);
        ch = std::clamp(ch, 1, n);
        const int first = gFirstVisible = pick::firstVisible(gFirstVisible, ch, perPage, rowsPerCol);
        for (int k = 0; k < columns; ++k) {
            for (int r = 0; r < rowsPerCol; ++r) {
                const int i = first + k * rowsPerCol + r;
                const auto row = int16_t(topRow + 1 + r), col = int16_t(colStart(k));
                if (i <= n) {
                    tk::VWRITE(pick::fitted(items.get(i), maxLen), page, row, col, attrOf(i));
                    posRow[size_t(i)] = row;
                    posCol[size_t(i)] = col;
                } else {
                    tk::VWRITE(std::string(size_t(maxLen), ' '), page, row, col, normalAttr);
                }
            }
        }
    };

    redraw();
    std::string key;
    for (;;) {
        choice = int16_t(ch);
        const auto row = int16_t(posRow[size_t(ch)]), col = int16_t(posCol[size_t(ch)]);
        tk::VATTR(page, row, col, barAttr, int16_t(maxLen));

        do tk::INKEYX(key, keyParams.get(ch));
        while (key.empty());
        pick::decodeKey(key, extCode, keyCode);
        if (int p = pick::findHotKey(hotKeys, key)) {
            choice = int16_t(p);
            break;
        }
        if (keyCode == ' ') {
            tags[ch] = int16_t(tags[ch] ^ 1);
            extCode = scan::kDown;
        }
        tk::VATTR(page, row, col, attrOf(ch), int16_t(maxLen));

        switch (extCode) {
            case scan::kPgUp:
                if (ch == 1) ch = n;
                else ch -= perPage, gFirstVisible = std::max(gFirstVisible - perPage, 1);
                break;
            case scan::kPgDn:
                if (ch == n) ch = 1;
                else ch += perPage, gFirstVisible += perPage;
                break;
            case scan::kRight: ch = ch == n ? 1 : ch + rowsPerCol; break;
            case scan::kLeft: ch = ch == 1 ? n : ch - rowsPerCol; break;
            case scan::kUp: ch = ch == 1 ? n : ch - 1; break;
            case scan::kDown: ch = ch == n ? 1 : ch + 1; break;
            case scan::kHome: ch = 1; break;
            case scan::kEnd: ch = n; break;
            default: break;
        }
        ch = std::clamp(ch, 1, n);
        if (posRow[size_t(ch)] == 0) redraw();
    }
    if (saveSeg != 0) tk::BLKMOVE(saveSeg, 0, kScreenBytes, videoSeg, pageOff);
}

}  // namespace entry
