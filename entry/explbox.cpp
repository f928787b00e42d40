// EXPLBOX: the exploding box.
//
// The first frame is a 2 x 2 box around the middle (startRow, startCol); each
// next frame is one row higher and lower and `step` columns wider on each side,
// until the frame at row `top` which is always the full box. With sound the
// tone starts at 1500 Hz and rises by freqStep per frame, so that the last
// frame sounds at about twice the first.
//
//        startCol
//   top  +------------------+        frames drawn from startRow up to top,
//        |   +----------+   |        each over the previous one
//        |   |   +--+   |   |  <- startRow
//        |   |   +--+   |   |
//        |   +----------+   |
// bottom +------------------+##      shadow: two columns right, one row below
//          ######################
#include "entry/explbox.h"

#include <algorithm>
#include <cmath>

#include "toolkit/keyboard.h"
#include "toolkit/sound.h"
#include "toolkit/video.h"

namespace entry {

namespace {

constexpr int kRows = 25, kCols = 80;

struct Frame {
    char tl, tr, bl, br, h, v;
};

// Styles 1-4 in code page 437, as VBOX draws them; any other value is that
// character all round.
Frame frameOf(int16_t style) {
    switch (style) {
        case 1: return {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
        case 2: return {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
        case 3: return {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'};
        case 4: return {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'};
        default: {
            const char c = char(uint8_t(style));
            return {c, c, c, c, c, c};
        }
    }
}

// The whole number nearest to x, a half going to the even neighbour.
int nearest(double x) { return int(std::nearbyint(x)); }

std::string fitted(const std::string& s, int width) {
    std::string out = s.substr(0, size_t(std::max(width, 0)));
    out.resize(size_t(std::max(width, 0)), ' ');
    return out;
}

// One frame from (row, col) to (row + h, col + w): the inside rows first, a
// blank, the text line from the character that falls in the frame's first
// inner column on, a blank, cut or filled to w - 1 cells; then the borders.
// A frame two columns wide (the first one) shows all four corners, and one
// column wide only its left corners; one row high, only its top line.
void drawFrame(const Frame& f, int row, int col, int h, int w, int left, int16_t frameAttr, int16_t fillAttr,
               const pc::Array<std::string>& lines, int16_t lineCount) {
    const int16_t page = 0;
    const size_t from = size_t(col - left);  // 0-based index of character col - left + 1
    for (int i = row + 1; i <= row + h - 1; ++i) {
        std::string text;
        if (i <= lineCount) {
            const std::string line = lines.get(i);  // rows outside the array are blank
            if (line.size() > from) text = line.substr(from);
        }
        tk::VWRITE(fitted(" " + text + " ", w - 1), page, int16_t(i), int16_t(col + 1), fillAttr);
    }
    auto border = [&](char a, char b) { return w > 0 ? a + std::string(size_t(w - 1), f.h) + b : std::string(1, a); };
    tk::VWRITE(border(f.tl, f.tr), page, int16_t(row), int16_t(col), frameAttr);
    if (h > 0) tk::VWRITE(border(f.bl, f.br), page, int16_t(row + h), int16_t(col), frameAttr);
    for (int i = row + 1; i <= row + h - 1; ++i) {
        tk::VWRITE(std::string(1, f.v), page, int16_t(i), int16_t(col), frameAttr);
        if (w > 0) tk::VWRITE(std::string(1, f.v), page, int16_t(i), int16_t(col + w), frameAttr);
    }
}

}  // namespace

void EXPLBOX(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right,
             const float& delay, const int16_t& style, const int16_t& frameAttr, const int16_t& fillAttr,
             const int16_t& shadowChar, const int16_t& shadowAttr, const std::string& title,
             const int16_t& titleAttr, const int16_t& sound, const pc::Array<std::string>& lines,
             const int16_t& lineCount) {
    const int t = std::min(top, bottom), b = std::max(top, bottom);
    const int l = std::min(left, right), r = std::max(left, right);
    if (t < 1 || l < 1 || b > kRows || r > kCols) return;  // VWRITE does not clip: off the screen, nothing

    // A middle row at or above the top (one to four rows) leaves the full box
    // as the only frame; the divisors below then stay positive.
    const int startRow = std::max(nearest((b - t) / 2.0 + t - 1), t);
    int startCol = nearest((r - l) / 2.0 + l);
    int h = 1, w = 1;
    int step = startRow > t ? (r - l) / ((startRow - t) * 2) : 1;
    if (step < 1) step = 1;

    double freq = 1500, freqStep = 0;
    if (sound != 0) {
        freqStep = nearest(1500.0 / ((startRow - t + 1) * 2));
        tk::SPKRON();
    }

    const Frame f = frameOf(style);
    for (int row = startRow; row >= t; --row) {
        startCol = std::max(startCol, l);
        w = std::max(std::min(w, r - l - 1), 0);  // never negative: a one-column box stays in its column
        h = std::min(h, b - t - 1);
        if (row == t) startCol = l, w = r - l, h = b - t;

        drawFrame(f, row, startCol, h, w, l, frameAttr, fillAttr, lines, lineCount);
        if (sound != 0) {
            tk::TONE(float(freq));
            freq += freqStep;
        }
        tk::TICKDELY(delay);
        startCol -= step;
        w += 2 * step;
        h += 2;
    }
    tk::SPKROFF();

    if (!title.empty() && titleAttr > 0) {
        const std::string shown = "[ " + title + " ]";
        if (int(shown.size()) + 2 <= r - l) tk::VWRITE(shown, 0, int16_t(t), int16_t(l + 2), titleAttr);
    }

    // The product in 32 bits: 177 x 240 is positive and draws.
    if (int32_t(shadowChar) * int32_t(shadowAttr) > 0) {
        const char c = char(uint8_t(shadowChar));
        for (int row = t + 1; row <= std::min(b + 1, kRows); ++row)
            for (int col = r + 1; col <= std::min(r + 2, kCols); ++col)
                tk::VWRITE(std::string(1, c), 0, int16_t(row), int16_t(col), shadowAttr);
        if (b + 1 <= kRows)
            for (int col = l + 2; col <= std::min(l + 2 + (r - l - 1) - 1, kCols); ++col)
                tk::VWRITE(std::string(1, c), 0, int16_t(b + 1), int16_t(col), shadowAttr);
    }
}

}  // namespace entry
