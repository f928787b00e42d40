// Terminal front end: drawing page 0 of the video segment.
//
// The frame last shown is kept as 4000 bytes (character, attribute per cell,
// as in video memory). A render compares video memory with it row by row; the
// changed cells of a row form one span {begin, end}, and only the spans are
// drawn. ncurses then sends the smallest update for them. Nothing is compared
// at all unless the machine says video memory changed or the view changes.
//
// Colour pairs: with 16 colours, pair 1 + (attribute & 7Fh) for every
// foreground/background combination; with 8, pair (background * 8 + fore-
// ground & 7) with bold for the bright half (pair 0 is white on black); with
// none, bold/underline/reverse as a monochrome adapter shows them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "pc/bda.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/terminal.h"

namespace pc {

namespace {

// PC colour number (blue = 1, green = 2, red = 4) to curses' (red = 1, blue = 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kRowBytes = Terminal::kColumns * 2;

}  // namespace

void Terminal::initColours() {
    colourMode_ = ColourMode::Mono;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
        for (int a = 0; a < 128; ++a)
            init_pair(short(1 + a), short(kCursesColour[a & 7] + (a & 8)), kCursesColour[(a >> 4) & 7]);
        colourMode_ = ColourMode::Colour16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);  // pair 0 is white on black
        for (int p = 1; p < 64; ++p) {
            int fg = p & 7, bg = p >> 3;
            if (p == 7) fg = 0;  // pair 7 stands in for black on black (pair 0's place)
            init_pair(short(p), kCursesColour[fg], kCursesColour[bg]);
        }
        colourMode_ = ColourMode::Colour8;
    }
}

void Terminal::showTooSmall(int rows, int cols) {
    erase();
    char text[96];
    std::snprintf(text, sizeof text, "Terminal too small: need %d x %d, have %d x %d", kColumns, kRows, cols, rows);
    int len = int(std::strlen(text));
    int x = std::max(0, (cols - len) / 2);
    mvaddnstr(rows / 2, x, text, std::max(0, cols - x));
    if (shownVisibility_ != 0) curs_set(0);
    shownVisibility_ = 0;
    refresh();
}

void Terminal::showBlank() {
    erase();
    if (shownVisibility_ != 0) curs_set(0);
    shownVisibility_ = 0;
    refresh();
}

void Terminal::drawSpans(const std::array<Span, kRows>& damage, const uint8_t* cells) {
    for (int r = 0; r < kRows; ++r) {
        for (int c = damage[r].begin; c < damage[r].end; ++c) {
            uint8_t ch = cells[r * kRowBytes + c * 2], at = cells[r * kRowBytes + c * 2 + 1];
            attr_t attrs = (at & 0x80) ? A_BLINK : A_NORMAL;
            short pair = 0;
            int fg = at & 0x0F, bg = (at >> 4) & 7;
            switch (colourMode_) {
            case ColourMode::Colour16:
                pair = short(1 + (at & 0x7F));
                break;
            case ColourMode::Colour8: {
                int p = bg * 8 + (fg & 7);
                pair = short(p == 7 ? 0 : p == 0 ? 7 : p);
                if (fg & 8) attrs |= A_BOLD;
                break;
            }
            case ColourMode::Mono:
                if (bg == 7 && (fg & 7) == 0) attrs |= A_REVERSE;
                if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
                if (fg & 8) attrs |= A_BOLD;
                if ((fg & 7) == bg) ch = ' ';  // black on black, white on white: nothing shows
                break;
            }
            wchar_t glyph[2] = {wchar_t(cp437ToUnicode(ch)), 0};
            cchar_t cell;
            setcchar(&cell, glyph, attrs, pair, nullptr);
            mvadd_wch(r, c, &cell);  // the bottom-right cell reports ERR but is drawn
        }
    }
}

// Where and how the cursor shows: page 0's position from 0:0450h; hidden when
// bit 5 of the start line is set; a block when it starts in the top quarter of
// the cell (overwrite), else the low line (insert or the normal cursor).
Terminal::Cursor Terminal::cursorOf(Machine& m) const {
    Cursor c;
    c.col = m.peekLinear(bda::kCursorPos);
    c.row = m.peekLinear(bda::kCursorPos + 1);
    uint8_t start = m.peekLinear(bda::kCursorStart), end = m.peekLinear(bda::kCursorEnd);
    if ((start & 0x20) || c.row >= kRows || c.col >= kColumns) c.visibility = 0;
    else c.visibility = (start & 0x1F) <= (end & 0x1F) / 4 ? 2 : 1;
    return c;
}

void Terminal::placeCursor(const Cursor& c) {
    if (c.visibility != shownVisibility_) {
        // Terminals without a "very visible" cursor get the normal one.
        if (curs_set(c.visibility) == ERR && c.visibility == 2) curs_set(1);
        shownVisibility_ = c.visibility;
    }
    if (c.visibility != 0) move(c.row, c.col);
}

void Terminal::render(Machine& m) {
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    if (rows < kRows || cols < kColumns) {
        if (view_ != View::TooSmall || forceRedraw_ || rows != termRows_ || cols != termCols_) showTooSmall(rows, cols);
        termRows_ = rows;
        termCols_ = cols;
        view_ = View::TooSmall;
        forceRedraw_ = false;
        return;
    }
    if (m.displayBlanked()) {
        if (view_ != View::Blank || forceRedraw_) showBlank();
        view_ = View::Blank;
        forceRedraw_ = false;
        m.clearDirty();
        return;
    }
    bool full = view_ != View::Screen || forceRedraw_;
    if (full) {
        erase();  // whatever was shown (a message, a blank screen) goes
        cursor_ = Cursor{};
    }
    view_ = View::Screen;
    forceRedraw_ = false;

    bool drawn = false;
    if (full || m.dirty()) {
        const uint8_t* cells = m.raw() + Machine::linear(m.videoSegment(), 0);
        std::array<Span, kRows> damage{};
        for (int r = 0; r < kRows; ++r) {
            const uint8_t* now = cells + r * kRowBytes;
            const uint8_t* was = frame_.data() + r * kRowBytes;
            if (full) {
                damage[r] = {0, kColumns};
                continue;
            }
            if (std::memcmp(now, was, kRowBytes) == 0) continue;
            int b = 0, e = kColumns;
            while (now[b * 2] == was[b * 2] && now[b * 2 + 1] == was[b * 2 + 1]) ++b;
            while (now[e * 2 - 2] == was[e * 2 - 2] && now[e * 2 - 1] == was[e * 2 - 1]) --e;
            damage[r] = {b, e};
        }
        drawSpans(damage, cells);
        std::memcpy(frame_.data(), cells, frame_.size());
        m.clearDirty();
        drawn = std::any_of(damage.begin(), damage.end(), [](const Span& s) { return s.end > s.begin; });
    }
    Cursor c = cursorOf(m);
    if (drawn || !(c == cursor_)) {
        placeCursor(c);
        cursor_ = c;
        refresh();
    }
}

}  // namespace pc
