// The terminal front end: shows the PC model on the user's terminal through
// ncursesw and feeds the keys typed there into the keyboard buffer.
//
// Screen: page 0 of the active video segment, 80 x 25 cells at the top left.
// Code page 437 glyphs become Unicode characters, attributes become colour
// pairs (all 128 foreground/background combinations) with blink; the cursor
// follows the BIOS data area (position of page 0, shape at 0:0460h/0461h).
// The front end keeps its own copy of the frame last shown and sends only the
// changed part of each row. A blanked display shows as an empty screen; a
// terminal smaller than 80 x 25 shows a plain message until it is resized.
//
// Keys: decoded by the pure key decoder (keydecode.h) from what ncurses reads,
// pushed into the keyboard buffer as (character, scan code). When the buffer
// is full the key waits here until there is room, so nothing typed is lost.
//
// Lifetime: one Terminal is active at a time. The terminal is restored by
// stop(), the destructor, exit() from anywhere (atexit), and on SIGINT,
// SIGTERM, SIGHUP and SIGQUIT (a minimal async-signal-safe restore, then the
// signal is raised again). A hang-up of the terminal ends the program.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "pc/host.h"
#include "pc/keydecode.h"

namespace pc {

class Terminal final : public FrontEnd {
public:
    Terminal() = default;
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes over the terminal on standard input and output. False, with
    // nothing changed, when they are not a terminal or it cannot be used.
    bool start();
    // Gives the terminal back as it was. Safe to call more than once.
    void stop() noexcept;
    bool active() const { return active_; }
    // Whether the terminal shows colours (else attributes map to bold,
    // underline and reverse, as on a monochrome display).
    bool hasColours() const { return colourMode_ != ColourMode::Mono; }

    void pump(Machine& m, int timeoutMs) override;
    void beep() override;

    static constexpr int kRows = 25, kColumns = 80;

private:
    enum class ColourMode { Colour16, Colour8, Mono };
    enum class View { None, Screen, Blank, TooSmall };
    struct Span {
        int begin = 0, end = 0;  // changed cells [begin, end) of a row; empty when equal
    };
    struct Cursor {
        int row = -1, col = -1, visibility = -1;  // visibility as curs_set takes it
        friend bool operator==(const Cursor&, const Cursor&) = default;
    };

    // Reads units for the key decoder from ncurses.
    class Source final : public KeySource {
    public:
        int get(int waitMs) override;
        void unget(int unit) override { back_.push_back(unit); }
        bool resized = false;

    private:
        std::vector<int> back_;
    };

    // terminal_render.cpp
    void initColours();
    void render(Machine& m);
    void showTooSmall(int rows, int cols);
    void showBlank();
    void drawSpans(const std::array<Span, kRows>& damage, const uint8_t* cells);
    Cursor cursorOf(Machine& m) const;
    void placeCursor(const Cursor& c);

    // terminal.cpp
    bool drain(Machine& m);
    [[noreturn]] void hangUp();

    bool active_ = false;
    void* screen_ = nullptr;  // the ncurses SCREEN
    ColourMode colourMode_ = ColourMode::Mono;
    View view_ = View::None;
    bool forceRedraw_ = true;
    int termRows_ = 0, termCols_ = 0;
    std::array<uint8_t, kRows * kColumns * 2> frame_{};  // cells as last shown
    Cursor cursor_;
    int shownVisibility_ = -1;
    Source source_;
    PcKey pending_{};
    bool hasPending_ = false;
    int readableButEmpty_ = 0;
};

}  // namespace pc
