/*
 * Checks decodeKey, which reads units from a KeySource and turns them into PC character and
 * scan-code pairs. The units may be terminal escape sequences, plain characters, code points or
 * curses-style key codes. A scripted source hands out the units and records how long each read may
 * wait. decodeAll calls decodeKey until it reports Nothing, collecting keys and counting ignored
 * results, with a cap of 100 calls. Cases cover known sequences, cut-short sequences, unknown
 * input that must not swallow the next key, and when the decoder waits.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pc/keydecode.h"
#include "pc/scancode.h"

namespace {

using pc::Decoded;
using pc::PcKey;
namespace scan = pc::scan;

// Units from a string; records how long each read was allowed to wait.
class ScriptSource : public pc::KeySource {
public:
    // The units go into a deque so get can take from the front and unget can put a unit back
    // there.
    explicit ScriptSource(std::vector<int> units) : units_(units.begin(), units.end()) {}
    // Returns kNoInput once the script is empty, which the decoder sees as no input. waitMs is
    // only recorded, never slept on.
    int get(int waitMs) override {
        waits.push_back(waitMs);
        if (units_.empty()) return pc::kNoInput;
        int u = units_.front();
        units_.pop_front();
        return u;
    }
    // A unit given back goes in front, so the next get returns it first. This lets the decoder
    // back out of a partial sequence without losing order.
    void unget(int unit) override { units_.push_front(unit); }
    std::vector<int> waits;

private:
    std::deque<int> units_;
};

// Each code point becomes one unit, so non-ASCII text reaches the decoder already decoded.
std::vector<int> unitsOf(std::u32string_view s) { return {s.begin(), s.end()}; }
// Key codes are offset by kKeyBase, which keeps them apart from character units.
int code(int c) { return pc::kKeyBase + c; }

struct Result {
    std::vector<PcKey> keys;
    int ignored = 0;
};

Result decodeAll(std::vector<int> units) {
    ScriptSource src(std::move(units));
    Result r;
    // The 100-call guard ends the loop if the decoder never reports Nothing.
    for (int guard = 0; guard < 100; ++guard) {
        PcKey k;
        Decoded d = pc::decodeKey(src, k);
        if (d == Decoded::Nothing) break;
        // Any result other than Key or Nothing counts as ignored input.
        if (d == Decoded::Key) r.keys.push_back(k);
        else ++r.ignored;
    }
    return r;
}

std::string show(const std::vector<PcKey>& keys) {
    std::string s;
    // Keys are compared as text, so a failed expectation prints every pair on both sides.
    for (const PcKey& k : keys) s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
    return s;
}

// An extended key has character 0 and carries only its scan code.
constexpr PcKey ext(uint8_t scan) { return {0, scan}; }

struct Case {
    const char* what;
    std::vector<int> units;
    std::vector<PcKey> keys;
};

TEST(KeyDecode, TerminalSequencesAndCharactersBecomePcKeys) {
    // CSI, SS3, numbered tilde and rxvt forms map to the same PC key. Modifier 2 is dropped for Up
    // but kept for F1, 5 gives the Ctrl keys and 3 gives Alt+Up. ESC [ Z gives Tab with character
    // 0, and both 8 and 127 give Backspace. Unit 0 becomes an extended key with scan 03h, and
    // curses F13 maps to Shift+F1.
    const Case cases[] = {
        {"Up", unitsOf(U"\x1b[A"), {ext(scan::kUp)}},
        {"Up (application mode)", unitsOf(U"\x1bOA"), {ext(scan::kUp)}},
        {"Down", unitsOf(U"\x1b[B"), {ext(scan::kDown)}},
        {"Right", unitsOf(U"\x1b[C"), {ext(scan::kRight)}},
        {"Left", unitsOf(U"\x1bOD"), {ext(scan::kLeft)}},
        {"Home CSI H", unitsOf(U"\x1b[H"), {ext(scan::kHome)}},
        {"Home 1~", unitsOf(U"\x1b[1~"), {ext(scan::kHome)}},
        {"Home 7~", unitsOf(U"\x1b[7~"), {ext(scan::kHome)}},
        {"End CSI F", unitsOf(U"\x1b[F"), {ext(scan::kEnd)}},
        {"End 4~", unitsOf(U"\x1b[4~"), {ext(scan::kEnd)}},
        {"End SS3 F", unitsOf(U"\x1bOF"), {ext(scan::kEnd)}},
        {"PgUp", unitsOf(U"\x1b[5~"), {ext(scan::kPgUp)}},
        {"PgDn", unitsOf(U"\x1b[6~"), {ext(scan::kPgDn)}},
        {"Ins", unitsOf(U"\x1b[2~"), {ext(scan::kIns)}},
        {"Del", unitsOf(U"\x1b[3~"), {ext(scan::kDel)}},
        {"F1", unitsOf(U"\x1bOP"), {ext(scan::kF1)}},
        {"F4", unitsOf(U"\x1bOS"), {ext(scan::kF4)}},
        {"F5", unitsOf(U"\x1b[15~"), {ext(scan::kF5)}},
        {"F6", unitsOf(U"\x1b[17~"), {ext(scan::kF6)}},
        {"F10", unitsOf(U"\x1b[21~"), {ext(scan::kF10)}},
        {"F1 Linux console", unitsOf(U"\x1b[[A"), {ext(scan::kF1)}},
        {"Ctrl+Left", unitsOf(U"\x1b[1;5D"), {ext(scan::kCtrlLeft)}},
        {"Ctrl+Right", unitsOf(U"\x1b[1;5C"), {ext(scan::kCtrlRight)}},
        {"Ctrl+End", unitsOf(U"\x1b[1;5F"), {ext(scan::kCtrlEnd)}},
        {"Ctrl+End 4;5~", unitsOf(U"\x1b[4;5~"), {ext(scan::kCtrlEnd)}},
        {"Ctrl+Left rxvt", unitsOf(U"\x1bOd"), {ext(scan::kCtrlLeft)}},
        {"Ctrl+End rxvt", unitsOf(U"\x1b[8^"), {ext(scan::kCtrlEnd)}},
        {"Shift+Up is Up", unitsOf(U"\x1b[1;2A"), {ext(scan::kUp)}},
        {"Alt+Up", unitsOf(U"\x1b[1;3A"), {ext(scan::kAltUp)}},
        {"Shift+F1", unitsOf(U"\x1b[1;2P"), {ext(scan::kShiftF1)}},
        {"Shift+Tab", unitsOf(U"\x1b[Z"), {ext(scan::kTab)}},
        {"Tab", unitsOf(U"\t"), {{9, scan::kTab}}},
        {"Backspace 8", unitsOf(U"\b"), {{8, scan::kBackspace}}},
        {"Backspace 127", unitsOf(U"\x7f"), {{8, scan::kBackspace}}},
        {"Enter CR", unitsOf(U"\r"), {{13, scan::kEnter}}},
        {"Enter LF", unitsOf(U"\n"), {{13, scan::kEnter}}},
        {"Escape alone", unitsOf(U"\x1b"), {{27, scan::kEsc}}},
        {"letters keep their scan codes", unitsOf(U"aAzZ"), {{'a', 0x1E}, {'A', 0x1E}, {'z', 0x2C}, {'Z', 0x2C}}},
        {"digits and punctuation", unitsOf(U"1 /~"), {{'1', 0x02}, {' ', scan::kSpace}, {'/', 0x35}, {'~', 0x29}}},
        {"Ctrl+A", unitsOf(U"\x01"), {{1, 0x1E}}},
        {"Ctrl+@ is extended", {0}, {ext(0x03)}},
        {"UTF-8 input maps back to CP437", unitsOf(U"é▒"), {{0x82, 0}, {0xB1, 0}}},
        {"curses Up", {code(pc::keycode::Up)}, {ext(scan::kUp)}},
        {"curses F1 and F10", {code(pc::keycode::F0 + 1), code(pc::keycode::F0 + 10)}, {ext(scan::kF1), ext(scan::kF10)}},
        {"curses F13 is Shift+F1", {code(pc::keycode::F0 + 13)}, {ext(scan::kShiftF1)}},
        {"curses keypad Home", {code(pc::keycode::KeypadHome)}, {ext(scan::kHome)}},
        {"curses Backspace", {code(pc::keycode::Backspace)}, {{8, scan::kBackspace}}},
        {"curses Enter", {code(pc::keycode::Enter)}, {{13, scan::kEnter}}},
        {"bound Ctrl+Left/Right/End",
         {code(pc::keycode::CtrlLeft), code(pc::keycode::CtrlRight), code(pc::keycode::CtrlEnd)},
         {ext(scan::kCtrlLeft), ext(scan::kCtrlRight), ext(scan::kCtrlEnd)}},
    };
    for (const Case& c : cases) {
        // Every case must decode completely, with no result ignored.
        Result r = decodeAll(c.units);
        EXPECT_EQ(show(r.keys), show(c.keys)) << c.what;
        EXPECT_EQ(r.ignored, 0) << c.what;
    }
}

TEST(KeyDecode, PartialSequencesBackOffToEscapeAndTheirCharacters) {
    // When the source runs dry or an unfitting unit arrives mid-sequence, the units read so far
    // come back as Esc followed by each character with its own scan code. A second ESC starts a
    // new sequence, and the unfitting unit itself is still decoded, as Enter shows.
    const Case cases[] = {
        {"ESC [ then nothing", unitsOf(U"\x1b["), {{27, scan::kEsc}, {'[', 0x1A}}},
        {"ESC O then nothing", unitsOf(U"\x1bO"), {{27, scan::kEsc}, {'O', 0x18}}},
        {"ESC [ 1 ; 5 cut short", unitsOf(U"\x1b[1;5"), {{27, scan::kEsc}, {'[', 0x1A}, {'1', 2}, {';', 0x27}, {'5', 6}}},
        {"ESC then a letter", unitsOf(U"\x1bx"), {{27, scan::kEsc}, {'x', 0x2D}}},
        {"ESC ESC [ A", unitsOf(U"\x1b\x1b[A"), {{27, scan::kEsc}, ext(scan::kUp)}},
        {"ESC [ [ cut short", unitsOf(U"\x1b[["), {{27, scan::kEsc}, {'[', 0x1A}, {'[', 0x1A}}},
        {"ESC [ then Enter", unitsOf(U"\x1b[\r"), {{27, scan::kEsc}, {'[', 0x1A}, {13, scan::kEnter}}},
    };
    for (const Case& c : cases) {
        Result r = decodeAll(c.units);
        EXPECT_EQ(show(r.keys), show(c.keys)) << c.what;
        EXPECT_EQ(r.ignored, 0) << c.what;
    }
}

TEST(KeyDecode, UnknownInputIsSwallowedWithoutEatingTheNextKey) {
    // Each input ends in a, which must still decode as a key after the unknown part before it is
    // dropped.
    const std::vector<int> inputs[] = {
        unitsOf(U"\x1b[99~a"),                  // no such key number
        unitsOf(U"\x1b[1;5Xa"),                 // no such final letter
        unitsOf(U"€a"),                         // no CP437 glyph
        {code(pc::keycode::Resize), 'a'},       // a key code that is no PC key
        unitsOf(U"\x1b[123456789012345678~a"),  // absurdly long parameters
    };
    for (const auto& in : inputs) {
        Result r = decodeAll(in);
        EXPECT_EQ(show(r.keys), show({{'a', 0x1E}})) << "input of " << in.size() << " units";
        // At least one is required rather than exactly one, so the unknown part may be dropped in
        // several results.
        EXPECT_GE(r.ignored, 1);
    }
}

TEST(KeyDecode, WaitsOnlyInsideAnEscapeSequence) {
    ScriptSource plain(unitsOf(U"a"));
    PcKey k;
    ASSERT_EQ(pc::decodeKey(plain, k), Decoded::Key);
    // A plain key is read without waiting.
    EXPECT_EQ(plain.waits, std::vector<int>{0});

    ScriptSource none({});
    EXPECT_EQ(pc::decodeKey(none, k), Decoded::Nothing);
    // An empty source gets one read with zero wait and reports Nothing.
    EXPECT_EQ(none.waits, std::vector<int>{0});

    ScriptSource esc(unitsOf(U"\x1b[A"));
    ASSERT_EQ(pc::decodeKey(esc, k), Decoded::Key);
    // Only the first read is immediate. After ESC, each of the next two units of ESC [ A is read
    // with kSequenceWaitMs, giving the rest of the sequence time to arrive.
    EXPECT_EQ(esc.waits, (std::vector<int>{0, pc::kSequenceWaitMs, pc::kSequenceWaitMs}));
}

// The tests above spell scan codes by name; this pins the names to the PC's
// numbers, so a slip in pc/scancode.h cannot pass unnoticed.
TEST(KeyDecode, ScanCodeNamesCarryThePcNumbers) {
    // Each name's constant is compared with the PC scan code written beside it, and a mismatch is
    // reported by name.
    const struct {
        const char* name;
        uint8_t value, pc;
    } names[] = {
        {"Esc", scan::kEsc, 1},          {"Backspace", scan::kBackspace, 14}, {"Tab", scan::kTab, 15},
        {"Enter", scan::kEnter, 28},     {"Space", scan::kSpace, 57},         {"F1", scan::kF1, 59},
        {"F2", scan::kF2, 60},           {"F3", scan::kF3, 61},               {"F4", scan::kF4, 62},
        {"F5", scan::kF5, 63},           {"F6", scan::kF6, 64},               {"F7", scan::kF7, 65},
        {"F8", scan::kF8, 66},           {"F9", scan::kF9, 67},               {"F10", scan::kF10, 68},
        {"Home", scan::kHome, 71},       {"Up", scan::kUp, 72},               {"PgUp", scan::kPgUp, 73},
        {"Left", scan::kLeft, 75},       {"Right", scan::kRight, 77},         {"End", scan::kEnd, 79},
        {"Down", scan::kDown, 80},       {"PgDn", scan::kPgDn, 81},           {"Ins", scan::kIns, 82},
        {"Del", scan::kDel, 83},         {"Shift+F1", scan::kShiftF1, 84},    {"Ctrl+Left", scan::kCtrlLeft, 115},
        {"Ctrl+Right", scan::kCtrlRight, 116}, {"Ctrl+End", scan::kCtrlEnd, 117}, {"Ctrl+Home", scan::kCtrlHome, 119},
        {"Alt+Up", scan::kAltUp, 152},
    };
    for (const auto& n : names) EXPECT_EQ(int(n.value), int(n.pc)) << n.name;
}

}  // namespace
