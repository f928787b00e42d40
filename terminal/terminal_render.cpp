// Terminal front end: drawing page 0 of the video segment.
//
// The frame last shown is kept as 4000 bytes (character, attribute per cell,
// as in video memory). A render compares video memory with it row by row; the
// changed cells of a row form one span {begin, end}, and each span is handed
// to ncurses in one call. ncurses then sends only the cells that differ from
// what the terminal shows, with one attribute change per run of equal
// attributes. Nothing is compared at all unless the machine says video memory
// changed or the view changes.
//
// Colour pairs: with 16 colours, pair 1 + (attribute & 7Fh) for every
// foreground/background combination, and pair 0 is the terminal's own colours
// (never drawn with: blanks use pair 1 + 07h, white on black). ncurses puts the
// terminal back to pair 0 after every update, and reaching the terminal's own
// colours costs two short sequences where white on black costs four. With 8
// colours, pair (background * 8 + foreground & 7) with bold for the bright half
// (pair 0 is white on black); with none, bold/underline/reverse as a monochrome
// adapter shows them.
//
// Cursor: when it is hidden, ncurses leaves it wherever drawing ended instead
// of moving it back to a position nobody sees.
#include <algorithm>
#include <cstdio>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "pc/bda.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "terminal/terminal.h"
#include "pc/video_adapter.h"

namespace pc {

namespace {

// PC colour number (blue = 1, green = 2, red = 4) to curses' (red = 1, blue = 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kRowBytes = Terminal::kColumns * 2;
constexpr short kBlankPair = 1 + 0x07;  // 16 colours: white on black, for blanks

}  // namespace

void Terminal::initColours() {
    colourMode_ = ColourMode::Mono;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
        for (int a = 0; a < 128; ++a)
            init_pair(short(1 + a), short(kCursesColour[a & 7] + (a & 8)), kCursesColour[(a >> 4) & 7]);
        if (use_default_colors() == OK) bkgdset(chtype(' ') | COLOR_PAIR(kBlankPair));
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
    cchar_t run[kColumns];
    for (int r = 0; r < kRows; ++r) {
        const Span span = damage[r];
        for (int c = span.begin; c < span.end; ++c) {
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
            setcchar(&run[c - span.begin], glyph, attrs, pair, nullptr);
        }
        // One call per span; it leaves the window's cursor alone, so the
        // bottom-right cell needs no special case.
        if (span.end > span.begin) mvadd_wchnstr(r, span.begin, run, span.end - span.begin);
    }
}

// Where and how the cursor shows: page 0's position from 0:0450h; hidden when
// bit 5 of the start line is set; a block when it starts in the top quarter of
// the cell (overwrite), else the low line (insert or the normal cursor).
Terminal::Cursor Terminal::cursorOf(Machine& m) const {
    Cursor c;
    c.col = bda::cursorCol(m);
    c.row = bda::cursorRow(m);
    uint8_t start = bda::peek(m, bda::kCursorStart), end = bda::peek(m, bda::kCursorEnd);
    if ((start & bda::kCursorHidden) || c.row >= kRows || c.col >= kColumns) c = Cursor{-1, -1, 0};  // where does not matter
    else c.visibility = (start & 0x1F) <= (end & 0x1F) / 4 ? 2 : 1;
    return c;
}

void Terminal::placeCursor(const Cursor& c) {
    if (c.visibility != shownVisibility_) {
        // The "very visible" cursor of some terminals (tmux's and screen's
        // entries) only changes its look and does not undo hiding, so the
        // normal cursor is shown first; terminals without one keep it.
        if (c.visibility == 2) curs_set(1);
        curs_set(c.visibility);
        shownVisibility_ = c.visibility;
    }
    leaveok(stdscr, c.visibility == 0 ? TRUE : FALSE);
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
    VideoAdapter& video = videoAdapter(m);
    if (video.displayBlanked()) {
        if (view_ != View::Blank || forceRedraw_) showBlank();
        view_ = View::Blank;
        forceRedraw_ = false;
        video.clearDirty();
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
    if (full || video.dirty()) {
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
        video.clearDirty();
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
