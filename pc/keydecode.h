// Terminal input to PC keys, as a pure function (no terminal needed).
//
// Input arrives as "units": a Unicode character (what a wide-character read
// gives; ASCII bytes are the same numbers), or kKeyBase + a key code for a key
// the terminal library recognised itself. Key codes use the curses numbering
// for the standard keys and codes of our own (0x6000 up) for the ones curses
// has no fixed number for (Ctrl+Left and friends).
//
// The decoder reads one key. On Escape it reads ahead for a CSI/SS3 sequence
// (ESC [ ... or ESC O ...), waiting briefly for each further unit; when the
// sequence stops short, or ESC is followed by an ordinary character, it puts
// the extra units back (unget) and gives a plain Escape. Complete sequences it
// does not know are swallowed whole.
//
// Output is the PC's (character, scan code) pair: ordinary keys carry their
// character and the US-layout scan code ('a' = 61h/1Eh), extended keys carry
// character 0 and the scan code (Up = 0/48h). pc/scancode.h names them.
#pragma once
#include <cstdint>

namespace pc {

struct PcKey {
    uint8_t ch = 0;
    uint8_t scan = 0;
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

// Scan code of an ordinary character on a US keyboard: printable ASCII and the
// control characters (Backspace, Tab, Enter, Esc, Ctrl+letter); 0 for others.
uint8_t scanCodeOf(uint8_t ch);

constexpr int kNoInput = -1;         // get(): nothing arrived in time
constexpr int kKeyBase = 0x200000;   // unit = kKeyBase + key code (above Unicode)
constexpr int kSequenceWaitMs = 25;  // wait for the rest of an escape sequence

// Key codes. The standard ones are curses' own numbers (the terminal checks
// them against its header at compile time).
namespace keycode {
constexpr int Down = 0402, Up = 0403, Left = 0404, Right = 0405, Home = 0406, Backspace = 0407;
constexpr int F0 = 0410;  // F(n) = F0 + n; F13-F24 are Shift+F1-F12, F25-F36 Ctrl+F1-F12
constexpr int Del = 0512, Ins = 0513, PgDn = 0522, PgUp = 0523, Enter = 0527;
constexpr int KeypadHome = 0534, KeypadPgUp = 0535, KeypadCentre = 0536, KeypadEnd = 0537, KeypadPgDn = 0540;
constexpr int BackTab = 0541, End = 0550;
constexpr int ShiftDel = 0577, ShiftEnd = 0602, ShiftHome = 0607, ShiftLeft = 0611, ShiftRight = 0622;
constexpr int Resize = 0632;
// Bound by the terminal to the xterm-style modified sequences.
constexpr int CtrlLeft = 0x6001, CtrlRight = 0x6002, CtrlEnd = 0x6003, CtrlHome = 0x6004, CtrlUp = 0x6005,
              CtrlDown = 0x6006, CtrlPgUp = 0x6007, CtrlPgDn = 0x6008, CtrlDel = 0x6009, CtrlIns = 0x600A;
}  // namespace keycode

// Where the decoder reads units from.
class KeySource {
public:
    virtual ~KeySource() = default;
    // The next unit, waiting up to waitMs for it; kNoInput when none came.
    virtual int get(int waitMs) = 0;
    // Puts a unit back; the next get() returns it (last in, first out).
    virtual void unget(int unit) = 0;
};

enum class Decoded {
    Nothing,  // no input was waiting
    Key,      // a key was decoded into `out`
    Ignored,  // input was consumed that is no PC key (an unknown sequence)
};

// Reads one key from `in`. Waits only inside an escape sequence.
Decoded decodeKey(KeySource& in, PcKey& out) noexcept;

// The PC key for a key code (curses numbering or our own), if it is one.
bool keyForCode(int code, PcKey& out) noexcept;

}  // namespace pc
