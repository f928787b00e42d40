// Console. (Minimal first version: output only.)
#include "pc/console.h"

#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

void Console::reset() { attr_ = 7; locate(1, 1); }

int Console::row() { return m_.peek(0x40, 0x51) + 1; }
int Console::col() { return m_.peek(0x40, 0x50) + 1; }

void Console::locate(int row, int col) {
    m_.poke(0x40, 0x50, uint8_t(col - 1));
    m_.poke(0x40, 0x51, uint8_t(row - 1));
}

void Console::cls() {
    uint16_t seg = m_.videoSegment();
    for (int i = 0; i < 2000; ++i) m_.pokew(seg, uint16_t(i * 2), uint16_t(0x20 | (attr_ << 8)));
    locate(1, 1);
}

void Console::scrollUp() {
    uint16_t seg = m_.videoSegment();
    for (int i = 0; i < 24 * 160; ++i) m_.poke(seg, uint16_t(i), m_.peek(seg, uint16_t(i + 160)));
    for (int c = 0; c < 80; ++c) m_.pokew(seg, uint16_t(24 * 160 + c * 2), uint16_t(0x20 | (attr_ << 8)));
}

void Console::newline() {
    int r = row();
    if (r >= 25) {
        scrollUp();
        r = 24;
    }
    locate(r + 1, 1);
}

void Console::putChar(uint8_t ch) {
    int r = row(), c = col();
    m_.pokew(m_.videoSegment(), uint16_t((r - 1) * 160 + (c - 1) * 2), uint16_t(ch | (attr_ << 8)));
    if (c >= 80) newline();
    else locate(r, c + 1);
}

void Console::print(std::string_view text) {
    for (unsigned char ch : text) putChar(ch);
}

void Console::printNumber(int32_t n) {
    std::string s = n < 0 ? std::to_string(n) : " " + std::to_string(n);
    print(s + " ");
}

void Console::nextZone() {
    int c = col();
    int next = ((c - 1) / 14 + 1) * 14 + 1;
    if (next > 71 + 1) newline();
    else locate(row(), next);
}

void Console::bell() {}
std::string Console::input(std::string_view) { return {}; }
std::string Console::readLine() { return {}; }
void Console::setCursorShape(int top, int bottom) {
    m_.poke(0x40, 0x60, uint8_t(bottom));
    m_.poke(0x40, 0x61, uint8_t((m_.peek(0x40, 0x61) & 0x20) | (top & 0x1F)));
}
void Console::setCursorVisible(bool visible) {
    uint8_t b = m_.peek(0x40, 0x61);
    m_.poke(0x40, 0x61, visible ? uint8_t(b & ~0x20) : uint8_t(b | 0x20));
}

}  // namespace pc
