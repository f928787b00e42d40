// INVERSE: screen block marking.
//
// Cells are read and written straight in video memory, page 0, at
// ((r - 1) x columns + c - 1) x 2 of videoSeg. Every attribute of the area is
// kept on entry, so a cell leaving the marked rectangle gets its own colour
// back; the area's full-width rows are also copied out whole and copied back
// at the end, which removes the marking and anything else left behind.
//
//   save buffer:  area rows (rows x columns x 2 bytes) | 4 runs of 70 bytes
//                                                        (the cells under the box)
//
// Box placement (25 x 80): cursor in the top half -> box on rows 22-25,
// bottom half -> rows 1-4; left half -> columns 46-80, right half -> 1-35.
// The box is placed again whenever the cursor enters its rows or columns.
#include "entry/inverse.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "toolkit/keyboard.h"
#include "toolkit/video.h"

namespace entry {

namespace scan = pc::scan;

namespace {

constexpr int kBoxRows = 4, kBoxCols = 35, kBoxRowBytes = kBoxCols * 2;

// The save buffer: the caller's segment, or (segment 0, which would be the
// interrupt vectors and the BIOS data area) a host-side buffer of our own.
class SaveBuffer {
public:
    SaveBuffer(int16_t seg, uint16_t videoSeg, int bytes) : seg_(seg), video_(videoSeg) {
        if (seg_ == 0) own_.resize(size_t(bytes));
    }
    void fromVideo(int videoOff, int count, int bufOff) {
        if (seg_ != 0) {
            tk::BLKMOVE(int16_t(video_), int16_t(videoOff), int16_t(count), seg_, int16_t(bufOff));
            return;
        }
        for (int i = 0; i < count; ++i) own_[size_t(bufOff + i)] = M().peek(video_, uint16_t(videoOff + i));
    }
    void toVideo(int bufOff, int count, int videoOff) {
        if (seg_ != 0) {
            tk::BLKMOVE(seg_, int16_t(bufOff), int16_t(count), int16_t(video_), int16_t(videoOff));
            return;
        }
        for (int i = 0; i < count; ++i) M().poke(video_, uint16_t(videoOff + i), own_[size_t(bufOff + i)]);
    }

private:
    static pc::Machine& M() { return pc::machine(); }
    int16_t seg_;
    uint16_t video_;
    std::vector<uint8_t> own_;
};

}  // namespace

void INVERSE(const int16_t& videoSeg, int16_t& areaTop, int16_t& areaLeft, int16_t& areaBottom, int16_t& areaRight,
             const int16_t& boxAttr, const int16_t& boxFrameAttr, const int16_t& markAttr, const int16_t& cursorChar,
             const int16_t& cursorAttr, const int16_t& boxStyle, const int16_t& saveSeg, const int16_t& keyParam) {
    pc::Machine& m = pc::machine();
    const auto vseg = uint16_t(videoSeg);

    int16_t mode = 0, cols = 0, rows = 0, egaMem = 0, flags = 0;
    tk::VIDEOID(mode, cols, rows, egaMem, flags);
    const int columns = cols > 0 ? cols : 80, screenRows = rows > 0 ? rows : 25;

    int top = areaTop, left = areaLeft, bottom = areaBottom, right = areaRight;
    if (top < 1 || left < 1 || bottom > screenRows || right > columns || top > bottom || left > right)
        top = 1, left = 1, bottom = screenRows, right = columns;

    auto cellOff = [&](int r, int c) { return ((r - 1) * columns + c - 1) * 2; };
    auto setAttr = [&](int r, int c, uint8_t a) { m.poke(vseg, uint16_t(cellOff(r, c) + 1), a); };

    // Attributes of the area, one per cell, and its full-width rows.
    const int areaCols = right - left + 1;
    std::vector<uint8_t> savedAttr(size_t((bottom - top + 1) * areaCols));
    auto saved = [&](int r, int c) { return savedAttr[size_t((r - top) * areaCols + c - left)]; };
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            savedAttr[size_t((r - top) * areaCols + c - left)] = m.peek(vseg, uint16_t(cellOff(r, c) + 1));
    const int areaBytes = (bottom - top + 1) * columns * 2;
    SaveBuffer buffer(saveSeg, vseg, areaBytes + kBoxRows * kBoxRowBytes);
    buffer.fromVideo(cellOff(top, 1), areaBytes, 0);

    int curR = top, curC = left, phase = 1, anchorR = 0, anchorC = 0;
    int boxTop = 0, boxLeft = 0;

    auto drawBox = [&] {
        tk::VBOX(boxAttr, boxStyle, boxFrameAttr, 0, int16_t(boxTop), int16_t(boxLeft), int16_t(boxTop + kBoxRows - 1),
                 int16_t(boxLeft + kBoxCols - 1));
        tk::VWRITE(phase == 1 ? "Move cursor to a corner of your" : "Move cursor to other corner of", 0,
                   int16_t(boxTop + 1), int16_t(boxLeft + 2), boxAttr);
        tk::VWRITE("window and press <Enter>", 0, int16_t(boxTop + 2), int16_t(boxLeft + 2), boxAttr);
    };
    // Opposite the cursor: halves taken as exact fractions (12.5 of 25 rows).
    auto placeBox = [&] {
        boxTop = 2 * curR >= screenRows ? 1 : screenRows - 3;
        boxLeft = 2 * curC >= columns ? 1 : columns - 34;
        for (int k = 0; k < kBoxRows; ++k)
            buffer.fromVideo(cellOff(boxTop + k, boxLeft), kBoxRowBytes, areaBytes + k * kBoxRowBytes);
        drawBox();
    };
    auto unplaceBox = [&] {
        for (int k = 0; k < kBoxRows; ++k)
            buffer.toVideo(areaBytes + k * kBoxRowBytes, kBoxRowBytes, cellOff(boxTop + k, boxLeft));
    };

    placeBox();
    bool justAnchored = false;
    std::string key;
    for (;;) {
        // Show the cursor cell: cursorChar in phase 1; the anchor marked at
        // the start of phase 2 (later moves mark it with the rectangle).
        uint16_t under = 0;
        if (phase == 1) {
            under = m.peekw(vseg, uint16_t(cellOff(curR, curC)));
            m.pokew(vseg, uint16_t(cellOff(curR, curC)), uint16_t(uint8_t(cursorAttr) << 8 | uint8_t(cursorChar)));
        } else if (justAnchored) {
            setAttr(curR, curC, uint8_t(markAttr));
            justAnchored = false;
        }

        char pos[16];
        std::snprintf(pos, sizeof pos, "%02d:%03d", curR % 100, curC % 1000);
        tk::VWRITE(pos, 0, int16_t(boxTop + 2), int16_t(boxLeft + 27), boxAttr);
        m.console().locate(curR, curC);
        m.console().setCursorVisible(true);
        do tk::INKEYX(key, keyParam);
        while (key.empty());
        m.console().setCursorVisible(false);
        if (phase == 1) m.pokew(vseg, uint16_t(cellOff(curR, curC)), under);

        if (key.size() == 1) {
            // Other single keys, Esc too, change nothing; the loop shows the cursor
            // character again, so it stays in view after an ignored key.
            if (key[0] != '\r') continue;
            if (phase == 2) break;
            phase = 2;
            anchorR = curR, anchorC = curC;
            justAnchored = true;
            drawBox();  // in place, with the second text
            continue;
        }

        int up = 0, down = 0, leftKey = 0, rightKey = 0;
        switch (uint8_t(key[1])) {
            case scan::kUp: case scan::kPgUp: up = 1; break;
            case scan::kDown: case scan::kPgDn: down = 1; break;
            case scan::kLeft: case scan::kHome: leftKey = 1; break;
            case scan::kRight: case scan::kEnd: rightKey = 1; break;
            default: break;
        }
        const int r0 = curR, c0 = curC;
        const bool wrap = phase == 1;
        if (up) curR = curR > top ? curR - 1 : wrap ? bottom : curR;
        if (down) curR = curR < bottom ? curR + 1 : wrap ? top : curR;
        if (leftKey) curC = curC > left ? curC - 1 : wrap ? right : curC;
        if (rightKey) curC = curC < right ? curC + 1 : wrap ? left : curC;

        if (phase == 2) {
            // A move towards the anchor gives the row or column it leaves
            // its own colours back; then the rectangle is marked afresh.
            if (curR != r0 && !(up && curR < anchorR) && !(down && curR > anchorR))
                for (int c = std::min(anchorC, c0); c <= std::max(anchorC, c0); ++c) setAttr(r0, c, saved(r0, c));
            if (curC != c0 && !(rightKey && curC > anchorC) && !(leftKey && curC < anchorC))
                for (int r = std::min(anchorR, r0); r <= std::max(anchorR, r0); ++r) setAttr(r, c0, saved(r, c0));
            for (int r = std::min(anchorR, curR); r <= std::max(anchorR, curR); ++r)
                for (int c = std::min(anchorC, curC); c <= std::max(anchorC, curC); ++c)
                    setAttr(r, c, uint8_t(markAttr));
        }

        if ((curR >= boxTop && curR < boxTop + kBoxRows) || (curC >= boxLeft && curC < boxLeft + kBoxCols)) {
            unplaceBox();
            placeBox();
        }
    }

    unplaceBox();
    buffer.toVideo(0, areaBytes, cellOff(top, 1));
    areaTop = int16_t(std::min(anchorR, curR));
    areaBottom = int16_t(std::max(anchorR, curR));
    areaLeft = int16_t(std::min(anchorC, curC));
    areaRight = int16_t(std::max(anchorC, curC));
}

}  // namespace entry
