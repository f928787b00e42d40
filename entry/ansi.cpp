// ANSIUP ... ANSIKEY.
#include "entry/ansi.h"

namespace entry {

namespace {

const std::string kCsi = "\x1b[";

// Counts below 2, zero and negatives included, leave the number out: move(5, 'A') gives ESC[5A,
// move(0, 'A') gives ESC[A.
std::string move(int16_t n, char final) {
    return n < 2 ? kCsi + final : kCsi + std::to_string(n) + final;
}

// The PC colour order turned into the ANSI one.
constexpr const char* kFore[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
// Indexed by PC colour: PC 1 (blue) becomes ANSI 34 in front and 44 behind.
constexpr const char* kBack[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

}  // namespace

std::string ANSIUP(const int16_t& n) { return move(n, 'A'); }
std::string ANSIDOWN(const int16_t& n) { return move(n, 'B'); }
std::string ANSIFWD(const int16_t& n) { return move(n, 'C'); }
std::string ANSIBACK(const int16_t& n) { return move(n, 'D'); }

std::string ANSILOC(const int16_t& row, const int16_t& col) {
    // Row 256 and column 256 give 65536, which wraps to 0 in 16 bits and sends the cursor home.
    int16_t product = int16_t(uint16_t(row) * uint16_t(col));  // as a 16-bit product, which may wrap to 0
    if (product == 0 || row < 0 || col < 0) return kCsi + "H";
    return kCsi + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string ANSICLS() { return kCsi + "2J"; }
std::string ANSIEOL() { return kCsi + "K"; }
std::string ANSISAVE() { return kCsi + "s"; }
std::string ANSIREST() { return kCsi + "u"; }
std::string ANSISETM(const int16_t& n) { return kCsi + "=" + std::to_string(n) + "h"; }
std::string ANSIRESM(const int16_t& n) { return kCsi + "=" + std::to_string(n) + "l"; }

std::string ANSICOLR(const int16_t& fg, const int16_t& bg) {
    int f = fg;
    std::string blink, bold, fore, back;
    // For fg 30: above 15 adds blink and leaves 14, above 7 adds bold and leaves 6, which gives
    // ";33".
    if (f > 15) blink = ";5", f -= 16;
    if (f > 7) bold = ";1", f -= 8;
    // When both colours are 0 only the reset "0" is sent.
    if (f > 0 || bg > 0) {
        if (f >= 0 && f <= 7) fore = std::string(";") + kFore[f];
        if (bg >= 0 && bg <= 7) back = std::string(";") + kBack[bg];
    }
    return kCsi + "0" + bold + blink + fore + back + "m";
}

std::string ANSIKEY(const std::string& key, const std::string& text) {
    if (key.empty()) return {};
    // The first byte is sent as an unsigned code; a key of byte 0 and a scan code gives "0;" plus
    // the scan code.
    std::string codes = std::to_string(uint8_t(key[0]));
    if (key.size() >= 2) codes += ";" + std::to_string(uint8_t(key[1]));  // a longer key counts as its first two
    return kCsi + codes + ";\"" + text + "\"p";
}

}  // namespace entry
