#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pc/keydecode.h"

namespace {

using pc::Decoded;
using pc::PcKey;

// Units from a string; records how long each read was allowed to wait.
class ScriptSource : public pc::KeySource {
public:
    explicit ScriptSource(std::vector<int> units) : units_(units.begin(), units.end()) {}
    int get(int waitMs) override {
        waits.push_back(waitMs);
        if (units_.empty()) return pc::kNoInput;
        int u = units_.front();
        units_.pop_front();
        return u;
    }
    void unget(int unit) override { units_.push_front(unit); }
    std::vector<int> waits;

private:
    std::deque<int> units_;
};

std::vector<int> unitsOf(std::u32string_view s) { return {s.begin(), s.end()}; }
int code(int c) { return pc::kKeyBase + c; }

struct Result {
    std::vector<PcKey> keys;
    int ignored = 0;
};

Result decodeAll(std::vector<int> units) {
    ScriptSource src(std::move(units));
    Result r;
    for (int guard = 0; guard < 100; ++guard) {
        PcKey k;
        Decoded d = pc::decodeKey(src, k);
        if (d == Decoded::Nothing) break;
        if (d == Decoded::Key) r.keys.push_back(k);
        else ++r.ignored;
    }
    return r;
}

std::string show(const std::vector<PcKey>& keys) {
    std::string s;
    for (const PcKey& k : keys) s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
    return s;
}

constexpr PcKey ext(uint8_t scan) { return {0, scan}; }

struct Case {
    const char* what;
    std::vector<int> units;
    std::vector<PcKey> keys;
};

TEST(KeyDecode, TerminalSequencesAndCharactersBecomePcKeys) {
    const Case cases[] = {
        {"Up", unitsOf(U"\x1b[A"), {ext(72)}},
        {"Up (application mode)", unitsOf(U"\x1bOA"), {ext(72)}},
        {"Down", unitsOf(U"\x1b[B"), {ext(80)}},
        {"Right", unitsOf(U"\x1b[C"), {ext(77)}},
        {"Left", unitsOf(U"\x1bOD"), {ext(75)}},
        {"Home CSI H", unitsOf(U"\x1b[H"), {ext(71)}},
        {"Home 1~", unitsOf(U"\x1b[1~"), {ext(71)}},
        {"Home 7~", unitsOf(U"\x1b[7~"), {ext(71)}},
        {"End CSI F", unitsOf(U"\x1b[F"), {ext(79)}},
        {"End 4~", unitsOf(U"\x1b[4~"), {ext(79)}},
        {"End SS3 F", unitsOf(U"\x1bOF"), {ext(79)}},
        {"PgUp", unitsOf(U"\x1b[5~"), {ext(73)}},
        {"PgDn", unitsOf(U"\x1b[6~"), {ext(81)}},
        {"Ins", unitsOf(U"\x1b[2~"), {ext(82)}},
        {"Del", unitsOf(U"\x1b[3~"), {ext(83)}},
        {"F1", unitsOf(U"\x1bOP"), {ext(59)}},
        {"F4", unitsOf(U"\x1bOS"), {ext(62)}},
        {"F5", unitsOf(U"\x1b[15~"), {ext(63)}},
        {"F6", unitsOf(U"\x1b[17~"), {ext(64)}},
        {"F10", unitsOf(U"\x1b[21~"), {ext(68)}},
        {"F1 Linux console", unitsOf(U"\x1b[[A"), {ext(59)}},
        {"Ctrl+Left", unitsOf(U"\x1b[1;5D"), {ext(115)}},
        {"Ctrl+Right", unitsOf(U"\x1b[1;5C"), {ext(116)}},
        {"Ctrl+End", unitsOf(U"\x1b[1;5F"), {ext(117)}},
        {"Ctrl+End 4;5~", unitsOf(U"\x1b[4;5~"), {ext(117)}},
        {"Ctrl+Left rxvt", unitsOf(U"\x1bOd"), {ext(115)}},
        {"Ctrl+End rxvt", unitsOf(U"\x1b[8^"), {ext(117)}},
        {"Shift+Up is Up", unitsOf(U"\x1b[1;2A"), {ext(72)}},
        {"Alt+Up", unitsOf(U"\x1b[1;3A"), {ext(0x98)}},
        {"Shift+F1", unitsOf(U"\x1b[1;2P"), {ext(0x54)}},
        {"Shift+Tab", unitsOf(U"\x1b[Z"), {ext(0x0F)}},
        {"Tab", unitsOf(U"\t"), {{9, 0x0F}}},
        {"Backspace 8", unitsOf(U"\b"), {{8, 0x0E}}},
        {"Backspace 127", unitsOf(U"\x7f"), {{8, 0x0E}}},
        {"Enter CR", unitsOf(U"\r"), {{13, 0x1C}}},
        {"Enter LF", unitsOf(U"\n"), {{13, 0x1C}}},
        {"Escape alone", unitsOf(U"\x1b"), {{27, 0x01}}},
        {"letters keep their scan codes", unitsOf(U"aAzZ"), {{'a', 0x1E}, {'A', 0x1E}, {'z', 0x2C}, {'Z', 0x2C}}},
        {"digits and punctuation", unitsOf(U"1 /~"), {{'1', 0x02}, {' ', 0x39}, {'/', 0x35}, {'~', 0x29}}},
        {"Ctrl+A", unitsOf(U"\x01"), {{1, 0x1E}}},
        {"Ctrl+@ is extended", {0}, {ext(0x03)}},
        {"UTF-8 input maps back to CP437", unitsOf(U"é▒"), {{0x82, 0}, {0xB1, 0}}},
        {"curses Up", {code(pc::keycode::Up)}, {ext(72)}},
        {"curses F1 and F10", {code(pc::keycode::F0 + 1), code(pc::keycode::F0 + 10)}, {ext(59), ext(68)}},
        {"curses F13 is Shift+F1", {code(pc::keycode::F0 + 13)}, {ext(0x54)}},
        {"curses keypad Home", {code(pc::keycode::KeypadHome)}, {ext(71)}},
        {"curses Backspace", {code(pc::keycode::Backspace)}, {{8, 0x0E}}},
        {"curses Enter", {code(pc::keycode::Enter)}, {{13, 0x1C}}},
        {"bound Ctrl+Left/Right/End",
         {code(pc::keycode::CtrlLeft), code(pc::keycode::CtrlRight), code(pc::keycode::CtrlEnd)},
         {ext(115), ext(116), ext(117)}},
    };
    for (const Case& c : cases) {
        Result r = decodeAll(c.units);
        EXPECT_EQ(show(r.keys), show(c.keys)) << c.what;
        EXPECT_EQ(r.ignored, 0) << c.what;
    }
}

TEST(KeyDecode, PartialSequencesBackOffToEscapeAndTheirCharacters) {
    const Case cases[] = {
        {"ESC [ then nothing", unitsOf(U"\x1b["), {{27, 0x01}, {'[', 0x1A}}},
        {"ESC O then nothing", unitsOf(U"\x1bO"), {{27, 0x01}, {'O', 0x18}}},
        {"ESC [ 1 ; 5 cut short", unitsOf(U"\x1b[1;5"), {{27, 1}, {'[', 0x1A}, {'1', 2}, {';', 0x27}, {'5', 6}}},
        {"ESC then a letter", unitsOf(U"\x1bx"), {{27, 0x01}, {'x', 0x2D}}},
        {"ESC ESC [ A", unitsOf(U"\x1b\x1b[A"), {{27, 0x01}, ext(72)}},
        {"ESC [ [ cut short", unitsOf(U"\x1b[["), {{27, 1}, {'[', 0x1A}, {'[', 0x1A}}},
        {"ESC [ then Enter", unitsOf(U"\x1b[\r"), {{27, 1}, {'[', 0x1A}, {13, 0x1C}}},
    };
    for (const Case& c : cases) {
        Result r = decodeAll(c.units);
        EXPECT_EQ(show(r.keys), show(c.keys)) << c.what;
        EXPECT_EQ(r.ignored, 0) << c.what;
    }
}

TEST(KeyDecode, UnknownInputIsSwallowedWithoutEatingTheNextKey) {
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
        EXPECT_GE(r.ignored, 1);
    }
}

TEST(KeyDecode, WaitsOnlyInsideAnEscapeSequence) {
    ScriptSource plain(unitsOf(U"a"));
    PcKey k;
    ASSERT_EQ(pc::decodeKey(plain, k), Decoded::Key);
    EXPECT_EQ(plain.waits, std::vector<int>{0});

    ScriptSource none({});
    EXPECT_EQ(pc::decodeKey(none, k), Decoded::Nothing);
    EXPECT_EQ(none.waits, std::vector<int>{0});

    ScriptSource esc(unitsOf(U"\x1b[A"));
    ASSERT_EQ(pc::decodeKey(esc, k), Decoded::Key);
    EXPECT_EQ(esc.waits, (std::vector<int>{0, pc::kSequenceWaitMs, pc::kSequenceWaitMs}));
}

}  // namespace
