// The BASIC-style console: output at the cursor into page 0 of the video
// segment, and prompted line input. The cursor lives in the BIOS data area
// (page 0's word at 0:0450h), so direct video writers and the console agree.
// Waiting for a key gives the machine an idle turn; nothing here spins.
#include "pc/console.h"

#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr int kRows = 25, kCols = 80, kZone = 14, kLastZone = 71;
constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kBel = 7;
constexpr uint16_t kBellDivisor = 1193180 / 800;  // an 800 Hz bell

uint16_t cell(int row, int col) { return uint16_t((row - 1) * 160 + (col - 1) * 2); }
}  // namespace

void Console::reset() {
    attr_ = 7;
    locate(1, 1);
}

int Console::row() { return bda::cursorRow(m_) + 1; }
int Console::col() { return bda::cursorCol(m_) + 1; }

void Console::locate(int row, int col) {
    pendingWrap_ = false;
    bda::poke(m_, bda::kCursorPos, uint8_t(col - 1));
    bda::poke(m_, bda::kCursorPos + 1, uint8_t(row - 1));
}

void Console::cls() {
    uint16_t seg = m_.videoSegment();
    for (int i = 0; i < kRows * kCols; ++i) m_.pokew(seg, uint16_t(i * 2), uint16_t(0x20 | (attr_ << 8)));
    locate(1, 1);
}

void Console::scrollUp() {
    uint16_t seg = m_.videoSegment();
    for (int i = 0; i < (kRows - 1) * 160; ++i) m_.poke(seg, uint16_t(i), m_.peek(seg, uint16_t(i + 160)));
    for (int c = 1; c <= kCols; ++c) m_.pokew(seg, cell(kRows, c), uint16_t(0x20 | (attr_ << 8)));
}

void Console::newline() {
    int r = row();
    if (r >= kRows) {
        scrollUp();
        r = kRows - 1;
    }
    locate(r + 1, 1);
}

void Console::putChar(uint8_t ch) {
    if (pendingWrap_) newline();
    int r = row(), c = col();
    m_.pokew(m_.videoSegment(), cell(r, c), uint16_t(ch | (attr_ << 8)));
    if (c >= kCols) pendingWrap_ = true;
    else locate(r, c + 1);
}

void Console::print(std::string_view text) {
    for (unsigned char ch : text) {
        if (ch == kBel) bell();
        else if (ch == '\r' || ch == '\n') newline();
        else putChar(ch);
    }
}

void Console::printNumber(int32_t n) {
    std::string s(n < 0 ? "" : " ");
    s += std::to_string(n);
    s += ' ';
    print(s);
}

void Console::nextZone() {
    int c = pendingWrap_ ? kCols + 1 : col();
    int next = ((c - 1) / kZone + 1) * kZone + 1;
    if (next > kLastZone) newline();
    else locate(row(), next);
}

// The bell goes through the speaker ports like any other sound: the speaker
// model logs it and lets the front end make it audible. No delay is made.
void Console::bell() {
    m_.out(0x43, 0xB6);
    m_.out(0x42, uint8_t(kBellDivisor));
    m_.out(0x42, uint8_t(kBellDivisor >> 8));
    uint8_t gate = m_.in(0x61);
    m_.out(0x61, gate | 3);
    m_.out(0x61, gate & 0xFC);
}

void Console::waitKey(uint8_t& ch, uint8_t& scan) {
    while (!m_.popKey(ch, scan)) m_.idle();
}

// The line is typed with the BIOS's normal cursor showing, whatever shape or
// visibility an earlier routine left; the shape found is put back afterwards.
std::string Console::readLine() {
    uint8_t keptStart = bda::peek(m_, bda::kCursorStart), keptEnd = bda::peek(m_, bda::kCursorEnd);
    bda::poke(m_, bda::kCursorStart, m_.profile().cursorStart());
    bda::poke(m_, bda::kCursorEnd, m_.profile().cursorEnd());
    std::string line;
    for (;;) {
        uint8_t ch, scan;
        waitKey(ch, scan);
        if (ch == kEnter) break;
        if (ch == 0 || (ch == 0xE0 && scan != 0)) continue;  // extended keys are not text
        if (ch == kBackspace || ch == kEsc) {
            size_t n = ch == kEsc ? line.size() : (line.empty() ? 0 : 1);
            for (; n > 0; --n) {
                line.pop_back();
                // Step back one cell (to the end of the row above at column 1) and blank it.
                int r = row(), c = col();
                if (pendingWrap_) c = kCols + 1;
                if (c > 1) --c;
                else if (r > 1) --r, c = kCols;
                locate(r, c);
                m_.pokew(m_.videoSegment(), cell(r, c), uint16_t(0x20 | (attr_ << 8)));
            }
            continue;
        }
        if (ch < 32 && ch != kTab) continue;
        if (line.size() >= kMaxLine) {
            bell();
            continue;
        }
        line += char(ch);
        putChar(ch == kTab ? ' ' : ch);
    }
    newline();
    bda::poke(m_, bda::kCursorStart, keptStart);
    bda::poke(m_, bda::kCursorEnd, keptEnd);
    return line;
}

bool Console::parseAnswer(std::string_view line, std::string& answer) {
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        answer.clear();
        return true;
    }
    size_t e = line.find_last_not_of(' ');
    std::string_view s = line.substr(b, e - b + 1);
    if (s.front() == '"') {
        size_t close = s.find('"', 1);
        if (close == std::string_view::npos) {  // no closing quote: the rest as typed
            answer = std::string(line.substr(b + 1));
            return true;
        }
        if (s.find_first_not_of(' ', close + 1) != std::string_view::npos) return false;  // text after the quotes
        answer = std::string(s.substr(1, close - 1));
        return true;
    }
    if (s.find(',') != std::string_view::npos) return false;
    answer = std::string(s);
    return true;
}

std::string Console::input(std::string_view prompt) {
    for (;;) {
        print(prompt);
        print("? ");
        std::string answer;
        if (parseAnswer(readLine(), answer)) return answer;
        print("Redo from start");
        newline();
    }
}

void Console::setCursorShape(int top, int bottom) {
    bda::poke(m_, bda::kCursorEnd, uint8_t(bottom));
    uint8_t start = bda::peek(m_, bda::kCursorStart);
    bda::poke(m_, bda::kCursorStart, uint8_t((start & bda::kCursorHidden) | (top & 0x1F)));
}

void Console::setCursorVisible(bool visible) {
    uint8_t b = bda::peek(m_, bda::kCursorStart);
    bda::poke(m_, bda::kCursorStart, visible ? uint8_t(b & ~bda::kCursorHidden) : uint8_t(b | bda::kCursorHidden));
}

}  // namespace pc
