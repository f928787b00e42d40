// The bar menu, driven by scripted keys on a headless machine: the
// programmer's own main menu (Test, Pick, Load on columns 1-80 of row 3) and a
// few bars built to show paging and rounding.
#include "toolkit/pick123.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/menu_test_support.h"
#include "pc/scancode.h"
#include "pc/screen_readback.h"
#include "toolkit/keyboard.h"

namespace {

using menutest::attrs;
using menutest::cells;

// The three attributes are for plain item text, the hot letter and the highlight bar. The legend
// turns them into '.', 'h' and 'B', so bar rows can be compared as strings.
constexpr int16_t kNormal = 23, kHot = 28, kBar = 121;
constexpr int kBarRow = 3, kInRow = 6, kInCol = 20;
const std::map<uint8_t, char> kLegend = {{kNormal, '.'}, {kHot, 'h'}, {kBar, 'B'}};

struct Pick123Test : menutest::MachineTest {
    // The arrays start at index 0. items[0] receives typed text, hotPos[0] holds the item count
    // (3), and indexes 1-3 hold the entries.
    pc::Array<std::string> items{0, {"", "Test", "Pick", "Load"}};
    pc::Array<int16_t> hotPos{0, {3, 1, 1, 1}};
    pc::Array<std::string> descs{0, {"", "Check the connection to the part", "Choose another part",
                                     "Download a program into the part's PROM"}};
    pc::Array<int16_t> keyParams{0, {0, 0, 0, 0}};
    // Hot keys match by position in this string: T, P and L pick items 1-3, and Esc, fourth,
    // returns choice 4.
    std::string hotKeys = "TPL\x1b";
    int16_t leftCol = 1, rightCol = 80, inputRow = kInRow, inputCol = kInCol, showDescs = -1;
    int16_t choice = 1, extCode = -1, keyCode = -1;

    // Keys are queued before the call so that PICK123 reads them as it waits. scriptDone catches a
    // menu that returned before using all of them.
    void run(const std::string& k) {
        keys(k);
        tk::PICK123(0, kBarRow, leftCol, rightCol, choice, kNormal, kHot, kBar, extCode, keyCode, hotKeys, items,
                    hotPos, inputRow, inputCol, descs, showDescs, 0, 7, 4, 7, keyParams);
        EXPECT_TRUE(front.scriptDone()) << "keys left over: the menu returned early";
    }
    // Numbered items of equal length ("I01", "I02", ...).
    void numbered(int n) {
        items = pc::Array<std::string>(0, n);
        hotPos = pc::Array<int16_t>(0, n);
        keyParams = pc::Array<int16_t>(0, n);
        descs = pc::Array<std::string>(0, n);
        // The item count goes in hotPos[0], matching the fixture's layout.
        hotPos[0] = int16_t(n);
        for (int i = 1; i <= n; ++i) items[i] = (i < 10 ? "I0" : "I") + std::to_string(i);
        hotKeys = "\x1b";
    }
};

TEST_F(Pick123Test, ProgrammersBarHasFifteenFieldsOfWhichThreeHoldItems) {
    std::string text, colours, desc;
    // The callback runs when the menu next waits for a key, so the screen is captured while the
    // bar is still up.
    front.then([&](pc::Machine&) {
        text = cells(kBarRow, 1, 80);
        colours = attrs(kBarRow, 1, 80, kLegend);
        desc = cells(kBarRow + 1, 1, 80);
    });
    run("<Enter>");
    EXPECT_EQ(text, "  Test Pick Load" + std::string(64, ' '));
    // The highlighted item shows no hot letter. Pick and Load show theirs in columns 8 and 13, at
    // their first letters.
    EXPECT_EQ(colours, "..BBBB.h....h..." + std::string(64, '.'));
    EXPECT_EQ(desc.substr(0, 33), "Check the connection to the part ");
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(keyCode, 13);
    EXPECT_EQ(extCode, 0);
    // Picking from the bar leaves items[0] empty.
    EXPECT_EQ(items[0], "");
}

// Starting choices outside 1..3 are clamped: 0 and -5 become 1, and 9 becomes 3. Left and Right
// wrap around the three items. Four Rights from 1 go 2, 3, 1, 2.
TEST_F(Pick123Test, NavigationStaysOnTheOnePage) {
    struct Case {
        int16_t start;
        const char* keys;
        int16_t chosen;
    } cases[] = {
        {2, "", 2},          {0, "", 1},          {-5, "", 1},          {9, "", 3},
        {3, "<Right>", 1},   {1, "<Left>", 3},    {1, "<Right>", 2},    {3, "<Left>", 2},
        {1, "<Down>", 3},    {3, "<Down>", 1},    {2, "<Up>", 3},       {1, "<PgUp>", 3},
        {2, "<PgDn>", 3},    {3, "<Home>", 1},    {1, "<End>", 3},      {1, "<Right><Right><Right><Right>", 2},
    };
    for (const auto& c : cases) {
        // SetUp is called again by hand so that each case starts from a reset machine and reset
        // menu state.
        SetUp();
        choice = c.start;
        std::string bar;
        keys(c.keys);
        front.then([&](pc::Machine&) { bar = attrs(kBarRow, 1, 20, kLegend); });
        run("<Enter>");
        EXPECT_EQ(choice, c.chosen) << c.start << " " << c.keys;
        EXPECT_EQ(keyCode, 13) << c.start << " " << c.keys;
        // Fields are 5 columns wide and start at column 3, so item 3 begins at string offset 2 +
        // 5*2 = 12.
        std::string highlighted = bar.substr(size_t(2 + 5 * (c.chosen - 1)), 4);
        EXPECT_EQ(highlighted, "BBBB") << c.start << " " << c.keys << ": " << bar;
        // Exactly four B cells proves that only one item is highlighted.
        EXPECT_EQ(std::count(bar.begin(), bar.end(), 'B'), 4) << c.start << " " << c.keys << ": " << bar;
    }
    EXPECT_TRUE(pc::speaker(m).tones().empty()) << "the bar makes no sound";
}

// The row below the bar is rewritten each time the highlight moves, padded with spaces out to
// column 80.
TEST_F(Pick123Test, DescriptionFollowsTheHighlight) {
    std::string first, second;
    front.then([&](pc::Machine&) { first = cells(kBarRow + 1, 1, 80); });
    keys("<Right>");
    front.then([&](pc::Machine&) { second = cells(kBarRow + 1, 1, 80); });
    run("<Enter>");
    EXPECT_EQ(first, "Check the connection to the part" + std::string(48, ' '));
    EXPECT_EQ(second, "Choose another part" + std::string(61, ' '));

    SetUp();
    showDescs = 0;
    run("<Enter>");
    EXPECT_EQ(cells(kBarRow + 1, 1, 80), std::string(80, ' ')) << "descriptions switched off";
}

// Letters match in either case, and keyCode returns the upper-cased code, so 'p' gives 80. choice
// becomes the key's position in hotKeys, so Esc gives 4 although there are only three items.
TEST_F(Pick123Test, HotKeysReturnAtOnceWithTheirPosition) {
    struct Case {
        const char* keys;
        int16_t choice, keyCode;
    } cases[] = {{"p", 2, 80}, {"P", 2, 80}, {"l", 3, 76}, {"<Esc>", 4, 27}};
    for (const auto& c : cases) {
        SetUp();
        choice = 1;
        run(c.keys);
        EXPECT_EQ(choice, c.choice) << c.keys;
        EXPECT_EQ(keyCode, c.keyCode) << c.keys;
        EXPECT_EQ(extCode, 0) << c.keys;
        EXPECT_EQ(attrs(kBarRow, 3, 4, kLegend), "BBBB") << c.keys << ": the item highlighted at the key stays so";
    }
}

// PICK123 writes the upper-cased string back through the caller's variable.
TEST_F(Pick123Test, HotKeyStringIsUpperCasedInTheCallersVariable) {
    hotKeys = "tpl\x1b";
    run("l");
    EXPECT_EQ(hotKeys, "TPL\x1b");
    EXPECT_EQ(choice, 3);
}

// An extended key listed through tk::key::ext returns its scan code in extCode, with keyCode 0 and
// choice unchanged.
TEST_F(Pick123Test, ListedExtendedKeyReturnsWithItsScanCodeAndChoiceKept) {
    hotKeys = std::string("TPL\x1b") + tk::key::ext(pc::scan::kF1);
    choice = 2;
    run("<F1>");
    EXPECT_EQ(extCode, pc::scan::kF1);
    EXPECT_EQ(keyCode, 0);
    EXPECT_EQ(choice, 2);

    // A semicolon (code 59, the same number as F1's scan code) is not the F1
    // entry: it starts a typed selection.
    SetUp();
    hotKeys = std::string("TPL\x1b") + tk::key::ext(pc::scan::kF1);
    // Here the semicolon does not match F1's entry. It starts a typed selection, which Enter then
    // returns as choice 0.
    run(";<Enter>");
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(items[0], ";");
    EXPECT_EQ(keyCode, 59);

    // Listed on its own after the F1 entry, it is a hot key of its own.
    SetUp();
    // The F1 entry takes two characters, so positions run T=1, P=2, L=3, F1=4-5 and ';'=6.
    hotKeys = std::string("TPL") + tk::key::ext(pc::scan::kF1) + ";";
    run(";");
    EXPECT_EQ(choice, 6);
    EXPECT_EQ(keyCode, 59);
}

// Typing a character opens a typed selection in the field at (kInRow, kInCol). Esc empties the
// field, and the bar goes on waiting with the earlier item highlighted again.
TEST_F(Pick123Test, TypedSelectionEscClearsTheFieldAndTheMenuGoesOn) {
    std::string field, afterEsc, barAfterEsc;
    front.text("x");
    front.then([&](pc::Machine& mm) {
        field = cells(kInRow, kInCol, 4);
        // After one typed character the cursor sits one column to the right of the field's start.
        EXPECT_EQ(pc::cursor(mm), std::make_pair(kInRow, kInCol + 1)) << "editing goes on at position 2";
    });
    keys("<Esc>");
    front.then([&](pc::Machine&) {
        afterEsc = cells(kInRow, kInCol, 4);
        barAfterEsc = attrs(kBarRow, 1, 16, kLegend);
    });
    choice = 2;
    run("<Enter>");
    EXPECT_EQ(field, "x   ") << "the raw key, not upper-cased, blank-filled to the item length";
    EXPECT_EQ(afterEsc, "    ");
    EXPECT_EQ(barAfterEsc, "..h....BBBB.h...") << "the highlight came back";
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(keyCode, 13);
}

// Enter returns the typed text in items[0] with choice 0. keyCode is the first typed key
// upper-cased ('x' gives 88), and the bar is left with no highlight.
TEST_F(Pick123Test, TypedSelectionEnterReturnsTheTextWithChoiceZero) {
    run("xyz<Enter>");
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(items[0], "xyz");
    EXPECT_EQ(keyCode, 88) << "the first key of the typing, upper-cased";
    EXPECT_EQ(extCode, 0);
    EXPECT_EQ(attrs(kBarRow, 1, 16, kLegend), "..h....h....h...") << "no item is highlighted";
    EXPECT_EQ(cells(kInRow, kInCol, 4), "xyz ");
}

TEST_F(Pick123Test, TypingSwitchedOffIgnoresOtherKeys) {
    // A zero input row or a zero input column turns typing off. So 'x' and F5 are ignored and
    // Right still moves the highlight from 1 to 2.
    const std::pair<int16_t, int16_t> off[] = {{0, kInCol}, {kInRow, 0}};
    for (auto [row, col] : off) {
        SetUp();
        choice = 1;
        inputRow = row;
        inputCol = col;
        run("x<F5><Right><Enter>");
        EXPECT_EQ(choice, 2) << row << "," << col;
        EXPECT_EQ(cells(kInRow, kInCol, 4), "    ");
    }
    EXPECT_TRUE(pc::speaker(m).tones().empty());
}

// Backspace, Tab, F5 and Del neither start a typed selection nor move the highlight.
TEST_F(Pick123Test, ControlAndExtendedKeysDoNotStartATypedSelection) {
    run("<Bs><Tab><F5><Del><Enter>");
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(keyCode, 13);
    EXPECT_EQ(cells(kInRow, kInCol, 4), "    ");
}

TEST_F(Pick123Test, PerPageRoundsToNearestWithHalvesToEven) {
    // Three-letter items: fields of 4 columns. (right - left - 5) / 4.
    struct Case {
        int16_t right;
        int perPage;  // 10/4 = 2.5 -> 2, 14/4 = 3.5 -> 4, 11/4 = 2.75 -> 3, 9/4 = 2.25 -> 2
    } cases[] = {{16, 2}, {20, 4}, {17, 3}, {15, 2}};
    for (auto c : cases) {
        SetUp();
        numbered(12);
        rightCol = c.right;
        run("<Enter>");
        // The expected bar is the two-column margin, then each shown item with a trailing space.
        // The four extra columns after it must stay blank, proving that no further field was
        // drawn.
        std::string want = "  ";
        for (int i = 1; i <= c.perPage; ++i) want += items[i] + " ";
        EXPECT_EQ(cells(kBarRow, 1, int(want.size()) + 4), want + "    ") << "right column " << c.right;
    }
}

TEST_F(Pick123Test, PagesTurnWhenTheHighlightLeavesThePageAndStayBetweenCalls) {
    numbered(10);
    rightCol = 20;  // 4 per page: items 1-4, 5-8, 9-10
    std::string page2, page3;
    // End reaches 10 on the page 9-10. Two Lefts reach 8, which turns to the page 5-8.
    keys("<End><Left><Left>");
    front.then([&](pc::Machine&) { page2 = cells(kBarRow, 1, 20); });
    keys("<Down>");
    front.then([&](pc::Machine&) { page3 = cells(kBarRow, 1, 20); });
    run("<Enter>");
    EXPECT_EQ(page2, "  I05 I06 I07 I08   ");
    EXPECT_EQ(page3, "  I09 I10           ") << "8 + 4 = 12, clamped to 10; blank fields after the last item";
    EXPECT_EQ(choice, 10);

    // The next call starts on the page it left, with the highlight on item 9.
    choice = 9;
    // The page is kept from the previous call, so choice 9 stays on page 9-10 and Home lands on 9.
    run("<Home><Enter>");
    EXPECT_EQ(choice, 9) << "Home goes to the first visible item";
    EXPECT_EQ(cells(kBarRow, 1, 20), "  I09 I10           ");

    // Up from a page that does not start at 1 goes back one page.
    choice = 10;
    // Up subtracts one page: 10 - 4 = 6, which turns back to page 5-8.
    run("<Up><Enter>");
    EXPECT_EQ(choice, 6);
    EXPECT_EQ(cells(kBarRow, 1, 20), "  I05 I06 I07 I08   ");
}

// Three cases return before drawing: no items, a span too narrow for one field, and a right column
// left of the left one. In each the screen stays empty and no argument changes, not even hotKeys.
TEST_F(Pick123Test, NothingToShowReturnsAtOnceLeavingEverythingAsItWas) {
    struct Case {
        const char* what;
        int16_t n, left, right;
    } cases[] = {{"no items", 0, 1, 80}, {"no room for one field", 3, 1, 8}, {"right before left", 3, 80, 1}};
    for (auto c : cases) {
        SetUp();
        // hotPos[0] holds the item count, so this sets how many items the bar has.
        hotPos[0] = c.n;
        hotKeys = "tpl\x1b";
        // A non-empty items[0] and lower-case hotKeys show that this path touches neither.
        items[0] = "kept";
        leftCol = c.left;
        rightCol = c.right;
        choice = 2;
        run("");
        EXPECT_EQ(choice, 2) << c.what;
        EXPECT_EQ(hotKeys, "tpl\x1b") << c.what;
        EXPECT_EQ(items[0], "kept") << c.what;
        EXPECT_EQ(keyCode, 0) << c.what;
        EXPECT_EQ(extCode, 0) << c.what;
        EXPECT_EQ(pc::screenText(m), "") << c.what;
    }
}

}  // namespace
