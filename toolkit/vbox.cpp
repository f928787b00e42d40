// VBOX: a frame between two corner cells, the inside filled with blanks.
//
// Corners are put in order first (equal values stay equal). The inner width
// w = col2 - col1 - 1 is used as a count only when it is positive, so a box
// one or two columns wide draws just its left edge and corners. The page is
// not checked; offsets wrap inside the video segment like every other access.
#include <array>

#include "toolkit/internal/video_access.h"
#include "toolkit/video.h"

namespace tk {

namespace {

struct Frame {
    uint8_t tl, tr, bl, br, h, v;
};
// Styles 1-4 in code page 437: single, double, double across, double down.
constexpr std::array<Frame, 4> kFrames = {{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
}};

Frame frameOf(int16_t style) {
    if (style >= 1 && style <= 4) return kFrames[size_t(style - 1)];
    uint8_t c = uint8_t(style);
    return {c, c, c, c, c, c};
}

}  // namespace

void VBOX(int16_t fillAttr, int16_t style, int16_t frameAttr, int16_t page, int16_t row1, int16_t col1,
          int16_t row2, int16_t col2) {
    uint16_t seg = VIDSEG();
    bool wait = !detail::noWait();
    if (row1 >= row2) std::swap(row1, row2);
    if (col1 >= col2) std::swap(col1, col2);
    const Frame f = frameOf(style);
    const int32_t w = int32_t(col2) - col1 - 1;
    const uint16_t frameHi = uint16_t(uint8_t(frameAttr) << 8), fillHi = uint16_t(uint8_t(fillAttr) << 8);
    uint16_t rowStart = uint16_t((int32_t(row1) - 1) * 160 + (int32_t(col1) - 1) * 2 + int32_t(page) * 4096);

    // One row: a left cell, then (when w > 0) w middle cells and a right cell.
    auto drawRow = [&](uint8_t left, uint8_t mid, uint16_t midHi, uint8_t right) {
        uint16_t off = rowStart;
        detail::storeWord(seg, off, uint16_t(frameHi | left), wait);
        if (w > 0) {
            for (int32_t i = 0; i < w; ++i) {
                off = uint16_t(off + 2);
                detail::storeWord(seg, off, uint16_t(midHi | mid), wait);
            }
            off = uint16_t(off + 2);
            detail::storeWord(seg, off, uint16_t(frameHi | right), wait);
        }
        rowStart = uint16_t(rowStart + 160);
    };

    drawRow(f.tl, f.h, frameHi, f.tr);
    if (row2 == row1) return;
    for (int32_t r = int32_t(row1) + 1; r < row2; ++r) drawRow(f.v, ' ', fillHi, f.v);
    drawRow(f.bl, f.h, frameHi, f.br);
}

}  // namespace tk
