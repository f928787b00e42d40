// The BASIC-style text console the programmer and the line editor use.
//
// Cursor position and shape live in the BIOS data area (as the BIOS keeps
// them); text goes into page 0 of the video segment in the current colour, so
// console output and menus written straight into video memory share one
// screen. Rows and columns are 1-based.
//
// Number format: 5 prints as " 5 ", -5 as "-5 ". Print zones are 14 columns
// wide (1, 15, 29, 43, 57, 71). Line input shows the prompt and "? ", reads a
// line ended by Enter and returns it without leading blanks and tabs and
// without trailing blanks; "quoted" answers are taken exactly; a comma outside
// quotes prints "Redo from start" and asks again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class Machine;

class Console {
public:
    explicit Console(Machine& m) : m_(m) {}
    void reset();  // colour 7, cursor at 1,1 (memory is cleared by the machine)

    void cls();                     // blank page 0 in the current colour, cursor to 1,1
    void locate(int row, int col);  // moves the cursor
    int row();                      // 1-based, from the BIOS data area
    int col();
    void setColor(uint8_t attr) { attr_ = attr; }
    uint8_t color() const { return attr_; }

    // At the cursor; wraps at column 80, scrolls at row 25. BEL (7) sounds the
    // bell, CR (13) and LF (10) end the line; other codes show their glyphs.
    void print(std::string_view text);
    void printAt(int row, int col, std::string_view text) { locate(row, col), print(text); }
    void printNumber(int32_t n);        // console number format
    void nextZone();                    // to the next 14-column print zone
    void newline();                     // column 1 of the next row (scrolls at the bottom)
    void bell();                        // BEL: the speaker, heard through the front end

    // Prompted line input with the rules above. A prompt of "" still shows "? ".
    std::string input(std::string_view prompt);
    // Reads one edited line (Backspace edits, Esc clears, Enter ends), echoing
    // it; no prompt. At most kMaxLine characters; more sound the bell. The
    // normal cursor shows while the line is typed; the cursor's shape and
    // visibility are put back as they were when it returns.
    std::string readLine();
    static constexpr size_t kMaxLine = 255;
    // The answer a line gives under the prompt rules; false for "Redo from start".
    static bool parseAnswer(std::string_view line, std::string& answer);

    // Cursor shape in scan lines (kept at 0:0460h/0461h) and visibility.
    void setCursorShape(int top, int bottom);
    void setCursorVisible(bool visible);

private:
    void putChar(uint8_t ch);
    void scrollUp();
    void waitKey(uint8_t& ch, uint8_t& scan);
    Machine& m_;
    uint8_t attr_ = 7;
    // Set after a character went into column 80: the line wraps only when
    // the next character comes, so a full bottom line does not scroll early
    // and a newline right after it moves down just once.
    bool pendingWrap_ = false;
};

}  // namespace pc
