// Helpers shared by the menus (PICK123, PICKBOX, and the tagging list of the
// entry routines): hot-key strings, the item field text, the list's frame and
// its column-at-a-time scrolling. Private to the toolkit and those routines.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/video.h"

namespace tk::pick {

// Upper-cases the letters a-z of a hot-key string in place.
inline void upcaseHotKeys(std::string& hotKeys) {
    for (char& c : hotKeys)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
}

// 1-based position of the key string in hotKeys, or 0. A one-character key
// found just after a code 0 is the scan-code half of a listed extended key and
// does not count there; the search goes on after it.
inline int findHotKey(const std::string& hotKeys, const std::string& key) {
    if (key.empty()) return 0;
    for (size_t from = 0;;) {
        size_t p = hotKeys.find(key, from);
        if (p == std::string::npos) return 0;
        if (!(key.size() == 1 && p > 0 && hotKeys[p - 1] == '\0')) return int(p) + 1;
        from = p + 1;
    }
}

// The text left-justified and blank-filled (or cut) to width.
inline std::string fitted(const std::string& text, int width) {
    if (width <= 0) return {};
    std::string s = text.substr(0, size_t(width));
    s.resize(size_t(width), ' ');
    return s;
}

// Upper-cases a one-character key a-z; the key's code goes to keyCode, or
// the scan code of an extended key to extCode.
inline void decodeKey(std::string& key, int16_t& extCode, int16_t& keyCode) {
    extCode = 0;
    keyCode = 0;
    if (key.size() == 1) {
        if (key[0] >= 'a' && key[0] <= 'z') key[0] = char(key[0] - 32);
        keyCode = int16_t((unsigned char)key[0]);
    } else if (key.size() >= 2) {
        extCode = int16_t((unsigned char)key[1]);
    }
}

// The list's box: framed in boxStyle, or with boxStyle 0 a blank area one
// cell inside the given corners.
inline void drawListBox(int16_t normalAttr, int16_t boxStyle, int16_t frameAttr, int16_t page, int16_t topRow,
                        int16_t leftCol, int16_t bottomRow, int16_t rightCol) {
    if (boxStyle != 0) VBOX(normalAttr, boxStyle, frameAttr, page, topRow, leftCol, bottomRow, rightCol);
    else
        VBOX(normalAttr, 32, frameAttr, page, int16_t(topRow + 1), int16_t(leftCol + 1), int16_t(bottomRow - 1),
             int16_t(rightCol - 1));
}

// The item at the top of the first column so that item ch is in view:
// starting from the one shown last, the list moves a whole column at a time,
// and never starts before item 1 (a first item left over from another list).
inline int firstVisible(int remembered, int ch, int perPage, int rowsPerCol) {
    int first = remembered < 1 ? 1 : remembered;
    while (first + perPage - 1 < ch) first += rowsPerCol;
    while (ch < first) first -= rowsPerCol;
    return first < 1 ? 1 : first;
}

}  // namespace tk::pick
