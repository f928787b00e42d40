// A short tour of the toolkit in the terminal: a double-framed box, text in
// the PC's colours, the code page's line and shade characters, and a line
// that echoes every key as the toolkit sees it (text and codes). F2 blanks
// the display until the next key. Esc leaves.
//
// Screen (rows 1-25):
//   2-22  double frame, title on row 3
//   5-10  colours and characters
//   13    prompt, the cursor waits after it
//   15    key echo line
//   24    help line
#include <cstdio>
#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "terminal/terminal.h"
#include "toolkit/keyboard.h"
#include "toolkit/monitor.h"
#include "toolkit/video.h"

namespace {

namespace scan = pc::scan;

// One attribute byte per screen element: kColour when the terminal has colours, kMono otherwise.
// The low nibble is the foreground, the high nibble the background, as drawScreen's colour bars
// build them.
struct Scheme {
    int16_t fill, frame, title, text, hot, help;
};
constexpr Scheme kColour{0x17, 0x1F, 0x1E, 0x17, 0x1A, 0x70};
constexpr Scheme kMono{0x07, 0x0F, 0x70, 0x07, 0x0F, 0x70};

// kCol is the left column for the body text inside the frame; the prompt and the echo line are
// fixed rows.
constexpr int16_t kEchoRow = 15, kPromptRow = 13, kCol = 8;

struct KeyName {
    uint8_t code;
    const char* name;
};
// Names for two-byte keys, looked up by the second byte; a scan code not listed here shows as
// "extended key".
constexpr KeyName kExtended[] = {
    {scan::kF1, "F1"}, {scan::kF2, "F2"}, {scan::kF3, "F3"}, {scan::kF4, "F4"}, {scan::kF5, "F5"},
    {scan::kF6, "F6"}, {scan::kF7, "F7"}, {scan::kF8, "F8"}, {scan::kF9, "F9"}, {scan::kF10, "F10"},
    {scan::kHome, "Home"}, {scan::kUp, "Up"}, {scan::kPgUp, "PgUp"}, {scan::kLeft, "Left"},
    {scan::kRight, "Right"}, {scan::kEnd, "End"}, {scan::kDown, "Down"}, {scan::kPgDn, "PgDn"},
    {scan::kIns, "Ins"}, {scan::kDel, "Del"}, {scan::kCtrlLeft, "Ctrl+Left"},
    {scan::kCtrlRight, "Ctrl+Right"}, {scan::kCtrlEnd, "Ctrl+End"},
};
// Checked before the Ctrl+ rule, so code 8 reads "Backspace" rather than "Ctrl+H" and 27 reads
// "Esc".
constexpr KeyName kOrdinary[] = {{8, "Backspace"}, {9, "Tab"}, {13, "Enter"}, {27, "Esc"}, {32, "Space"}};

// The key as words: "Up", "Enter", "Ctrl+A", "'x'".
std::string nameOf(const std::string& key) {
    // key[0] is read before any size check; waitKey never returns an empty key.
    uint8_t c = uint8_t(key[0]);
    if (key.size() == 2) {
        uint8_t scanCode = uint8_t(key[1]);
        for (const KeyName& k : kExtended)
            if (k.code == scanCode) return k.name;
        return "extended key";
    }
    for (const KeyName& k : kOrdinary)
        if (k.code == c) return k.name;
    // Control codes map onto '@' and the letters: code 1 gives '@' + 1 = 'A', so the result is
    // "Ctrl+A".
    if (c < 32) return std::string("Ctrl+") + char('@' + c);
    return std::string("'") + char(c) + "'";
}

// Each byte as an unsigned decimal, separated by spaces; Enter gives "13", and a two-byte key
// gives two numbers.
std::string codesOf(const std::string& key) {
    std::string s;
    for (char c : key) {
        if (!s.empty()) s += ' ';
        s += std::to_string(uint8_t(c));
    }
    return s;
}

// resize pads with spaces or cuts to width, so a shorter new echo line fully covers a longer old
// one.
std::string padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

void drawScreen(const Scheme& s, bool colour) {
    pc::machine().console().cls();
    tk::VBOX(s.fill, 2, s.frame, 0, 2, 5, 22, 76);
    tk::VWRITE(" Toolkit showcase ", 0, 3, 31, s.title);
    tk::VWRITE("Frames and shades:  \xDA\xC4\xC4\xBF \xC9\xCD\xCD\xBB  \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB  \x01 \x02 \x03 \x04 \x05 \x06", 0,
               5, kCol, s.text);
    if (colour) {
        tk::VWRITE("Foregrounds:", 0, 7, kCol, s.text);
        // Foreground-only attributes (background 0), one two-cell block every 3 columns.
        for (int16_t fg = 0; fg < 16; ++fg) tk::VWRITE("\xDB\xDB", 0, 7, int16_t(kCol + 20 + fg * 3), int16_t(0x00 | fg));
        tk::VWRITE("Backgrounds:", 0, 8, kCol, s.text);
        for (int16_t bg = 0; bg < 8; ++bg)
            tk::VWRITE("  ", 0, 8, int16_t(kCol + 20 + bg * 6), int16_t(bg << 4));
        tk::VWRITE("Bright yellow on blue", 0, 10, kCol, 0x1E);
        tk::VWRITE("Black on cyan", 0, 10, int16_t(kCol + 24), 0x30);
        tk::VWRITE("Blinking red", 0, 10, int16_t(kCol + 40), 0x9C);
    } else {
        tk::VWRITE("Normal", 0, 7, kCol, 0x07);
        tk::VWRITE("Bright", 0, 7, int16_t(kCol + 10), 0x0F);
        tk::VWRITE("Underlined", 0, 7, int16_t(kCol + 20), 0x01);
        tk::VWRITE("Reverse", 0, 7, int16_t(kCol + 34), 0x70);
        tk::VWRITE("Blinking", 0, 7, int16_t(kCol + 44), 0x87);
    }
    tk::VWRITE("Press any key:", 0, kPromptRow, kCol, s.hot);
    tk::VWRITE(padded("Last key: (none yet)", 60), 0, kEchoRow, kCol, s.text);
    tk::VWRITE(padded(" Esc leaves   F2 blanks the display until the next key", 80), 0, 24, 1, s.help);
    // "Press any key:" is 14 characters, so kCol + 15 puts the cursor one space after it.
    pc::machine().console().locate(kPromptRow, kCol + 15);
}

void showKey(const Scheme& s, const std::string& key) {
    // The name is padded to 12, so the codes always start in the same column.
    std::string line = "Last key: " + padded(nameOf(key), 12) + " codes: " + codesOf(key);
    tk::VWRITE(padded(line, 60), 0, kEchoRow, kCol, s.text);
}

std::string waitKey() {
    std::string key;
    do tk::INKEYX(key, 0);
    while (key.empty());
    return key;
}

}  // namespace

int main() {
    pc::Terminal terminal;
    if (!terminal.start()) {
        std::fprintf(stderr, "showcase: needs a terminal (standard input and output)\n");
        return 1;
    }
    static pc::HostClock clock;
    bool colour = terminal.hasColours();
    pc::machine().reset(colour ? pc::Adapter::VgaColour : pc::Adapter::VgaMono, clock, terminal);
    const Scheme& scheme = colour ? kColour : kMono;
    drawScreen(scheme, colour);
    for (;;) {
        std::string key = waitKey();
        // Esc is the single byte 27 and is checked before showKey, so it is never echoed.
        if (key == "\x1b") break;
        showKey(scheme, key);
        // F2 is echoed first, then the display is blanked. The key that wakes it is swallowed and
        // not echoed.
        if (key == tk::key::ext(scan::kF2)) {
            tk::SCRNOFF();
            waitKey();
            tk::SCRNON();
        }
    }
    terminal.stop();
    return 0;
}
