// Terminal input to PC keys. Tables first: the US layout's scan codes, the
// control characters, the extended keys with their Shift/Ctrl/Alt scan codes,
// and the escape sequences terminals send for them.
#include "pc/keydecode.h"

#include <array>

#include "pc/cp437.h"
#include "pc/scancode.h"

namespace pc {

namespace {

// Scan code of every printable ASCII character on a US keyboard: runs of keys
// in scan-code order, unshifted and shifted, each from the scan code of its
// first key (the digit row from 02h, the letter rows from 10h, 1Eh and 2Bh).
constexpr std::array<uint8_t, 128> kAsciiScan = [] {
    std::array<uint8_t, 128> t{};
    struct Run {
        uint8_t first;
        const char* plain;
        const char* shifted;
    };
    constexpr Run runs[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    for (const Run& r : runs)
        for (int i = 0; r.plain[i]; ++i) {
            t[uint8_t(r.plain[i])] = uint8_t(r.first + i);
            t[uint8_t(r.shifted[i])] = uint8_t(r.first + i);
        }
    t[' '] = scan::kSpace;
    return t;
}();

// Control characters 00h-1Fh: Ctrl+letter keeps the letter's scan code, and so
// do the other Ctrl+key characters (Ctrl+2 for 00h, Ctrl+\ ] 6 - for 1Ch-1Fh);
// the keys with their own control code (Backspace, Tab, Enter, Esc) carry
// theirs. A line feed is taken as Enter, as some terminals send it for that key.
constexpr std::array<PcKey, 32> kControl = [] {
    std::array<PcKey, 32> t{};
    for (int c = 1; c <= 26; ++c) t[c] = {uint8_t(c), kAsciiScan['a' + c - 1]};
    t[0x00] = {0, kAsciiScan['2']};  // Ctrl+@ (Ctrl+2): an extended key on the PC
    t[0x08] = {8, scan::kBackspace};
    t[0x09] = {9, scan::kTab};
    t[0x0A] = {13, scan::kEnter};
    t[0x0D] = {13, scan::kEnter};
    t[0x1B] = {27, scan::kEsc};
    t[0x1C] = {0x1C, kAsciiScan['\\']};  // Ctrl+Backslash
    t[0x1D] = {0x1D, kAsciiScan[']']};   // Ctrl+]
    t[0x1E] = {0x1E, kAsciiScan['6']};   // Ctrl+^
    t[0x1F] = {0x1F, kAsciiScan['-']};   // Ctrl+_
    return t;
}();

}  // namespace

uint8_t scanCodeOf(uint8_t ch) {
    if (ch < 32) return kControl[ch].scan;
    return ch < 128 ? kAsciiScan[ch] : 0;
}

namespace {

constexpr PcKey kBackspace{8, scan::kBackspace};
constexpr PcKey kEscape{27, scan::kEsc};
constexpr PcKey kEnter{13, scan::kEnter};
constexpr PcKey kShiftTab{0, scan::kTab};

// Extended keys and their scan codes with each modifier (0: same as plain).
enum Ext : uint8_t { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, NoExt };
enum Mod : uint8_t { Plain, Shift, Ctrl, Alt };
struct ExtScans {
    uint8_t scan[4];  // Plain, Shift, Ctrl, Alt
};
constexpr ExtScans kExt[] = {
    {{scan::kHome, 0, scan::kCtrlHome, scan::kAltHome}},
    {{scan::kUp, 0, scan::kCtrlUp, scan::kAltUp}},
    {{scan::kPgUp, 0, scan::kCtrlPgUp, scan::kAltPgUp}},
    {{scan::kLeft, 0, scan::kCtrlLeft, scan::kAltLeft}},
    {{scan::kRight, 0, scan::kCtrlRight, scan::kAltRight}},
    {{scan::kEnd, 0, scan::kCtrlEnd, scan::kAltEnd}},
    {{scan::kDown, 0, scan::kCtrlDown, scan::kAltDown}},
    {{scan::kPgDn, 0, scan::kCtrlPgDn, scan::kAltPgDn}},
    {{scan::kIns, 0, scan::kCtrlIns, scan::kAltIns}},
    {{scan::kDel, 0, scan::kCtrlDel, scan::kAltDel}},
    {{scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1}},
    {{scan::kF2, scan::kShiftF2, scan::kCtrlF2, scan::kAltF2}},
    {{scan::kF3, scan::kShiftF3, scan::kCtrlF3, scan::kAltF3}},
    {{scan::kF4, scan::kShiftF4, scan::kCtrlF4, scan::kAltF4}},
    {{scan::kF5, scan::kShiftF5, scan::kCtrlF5, scan::kAltF5}},
    {{scan::kF6, scan::kShiftF6, scan::kCtrlF6, scan::kAltF6}},
    {{scan::kF7, scan::kShiftF7, scan::kCtrlF7, scan::kAltF7}},
    {{scan::kF8, scan::kShiftF8, scan::kCtrlF8, scan::kAltF8}},
    {{scan::kF9, scan::kShiftF9, scan::kCtrlF9, scan::kAltF9}},
    {{scan::kF10, scan::kShiftF10, scan::kCtrlF10, scan::kAltF10}},
    {{scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11}},
    {{scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12}},
};
static_assert(sizeof(kExt) / sizeof(kExt[0]) == NoExt);

PcKey extKey(Ext k, Mod m) {
    uint8_t s = kExt[k].scan[m];
    return {0, s ? s : kExt[k].scan[Plain]};
}

// ESC [ <letter> and ESC O <letter> (optionally with "1;<modifier>").
struct FinalKey {
    char final;
    Ext key;
    Mod mod;  // a modifier implied by the letter (rxvt's ESC O a-d)
};
constexpr FinalKey kCsiFinals[] = {
    {'A', Up, Plain}, {'B', Down, Plain}, {'C', Right, Plain}, {'D', Left, Plain}, {'H', Home, Plain},
    {'F', End, Plain}, {'P', F1, Plain},  {'Q', F2, Plain},    {'R', F3, Plain},   {'S', F4, Plain},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', Up, Plain},   {'B', Down, Plain}, {'C', Right, Plain}, {'D', Left, Plain}, {'H', Home, Plain},
    {'F', End, Plain},  {'P', F1, Plain},   {'Q', F2, Plain},    {'R', F3, Plain},   {'S', F4, Plain},
    {'a', Up, Ctrl},    {'b', Down, Ctrl},  {'c', Right, Ctrl},  {'d', Left, Ctrl},
};
// ESC [ <number> ~ (also ^ for Ctrl and $ for Shift, as rxvt sends them).
struct TildeKey {
    int number;
    Ext key;
};
constexpr TildeKey kTildes[] = {
    {1, Home}, {2, Ins},  {3, Del},  {4, End},  {5, PgUp}, {6, PgDn}, {7, Home}, {8, End},   {11, F1}, {12, F2},
    {13, F3},  {14, F4},  {15, F5},  {17, F6},  {18, F7},  {19, F8},  {20, F9},  {21, F10}, {23, F11}, {24, F12},
};

// Keys the terminal library already decoded.
struct CodeKey {
    int code;
    Ext key;
    Mod mod;
};
constexpr CodeKey kCodes[] = {
    {keycode::Down, Down, Plain},        {keycode::Up, Up, Plain},
    {keycode::Left, Left, Plain},        {keycode::Right, Right, Plain},
    {keycode::Home, Home, Plain},        {keycode::End, End, Plain},
    {keycode::Del, Del, Plain},          {keycode::Ins, Ins, Plain},
    {keycode::PgDn, PgDn, Plain},        {keycode::PgUp, PgUp, Plain},
    {keycode::KeypadHome, Home, Plain},  {keycode::KeypadPgUp, PgUp, Plain},
    {keycode::KeypadEnd, End, Plain},    {keycode::KeypadPgDn, PgDn, Plain},
    {keycode::ShiftDel, Del, Shift},     {keycode::ShiftEnd, End, Shift},
    {keycode::ShiftHome, Home, Shift},   {keycode::ShiftLeft, Left, Shift},
    {keycode::ShiftRight, Right, Shift}, {keycode::CtrlLeft, Left, Ctrl},
    {keycode::CtrlRight, Right, Ctrl},   {keycode::CtrlEnd, End, Ctrl},
    {keycode::CtrlHome, Home, Ctrl},     {keycode::CtrlUp, Up, Ctrl},
    {keycode::CtrlDown, Down, Ctrl},     {keycode::CtrlPgUp, PgUp, Ctrl},
    {keycode::CtrlPgDn, PgDn, Ctrl},     {keycode::CtrlDel, Del, Ctrl},
    {keycode::CtrlIns, Ins, Ctrl},
};

// xterm's modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4) to the PC's one
// modifier: Ctrl wins over Alt, Alt over Shift.
Mod modOf(int param) {
    int bits = param - 1;
    if (bits & 4) return Ctrl;
    if (bits & 2) return Alt;
    if (bits & 1) return Shift;
    return Plain;
}

// Reads an escape sequence after ESC. Units read are kept so that a sequence
// that stops short can be put back.
class Sequence {
public:
    explicit Sequence(KeySource& in) : in_(in) {}
    int next() {
        int u = in_.get(kSequenceWaitMs);
        if (u != kNoInput && n_ < kMax) seen_[n_++] = u;
        return u;
    }
    void backOff() {
        while (n_ > 0) in_.unget(seen_[--n_]);
    }

private:
    static constexpr int kMax = 24;
    KeySource& in_;
    int seen_[kMax]{};
    int n_ = 0;
};

bool isFinal(int u) { return (u >= 0x40 && u <= 0x7E) || u == '$'; }

Decoded afterEscape(KeySource& in, PcKey& out) {
    Sequence seq(in);
    int intro = seq.next();
    if (intro != '[' && intro != 'O') {
        seq.backOff();  // ESC alone, or followed by an ordinary key: both keys count
        out = kEscape;
        return Decoded::Key;
    }
    // Parameters: digits separated by ';'.
    int params[4] = {0, 0, 0, 0};
    int count = 0, length = 0;
    bool any = false;
    int u = seq.next();
    if (intro == '[' && u == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
        int f = seq.next();
        if (f >= 'A' && f <= 'E') {
            out = extKey(Ext(F1 + (f - 'A')), Plain);
            return Decoded::Key;
        }
        if (f == kNoInput) {
            seq.backOff();
            out = kEscape;
            return Decoded::Key;
        }
        return Decoded::Ignored;
    }
    while (u != kNoInput && ((u >= '0' && u <= '9') || u == ';')) {
        ++length;
        if (u == ';') {
            count = count < 3 ? count + 1 : count;
        } else {
            if (params[count] < 10000) params[count] = params[count] * 10 + (u - '0');  // no key number is larger
            any = true;
        }
        u = seq.next();
    }
    constexpr int kLongest = 16;  // parameters of any key are shorter: junk
    if (u == kNoInput || !isFinal(u)) {
        if (length > kLongest) return Decoded::Ignored;
        seq.backOff();
        out = kEscape;
        return Decoded::Key;
    }
    if (length > kLongest) return Decoded::Ignored;
    Mod mod = count >= 1 ? modOf(params[1]) : Plain;
    if (intro == '[' && (u == '~' || u == '^' || u == '$')) {
        if (u == '^') mod = Ctrl;
        if (u == '$') mod = Shift;
        for (const TildeKey& t : kTildes)
            if (t.number == params[0] && any) {
                out = extKey(t.key, mod);
                return Decoded::Key;
            }
        return Decoded::Ignored;
    }
    if (intro == '[' && u == 'Z') {
        out = kShiftTab;
        return Decoded::Key;
    }
    if (intro == 'O' && u == 'M') {  // keypad Enter in application mode
        out = kEnter;
        return Decoded::Key;
    }
    const FinalKey* first = intro == '[' ? std::begin(kCsiFinals) : std::begin(kSs3Finals);
    const FinalKey* last = intro == '[' ? std::end(kCsiFinals) : std::end(kSs3Finals);
    for (const FinalKey* f = first; f != last; ++f)
        if (f->final == u) {
            out = extKey(f->key, f->mod != Plain ? f->mod : mod);
            return Decoded::Key;
        }
    return Decoded::Ignored;
}

}  // namespace

bool keyForCode(int code, PcKey& out) noexcept {
    if (code == keycode::Backspace) {
        out = kBackspace;
        return true;
    }
    if (code == keycode::Enter) {
        out = kEnter;
        return true;
    }
    if (code == keycode::BackTab) {
        out = kShiftTab;
        return true;
    }
    if (code > keycode::F0 && code <= keycode::F0 + 60) {
        // F1-F12 plain, F13-F24 Shift, F25-F36 Ctrl, F37-F48 Ctrl+Shift, F49-F60 Alt.
        constexpr Mod kBank[] = {Plain, Shift, Ctrl, Ctrl, Alt};
        int n = code - keycode::F0 - 1;
        out = extKey(Ext(F1 + n % 12), kBank[n / 12]);
        return true;
    }
    for (const CodeKey& c : kCodes)
        if (c.code == code) {
            out = extKey(c.key, c.mod);
            return true;
        }
    return false;
}

Decoded decodeKey(KeySource& in, PcKey& out) noexcept {
    int u = in.get(0);
    if (u == kNoInput) return Decoded::Nothing;
    if (u >= kKeyBase) return keyForCode(u - kKeyBase, out) ? Decoded::Key : Decoded::Ignored;
    if (u == 0x1B) return afterEscape(in, out);
    if (u < 0x20) {
        out = kControl[u];
        return Decoded::Key;
    }
    if (u == 0x7F) {
        out = kBackspace;
        return Decoded::Key;
    }
    if (u < 0x7F) {
        out = {uint8_t(u), kAsciiScan[u]};
        return Decoded::Key;
    }
    int b = unicodeToCp437(char32_t(u));
    if (b < 0) return Decoded::Ignored;
    out = {uint8_t(b), 0};
    return Decoded::Key;
}

}  // namespace pc
