// The masked line editor, driven by scripted keys on a headless machine.
#include "toolkit/strinp.h"

#include <gtest/gtest.h>

#include "tests/support/menu_test_support.h"
#include "pc/scancode.h"
#include "pc/screen_readback.h"
#include "toolkit/keyboard.h"

#include "pc/bda.h"

namespace {

using menutest::cells;
using menutest::takeTones;

// The field starts at screen row 5, column 10, and column checks below count from kCol; position 1
// of the field is drawn at kCol.
constexpr int kRow = 5, kCol = 10;                            // the field's origin
// These four shapes are passed to every STRINP call, so the cursor test can tell overwrite (0-7)
// from insert (4-7) by the scan lines it reads back.
constexpr int16_t kOvrTop = 0, kOvrBot = 7, kInsTop = 4, kInsBot = 7;  // colour cursor shapes
const std::string kEnter = "\r", kEsc = "\x1b";

// Adds 128 to each mask character except a space, which marks the position as required. For
// example, '9' becomes 0xB9. Spaces are literal positions, so they stay as they are.
std::string req(const std::string& mask) {  // every class character made required
    std::string s = mask;
    for (char& c : s)
        if (c != ' ') c = char((unsigned char)c + 128);
    return s;
}

// Holds what STRINP left in each in/out argument, so a case can check the text, a possibly
// lengthened mask, the exit key and the final 1-based cursor position.
struct Result {
    std::string text, mask, exitKey;
    int16_t pos;
};

struct StrinpTest : menutest::MachineTest {
    // Queues the keys before the call, so any front.then callback already queued runs between the
    // earlier keys and these ones.
    Result edit(std::string text, std::string mask, int16_t pos, const std::string& k) {
        keys(k);
        m.console().locate(kRow, kCol);
        // Starts as a value STRINP never returns, so a path that leaves the key unwritten shows up
        // in the comparison.
        std::string exitKey = "unset";
        tk::STRINP(text, mask, pos, kOvrTop, kOvrBot, kInsTop, kInsBot, exitKey, 0);
        // If STRINP returns before it has read every scripted key, for example on an early Enter,
        // the keys that are left make this fail.
        EXPECT_TRUE(front.scriptDone()) << "keys left over: the edit ended early";
        return {text, mask, exitKey, pos};
    }
};

// buzzes counts refused keys, and each one adds two tones. endPos is the 1-based cursor position
// after the edit. In the mask, a space is a literal position that keeps whatever the text has
// there, such as the '/' in a date.
struct EditCase {
    const char* what;
    const char* text;
    std::string mask;
    int16_t pos;
    const char* keys;
    const char* result;
    int16_t endPos;
    int buzzes;
};

TEST_F(StrinpTest, EditsFollowTheMaskRunsAndKeys) {
    // Worked example from "cursor never starts on a literal": position 3 is a mask space, so the
    // cursor moves to 4, '7' replaces the '0' there to give "01/72/03", and the cursor goes on to
    // 5. In "insert within a run loses its last", the run is 4 long, so inserting X at position 2
    // pushes D off the end.
    const EditCase cases[] = {
        // Date-style template: literals stay and the cursor skips them.
        {"type over a date", "01/02/03", "99 99 99", 1, "1<Enter>", "11/02/03", 2, 0},
        {"typing skips a literal", "01/02/03", "99 99 99", 1, "12<Enter>", "12/02/03", 4, 0},
        {"Right skips a literal", "01/02/03", "99 99 99", 2, "<Right><Enter>", "01/02/03", 4, 0},
        {"Left skips a literal backwards", "01/02/03", "99 99 99", 4, "<Left><Enter>", "01/02/03", 2, 0},
        {"cursor never starts on a literal", "01/02/03", "99 99 99", 3, "7<Enter>", "01/72/03", 5, 0},
        {"a date refuses a letter", "01/02/03", "99 99 99", 1, "x<Enter>", "01/02/03", 1, 1},
        // Classes.
        {"A stores upper case", "", "AAAA", 1, "b<Enter>", "B", 2, 0},
        {"A refuses a digit", "", "AAAA", 1, "5<Enter>", "", 1, 1},
        {"a stores lower case", "", "aaaa", 1, "Q<Enter>", "q", 2, 0},
        {"B takes a space or a letter", "", "BBBB", 1, "x<Space>y<Enter>", "X Y", 4, 0},
        {"b refuses a digit", "", "bbbb", 1, "1<Enter>", "", 1, 1},
        {"# takes digit space minus point", "", "######", 1, "1 -.x<Enter>", "1 -.", 5, 1},
        {"9 refuses a space", "", "999", 1, "<Space><Enter>", "", 1, 1},
        {"@ takes a digit or a space", "", "@@@", 1, "1<Space>2<Enter>", "1 2", 3, 0},
        {"? takes anything", "", "????", 1, "a1!<Enter>", "a1!", 4, 0},
        {"other codes take anything", "", "xxxx", 1, "Z9<Enter>", "Z9", 3, 0},
        // Short text is filled; fill and trailing blanks go on return.
        {"short text returns as it was", "AB", "????", 1, "<Enter>", "AB", 1, 0},
        {"blank text returns empty", "    ", "????", 1, "<Enter>", "", 1, 0},
        // Insert and overwrite.
        {"insert within a run loses its last", "ABCD", "????", 2, "<Ins>X<Enter>", "AXBC", 3, 0},
        {"insert stays inside its run", "123 456", "999 999", 1, "<Ins>9<Enter>", "912 456", 2, 0},
        {"Ins toggles back to overwrite", "ABCD", "????", 2, "<Ins><Ins>X<Enter>", "AXCD", 3, 0},
        {"typing at the last position stays there", "ABCD", "????", 4, "XY<Enter>", "ABCY", 4, 0},
        // Deleting.
        {"Del closes up the run", "ABCD", "????", 2, "<Del><Enter>", "ACD", 2, 0},
        {"Del does not pull from the next run", "123 456", "999 999", 1, "<Del><Enter>", "23  456", 1, 0},
        {"Del on a run of one leaves a blank", "1 2", "9 9", 1, "<Del><Enter>", "  2", 1, 0},
        {"Backspace deletes before the cursor", "ABCD", "????", 3, "<Bs><Enter>", "ACD", 2, 0},
        {"Backspace steps over a literal", "12 34", "99 99", 4, "<Bs><Enter>", "1  34", 2, 0},
        {"Backspace at position 1 buzzes", "ABCD", "????", 1, "<Bs><Enter>", "ABCD", 1, 1},
        {"Backspace with only literals before buzzes", " 12", " 99", 2, "<Bs><Enter>", " 12", 2, 1},
        {"Ctrl+End clears to the end", "ABCD", "????", 2, "<CtrlEnd><Enter>", "A", 2, 0},
        {"Ctrl+End keeps literals", "12/34", "99 99", 2, "<CtrlEnd><Enter>", "1 /", 2, 0},
        // Moving.
        {"Right past the end buzzes", "ABCD", "????", 4, "<Right><Enter>", "ABCD", 4, 1},
        {"Left before the start buzzes", "ABCD", "????", 1, "<Left><Enter>", "ABCD", 1, 1},
        {"End goes after the text", "AB", "????", 1, "<End><Enter>", "AB", 3, 0},
        {"End of a full field stays on it", "ABCD", "????", 1, "<End><Enter>", "ABCD", 4, 0},
        {"End of an empty field goes home", "", "????", 3, "<End><Enter>", "", 1, 0},
        {"Home goes to the first position", "ABCD", "????", 3, "<Home><Enter>", "ABCD", 1, 0},
        {"Home skips a leading literal", " 12", " 99", 3, "<Home><Enter>", " 12", 2, 0},
        // Word jumps.
        {"Ctrl+Right lands after a delimiter", "abc def", "???????", 1, "<CtrlRight><Enter>", "abc def", 5, 0},
        {"Ctrl+Right stops on a last delimiter", "abc ", "????", 1, "<CtrlRight><Enter>", "abc", 4, 0},
        {"Ctrl+Right without a delimiter ends on L", "abcd", "????", 1, "<CtrlRight><Enter>", "abcd", 4, 0},
        {"Ctrl+Right treats fill as a delimiter", "ab", "?????", 1, "<CtrlRight><Enter>", "ab", 4, 0},
        {"Ctrl+Right takes slash as a delimiter", "a/b.c", "?????", 1, "<CtrlRight><CtrlRight><Enter>", "a/b.c", 5,
         0},
        {"Ctrl+Left lands before a delimiter", "abc def", "???????", 7, "<CtrlLeft><Enter>", "abc def", 3, 0},
        {"Ctrl+Left at the start stays", "abc def", "???????", 1, "<CtrlLeft><Enter>", "abc def", 1, 0},
        // Refused keys.
        {"Tab buzzes", "AB", "????", 1, "<Tab><Enter>", "AB", 1, 1},
        {"an unknown extended key buzzes", "AB", "????", 1, "<CtrlHome><Enter>", "AB", 1, 1},
        // Required positions.
        {"required refuses a space", "", req("99"), 1, "<Space>12<Enter>", "12", 2, 1},
        {"required class applies", "", req("AA"), 1, "1ab<Enter>", "AB", 2, 1},
        {"Enter waits for a required position", "", req("99"), 1, "<Enter>12<Enter>", "12", 2, 1},
        {"Esc waits for a required position", "1", req("99"), 1, "<Esc>2<Esc>", "12", 2, 1},
        {"required after optional is checked", "", "9" + req("9"), 1, "1<Enter>2<Enter>", "12", 2, 1},
        {"a required space class takes anything", "", std::string(1, char(160)), 1, "x<Enter>", "x", 1, 0},
    };
    for (const auto& c : cases) {
        // All cases run inside one test, so the machine and the key script are reset by hand
        // before each one.
        SetUp();
        Result r = edit(c.text, c.mask, c.pos, c.keys);
        EXPECT_EQ(r.text, c.result) << c.what;
        EXPECT_EQ(r.pos, c.endPos) << c.what;
        EXPECT_EQ(r.mask, c.mask) << c.what;
        // takeTones also empties the tone log, so each case counts only its own tones.
        EXPECT_EQ(takeTones().size(), size_t(2 * c.buzzes)) << c.what;
    }
}

TEST_F(StrinpTest, ScreenShowsFillForEmptyPositionsAndBlanksThemOnExit) {
    std::string shown;
    // This is queued before edit adds "<Enter>", so it captures the field as first drawn, before
    // any key takes effect.
    front.then([&](pc::Machine&) { shown = cells(kRow, kCol, 4); });
    Result r = edit("AB", "????", 1, "<Enter>");
    // Empty positions are drawn with the fill character '_'. On exit they are rewritten as blanks,
    // and the returned text has no trailing spaces.
    EXPECT_EQ(shown, "AB__");
    EXPECT_EQ(cells(kRow, kCol, 5), "AB   ");
    EXPECT_EQ(r.exitKey, kEnter);

    std::string blank;
    front.then([&](pc::Machine&) { blank = cells(kRow, kCol, 4); });
    edit("    ", "????", 1, "<Enter>");
    EXPECT_EQ(blank, "____");
}

// The field takes the console's current colour, 0x1E. The cell after the field keeps the default
// 0x07, and the cell before it at kCol-1 stays blank, which shows that drawing stays within the
// mask length.
TEST_F(StrinpTest, FieldPrintsInTheConsoleColourAtTheCursor) {
    m.console().setColor(0x1E);
    std::string mid;
    keys("9");
    front.then([&](pc::Machine&) { mid = cells(kRow, kCol, 6); });
    edit("12/34", "99 99", 1, "<Enter>");
    // This is captured after "9" has replaced the first digit and before Enter. The mask literal
    // at position 3 keeps the text's '/'.
    EXPECT_EQ(mid, "92/34 ");
    EXPECT_EQ(cells(kRow, kCol - 1, 7), " 92/34 ");
    for (int c = kCol; c < kCol + 5; ++c) EXPECT_EQ(menutest::attr(kRow, c), 0x1E) << c;
    EXPECT_EQ(menutest::attr(kRow, kCol + 5), 0x07);
}

TEST_F(StrinpTest, CursorFollowsThePositionAndTakesTheModesShape) {
    struct Seen {
        int row, col, top, bottom;
        bool hidden;
    };
    std::vector<Seen> seen;
    // Records the cursor row and column and the BIOS cursor shape. The low 5 bits of the start
    // byte are the top scan line, and kCursorHidden in the same byte marks a hidden cursor.
    auto look = [&](pc::Machine& mm) {
        auto [r, c] = pc::cursor(mm);
        uint8_t start = pc::bda::peek(mm, pc::bda::kCursorStart);
        seen.push_back({r, c, start & 0x1F, pc::bda::peek(mm, pc::bda::kCursorEnd), (start & pc::bda::kCursorHidden) != 0});
    };
    // Three checkpoints: before any key at start position 2, after Right, and after Ins. The
    // callbacks interleave with these keys before edit appends Enter.
    keys("");
    front.then(look);
    keys("<Right>");
    front.then(look);
    keys("<Ins>");
    front.then(look);
    edit("12/34", "99 99", 2, "<Enter>");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].col, kCol + 1);
    EXPECT_EQ(seen[0].row, kRow);
    EXPECT_EQ(seen[0].top, kOvrTop);
    EXPECT_EQ(seen[0].bottom, kOvrBot);
    EXPECT_FALSE(seen[0].hidden);
    // From position 2, Right lands on the literal at 3 and moves on to 4, which is kCol+3.
    EXPECT_EQ(seen[1].col, kCol + 3) << "the cursor skipped the literal";
    EXPECT_EQ(seen[2].top, kInsTop);
    EXPECT_EQ(seen[2].bottom, kInsBot);
    EXPECT_TRUE(pc::bda::peek(m, pc::bda::kCursorStart) & pc::bda::kCursorHidden) << "the cursor stays hidden after the edit";
}

// Each exit key ends the edit after the typed 'x' has replaced 'A'. Plain keys come back as their
// character, and extended keys come back in the tk::key::ext form of their scan code.
TEST_F(StrinpTest, EveryExitKeyEndsTheEditAndIsReturned) {
    const std::pair<const char*, std::string> exits[] = {
        {"<Enter>", kEnter},
        {"<Esc>", kEsc},
        {"<Up>", tk::key::ext(pc::scan::kUp)},
        {"<Down>", tk::key::ext(pc::scan::kDown)},
        {"<PgUp>", tk::key::ext(pc::scan::kPgUp)},
        {"<PgDn>", tk::key::ext(pc::scan::kPgDn)},
        {"<F1>", tk::key::ext(pc::scan::kF1)},
        {"<F5>", tk::key::ext(pc::scan::kF5)},
        {"<F10>", tk::key::ext(pc::scan::kF10)},
    };
    for (const auto& [k, want] : exits) {
        SetUp();
        Result r = edit("AB", "????", 1, std::string("x") + k);
        EXPECT_EQ(r.exitKey, want) << k;
        EXPECT_EQ(r.text, "xB") << k;
    }
}

// Mask "9" plus two required 9s: after "1", Enter is refused and the cursor moves to position 2
// (column kCol+1), the first empty required position. "23" then completes the field.
TEST_F(StrinpTest, RequiredPositionRefusesEnterAndPutsTheCursorOnIt) {
    int col = 0;
    keys("1<Enter>");
    front.then([&](pc::Machine& mm) { col = pc::cursor(mm).second; });
    Result r = edit("", "9" + req("99"), 1, "23<Enter>");
    EXPECT_EQ(col, kCol + 1) << "Enter put the cursor on the first empty required position";
    EXPECT_EQ(r.text, "123");
}

TEST_F(StrinpTest, RefusedKeyBuzzesLowToneAfterHighTone) {
    // Clears tones left from earlier work, so only the buzz from the refused 'x' is compared.
    takeTones();
    edit("", "9999", 1, "x<Enter>");
    EXPECT_EQ(takeTones(), (std::vector<uint16_t>{1331, 1587}));
}

// The six-character text outgrows the four-character mask, so STRINP extends the mask with '?'
// positions. Five Rights move the cursor from 1 to 6, where 'z' replaces 'F' and stays lower case
// because '?' takes anything.
TEST_F(StrinpTest, TextLongerThanTheMaskLengthensTheCallersMask) {
    Result r = edit("ABCDEF", "AAAA", 1, "<Right><Right><Right><Right><Right>z<Enter>");
    EXPECT_EQ(r.mask, "AAAA??");
    EXPECT_EQ(r.text, "ABCDEz");
    EXPECT_EQ(r.pos, 6);
}

// With no positions at all, the text is cleared and no key is read, so the empty script is already
// done.
TEST_F(StrinpTest, EmptyMaskReturnsAtOnceWithEmptyTextAndKey) {
    Result r = edit("abc", "", 1, "");
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.exitKey, "");
}

// A mask made only of literals has nowhere to put the cursor. The text comes back unchanged, and
// the field area stays blank.
TEST_F(StrinpTest, MaskWithoutAnEditablePositionReturnsAtOnceWithTheTextKept) {
    Result r = edit("a/b", "   ", 2, "");
    EXPECT_EQ(r.text, "a/b");
    EXPECT_EQ(r.exitKey, "");
    EXPECT_EQ(cells(kRow, kCol, 3), "   ") << "nothing was drawn";
}

// The first call leaves insert mode on. The second call still overwrites 'A', so the mode is not
// carried from one call to the next.
TEST_F(StrinpTest, InsertModeStartsOffOnEveryCall) {
    edit("ABCD", "????", 1, "<Ins><Enter>");
    Result r = edit("ABCD", "????", 1, "X<Enter>");
    EXPECT_EQ(r.text, "XBCD");
}

}  // namespace
