// Terminal input to PC keys. Tables first: the US layout's scan codes, the
// control characters, the extended keys with their Shift/Ctrl/Alt scan codes,
// and the escape sequences terminals send for them.
#include "pc/keydecode.h"

#include <array>

#include "pc/cp437.h"

namespace pc {

namespace {

// Scan code of every printable ASCII character on a US keyboard: runs of keys
// in scan-code order, unshifted and shifted.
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
    t[' '] = 0x39;
    return t;
}();

// Control characters 00h-1Fh: Ctrl+letter keeps the letter's scan code; the
// keys with their own control code (Backspace, Tab, Enter, Esc) carry theirs.
// A line feed is taken as Enter, as some terminals send it for that key.
constexpr std::array<PcKey, 32> kControl = [] {
    std::array<PcKey, 32> t{};
    for (int c = 1; c <= 26; ++c) t[c] = {uint8_t(c), kAsciiScan['a' + c - 1]};
    t[0x00] = {0, 0x03};  // Ctrl+@ (Ctrl+2): an extended key on the PC
    t[0x08] = {8, 0x0E};
    t[0x09] = {9, 0x0F};
    t[0x0A] = {13, 0x1C};
    t[0x0D] = {13, 0x1C};
    t[0x1B] = {27, 0x01};
    t[0x1C] = {0x1C, 0x2B};  // Ctrl+Backslash
    t[0x1D] = {0x1D, 0x1B};  // Ctrl+]
    t[0x1E] = {0x1E, 0x07};  // Ctrl+^
    t[0x1F] = {0x1F, 0x0C};  // Ctrl+_
    return t;
}();

}  // namespace

uint8_t scanCodeOf(uint8_t ch) {
    if (ch < 32) return kControl[ch].scan;
    return ch < 128 ? kAsciiScan[ch] : 0;
}

namespace {

constexpr PcKey kBackspace{8, 0x0E};
constexpr PcKey kEscape{27, 0x01};
constexpr PcKey kEnter{13, 0x1C};

// Extended keys and their scan codes with each modifier (0: same as plain).
enum Ext : uint8_t { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, NoExt };
enum Mod : uint8_t { Plain, Shift, Ctrl, Alt };
struct ExtScans {
    uint8_t scan[4];  // Plain, Shift, Ctrl, Alt
};
constexpr ExtScans kExt[] = {
    {{0x47, 0, 0x77, 0x97}}, {{0x48, 0, 0x8D, 0x98}}, {{0x49, 0, 0x84, 0x99}}, {{0x4B, 0, 0x73, 0x9B}},
    {{0x4D, 0, 0x74, 0x9D}}, {{0x4F, 0, 0x75, 0x9F}}, {{0x50, 0, 0x91, 0xA0}}, {{0x51, 0, 0x76, 0xA1}},
    {{0x52, 0, 0x92, 0xA2}}, {{0x53, 0, 0x93, 0xA3}},
    {{0x3B, 0x54, 0x5E, 0x68}}, {{0x3C, 0x55, 0x5F, 0x69}}, {{0x3D, 0x56, 0x60, 0x6A}}, {{0x3E, 0x57, 0x61, 0x6B}},
    {{0x3F, 0x58, 0x62, 0x6C}}, {{0x40, 0x59, 0x63, 0x6D}}, {{0x41, 0x5A, 0x64, 0x6E}}, {{0x42, 0x5B, 0x65, 0x6F}},
    {{0x43, 0x5C, 0x66, 0x70}}, {{0x44, 0x5D, 0x67, 0x71}},
    {{0x85, 0x87, 0x89, 0x8B}}, {{0x86, 0x88, 0x8A, 0x8C}},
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
    if (intro == '[' && u == 'Z') {  // Shift+Tab
        out = {0, 0x0F};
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
        out = {0, 0x0F};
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
