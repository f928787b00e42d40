// PICK123: the one-line bar menu.
//
// Items sit in fields of maxLen columns, one blank apart, from leftCol + 2;
// perPage fields fit on the bar (rounded to the nearest integer, an exact half
// to the even neighbour). The first visible item is one value for the whole
// program and survives between calls; pages start at 1, 1 + perPage, ...
// A move within the page recolours only the old and new fields; the bar is
// rewritten only when the page changes. Keys that are neither Enter, a hot
// key nor a navigation key start a typed selection in the line editor.
#include "toolkit/pick123.h"

#include <algorithm>
#include <vector>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "toolkit/internal/pick_hotkeys.h"
#include "toolkit/keyboard.h"
#include "toolkit/strinp.h"
#include "toolkit/video.h"

namespace tk {

namespace scan = pc::scan;

namespace {

int gFirstVisible = 0;  // item shown in field 1; 0 at program start counts as 1

// a / b to the nearest integer, an exact half to the even neighbour (b > 0).
int roundHalfEven(int a, int b) {
    int q = a / b, r = a % b;
    if (r < 0) {  // floor division
        --q;
        r += b;
    }
    if (2 * r > b || (2 * r == b && (q & 1))) ++q;
    return q;
}

}  // namespace

void resetPick123State() { gFirstVisible = 0; }

void PICK123(int16_t page, int16_t barRow, int16_t leftCol, int16_t rightCol, int16_t& choice, int16_t normalAttr,
             int16_t hotAttr, int16_t barAttr, int16_t& extCode, int16_t& keyCode, std::string& hotKeys,
             pc::Array<std::string>& items, const pc::Array<int16_t>& hotPos, int16_t inputRow, int16_t inputCol,
             const pc::Array<std::string>& descs, int16_t showDescs, int16_t ovrCursorTop, int16_t ovrCursorBottom,
             int16_t insCursorTop, int16_t insCursorBottom, const pc::Array<int16_t>& keyParams) {
    const int n = hotPos.get(0);
    int maxLen = 0;
    for (int i = 1; i <= n; ++i) maxLen = std::max(maxLen, int(items.get(i).size()));
    const int perPage = roundHalfEven(int(rightCol) - leftCol - 5, maxLen + 1);
    // No items, no room for one field, or a page the video routines refuse:
    // nothing can be shown or chosen, so return with no key read.
    if (n < 1 || perPage < 1 || page < 0 || page > 3) {
        extCode = 0;
        keyCode = 0;
        return;
    }
    auto fieldCol = [&](int k) { return leftCol + 2 + (k - 1) * (maxLen + 1); };
    auto hotOf = [&](int i) {
        int h = hotPos.get(i);
        return h >= 1 && h <= maxLen ? h : 0;
    };

    if (items.has(0)) items[0].clear();
    VWRITE(std::string(size_t(rightCol - leftCol + 1), ' '), page, barRow, leftCol, normalAttr);
    pick::upcaseHotKeys(hotKeys);
    int ch = std::max<int>(choice, 1);
    if (perPage >= n) gFirstVisible = 1;

    std::vector<int> visibleCol(size_t(n) + 1);
    auto redrawPage = [&] {
        std::fill(visibleCol.begin(), visibleCol.end(), 0);
        ch = std::clamp(ch, 1, n);
        int first = std::max(gFirstVisible, 1);
        while (first + perPage - 1 < ch) first += perPage;
        while (ch < first) first -= perPage;
        first = std::max(first, 1);  // a first item left over from another menu
        gFirstVisible = first;
        for (int k = 1; k <= perPage; ++k) {
            int i = first + k - 1, col = fieldCol(k);
            if (i <= n) {
                VWRITE(pick::fitted(items.get(i), maxLen), page, barRow, int16_t(col), normalAttr);
                visibleCol[size_t(i)] = col;
                if (int h = hotOf(i)) VATTR(page, barRow, int16_t(col + h - 1), hotAttr, 1);
            } else {
                VWRITE(std::string(size_t(maxLen), ' '), page, barRow, int16_t(col), normalAttr);
            }
        }
    };

    redrawPage();
    std::string key;
    for (;;) {
        choice = int16_t(ch);
        const int col = visibleCol[size_t(ch)];
        VATTR(page, barRow, int16_t(col), barAttr, int16_t(maxLen));
        if (showDescs != 0)
            VWRITE(pick::fitted(descs.get(ch), rightCol - leftCol + 1), page, int16_t(barRow + 1), leftCol,
                   normalAttr);

        do INKEYX(key, keyParams.get(ch));
        while (key.empty());
        const std::string raw = key;
        pick::decodeKey(key, extCode, keyCode);
        if (keyCode == 13) return;
        if (int p = pick::findHotKey(hotKeys, key)) {
            if (key.size() == 1) choice = int16_t(p);
            return;
        }

        VATTR(page, barRow, int16_t(col), normalAttr, int16_t(maxLen));
        if (int h = hotOf(ch)) VATTR(page, barRow, int16_t(col + h - 1), hotAttr, 1);

        switch (extCode) {
            case scan::kUp:
            case scan::kPgUp: ch = gFirstVisible == 1 ? n : ch - perPage; break;
            case scan::kDown:
            case scan::kPgDn: ch = ch == n ? 1 : ch + perPage; break;
            case scan::kRight: ch = ch == n ? 1 : ch + 1; break;
            case scan::kLeft: ch = ch == 1 ? n : ch - 1; break;
            case scan::kHome: ch = gFirstVisible; break;
            case scan::kEnd: ch = n; break;
            default: {
                // Typed selection. Only a printable ordinary key can start a
                // text; control characters and other extended keys are ignored.
                if (inputRow == 0 || inputCol == 0 || extCode != 0 || keyCode < 32 || maxLen < 1) break;
                std::string field = pick::fitted(raw, maxLen);
                std::string mask(size_t(maxLen), '?');
                VWRITE(field, page, inputRow, inputCol, normalAttr);
                pc::machine().console().locate(inputRow, inputCol);
                int16_t cursor = 2;
                std::string exitKey;
                STRINP(field, mask, cursor, ovrCursorTop, ovrCursorBottom, insCursorTop, insCursorBottom, exitKey,
                       keyParams.get(ch));
                if (exitKey == "\x1b") {
                    VWRITE(std::string(size_t(maxLen), ' '), page, inputRow, inputCol, normalAttr);
                    break;
                }
                choice = 0;
                if (items.has(0)) items[0] = field;
                return;
            }
        }
        ch = std::clamp(ch, 1, n);
        if (visibleCol[size_t(ch)] == 0) redrawPage();
    }
}

}  // namespace tk
