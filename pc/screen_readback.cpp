// Screen read-back. See screen_readback.h.
#include "pc/screen_readback.h"

#include <string_view>

#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

namespace {
// Rows and columns count from 1; cells are 2 bytes, 160 per row, with pages 4096 apart, so row 2,
// column 3 of page 0 is offset 164.
uint16_t cellOffset(int row, int col, int page) { return uint16_t((row - 1) * 160 + (col - 1) * 2 + page * 4096); }
}  // namespace

uint8_t charAt(Machine& m, int row, int col, int page) {
    // Reads the array directly, so there is no tick sync and no window check.
    return m.raw()[Machine::linear(m.videoSegment(), cellOffset(row, col, page))];
}

uint8_t attrAt(Machine& m, int row, int col, int page) {
    return m.raw()[Machine::linear(m.videoSegment(), uint16_t(cellOffset(row, col, page) + 1))];
}

std::string rowText(Machine& m, int row) {
    std::string s(80, ' ');
    for (int c = 1; c <= 80; ++c) s[size_t(c - 1)] = char(charAt(m, row, c));
    return s;
}

std::string screenText(Machine& m) {
    std::string out;
    for (int r = 1; r <= 25; ++r) {
        std::string s = rowText(m, r);
        // Trailing spaces and NULs go, then NULs inside the line read as spaces.
        size_t end = s.find_last_not_of(std::string_view(" \0", 2));
        s.resize(end == std::string::npos ? 0 : end + 1);
        for (char& c : s)
            if (c == '\0') c = ' ';
        if (r > 1) out += '\n';
        out += s;
    }
    // Drops the newlines left by trailing empty rows; a blank screen gives an empty string.
    size_t end = out.find_last_not_of('\n');
    out.resize(end == std::string::npos ? 0 : end + 1);
    return out;
}

std::string attrRowHex(Machine& m, int row) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int c = 1; c <= 80; ++c) {
        uint8_t a = attrAt(m, row, c);
        s += kHex[a >> 4];
        s += kHex[a & 15];
    }
    return s;
}

std::pair<int, int> cursor(Machine& m) {
    // The data area holds 0-based positions.
    return {bda::cursorRow(m) + 1, bda::cursorCol(m) + 1};
}

}  // namespace pc
