// The tagging pick list, driven by scripted keys on a headless machine: a
// narrow box (two columns of three rows) over ten items to show scrolling,
// and a wide one to show the layout and the tags' colours.
#include "entry/tagbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/scancode.h"
#include "tests/support/menu_test_support.h"
#include "toolkit/keyboard.h"

namespace {

using menutest::attrs;
using menutest::cells;

// Colour attributes passed to TAGBOX for the frame, plain items, tagged items and the highlight
// bar.
constexpr int16_t kFrame = 30, kNormal = 23, kTag = 28, kBar = 121;
// Maps each attribute to a letter so attrs() returns a row as a readable string such as
// "F.BBBBB.ttttt".
const std::map<uint8_t, char> kLegend = {{kFrame, 'F'}, {kNormal, '.'}, {kTag, 't'}, {kBar, 'B'}};

struct TagboxTest : menutest::MachineTest {
    // Items are indexed from 0 with an unused blank at 0, so item i sits at index i.
    pc::Array<std::string> items{
        0, {"", "Alpha", "Beta", "Gamma", "Delta", "Eps", "Zeta", "Eta", "Theta", "Iota", "Kappa"}};
    // tags[0] is the number of items the list shows; tags[1] to tags[10] are the per-item tags,
    // all clear.
    pc::Array<int16_t> tags{0, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    pc::Array<int16_t> keyParams{0, 10};
    // Esc alone is a hot key, so scripts end with <Esc> to make the call return.
    std::string hotKeys = "\x1b";
    // Rows 5-9, columns 10-25: three rows, (25 - 10 - 3) / 6 = 2 columns at 12 and 18.
    int16_t saveSeg = 0, page = 0, top = 5, left = 10, bottom = 9, right = 25, style = 2;
    // extCode and keyCode start at -1 so that a return leaving them unwritten shows.
    int16_t choice = 1, extCode = -1, keyCode = -1;

    // A fresh machine and fresh arguments (table-driven tests call it per case).
    void SetUp() override {
        MachineTest::SetUp();
        // TAGBOX keeps the first visible item between calls; resetting it gives every case a fresh
        // layout.
        entry::resetTagboxState();
        items = pc::Array<std::string>{
            0, {"", "Alpha", "Beta", "Gamma", "Delta", "Eps", "Zeta", "Eta", "Theta", "Iota", "Kappa"}};
        tags = pc::Array<int16_t>{0, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
        hotKeys = "\x1b";
        saveSeg = 0, page = 0, top = 5, left = 10, bottom = 9, right = 25, style = 2;
        choice = 1, extCode = -1, keyCode = -1;
    }
    // Every field is passed as it stands, so a case sets page, bounds, choice and hotKeys before
    // calling.
    void call() {
        entry::TAGBOX(saveSeg, int16_t(0xB800), page, top, left, bottom, right, choice, kNormal, style, kFrame, kTag,
                      kBar, extCode, keyCode, hotKeys, tags, items, keyParams);
    }
    void run(const std::string& k) {
        keys(k);
        call();
        EXPECT_TRUE(front.scriptDone()) << "keys left over: the list returned early";
    }
    std::vector<std::string> boxRows() {
        std::vector<std::string> r;
        // Reads each box row on the chosen page, right - left + 1 cells wide.
        for (int row = top; row <= bottom; ++row) r.push_back(cells(row, left, right - left + 1, page));
        return r;
    }
    std::vector<std::string> boxAttrs() {
        std::vector<std::string> r;
        for (int row = top; row <= bottom; ++row) r.push_back(attrs(row, left, right - left + 1, kLegend, page));
        return r;
    }
    // The text under the highlight bar, or "" when no cell of the box has it.
    std::string highlighted() {
        std::string s;
        for (int row = top; row <= bottom; ++row)
            for (int col = left; col <= right; ++col)
                if (menutest::attr(row, col, page) == kBar) s += cells(row, col, 1, page);
        // When no cell has the bar attribute, s stays empty, find_last_not_of returns npos and
        // npos + 1 wraps to 0, giving "".
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::vector<uint8_t> video() {
        std::vector<uint8_t> v;
        // Copies all four 4096-byte video pages at 0xB800.
        for (int i = 0; i < 4 * 4096; ++i) v.push_back(m.peek(0xB800, uint16_t(i)));
        return v;
    }
    // Fills every cell of the four pages with a value that changes from cell to cell, so an
    // overwritten or unrestored byte shows up in a comparison.
    void pattern() {
        for (int i = 0; i < 4 * 2048; ++i)
            m.pokew(0xB800, uint16_t(i * 2), uint16_t(0x4100 + (i * 7) % 0x3F00 + i % 26));
    }
};

// tags[0] = 4 limits the list to Alpha through Delta; Beta (tag 1) and Delta (tag -1) both show in
// the tag colour, and Alpha takes the bar as choice 1. Columns start at 12 and 18, one blank
// apart, and the two unused columns stay blank.
TEST_F(TagboxTest, ColumnsStandOneBlankApartAndFillTheWidthTaggedItemsInTheirColour) {
    tags[0] = 4;
    tags[2] = 1;
    tags[4] = -1;
    right = 40;  // (40 - 10 - 3) / 6 = 4 columns, two of them empty
    run("<Esc>");
    EXPECT_EQ(boxRows(), (std::vector<std::string>{
                             "+-----------------------------+",
                             "| Alpha Delta                 |",
                             "| Beta                        |",
                             "| Gamma                       |",
                             "+-----------------------------+",
                         }));
    EXPECT_EQ(boxAttrs(), (std::vector<std::string>{
                              "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                              "F.BBBBB.ttttt.................F",
                              "F.ttttt.......................F",
                              "F.............................F",
                              "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                          }));
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(keyCode, 27);
    EXPECT_EQ(extCode, 0);
}

// Style 0 keeps the pattern in the outer ring and blanks the inside; the first inner row reads "
// Alpha Delta  " over columns 11 to 24 and the third " Gamma Zeta   ".
TEST_F(TagboxTest, StyleZeroBlanksTheInsideAndLeavesTheOuterRing) {
    style = 0;
    pattern();
    const std::vector<std::string> before = boxRows();
    run("<Esc>");
    const std::vector<std::string> after = boxRows();
    EXPECT_EQ(after.front(), before.front());
    EXPECT_EQ(after.back(), before.back());
    for (size_t r = 1; r + 1 < after.size(); ++r) {
        EXPECT_EQ(after[r].front(), before[r].front()) << "row " << r;
        EXPECT_EQ(after[r].back(), before[r].back()) << "row " << r;
    }
    EXPECT_EQ(after[1], before[1].substr(0, 1) + " Alpha Delta  " + before[1].substr(15));
    EXPECT_EQ(after[3], before[3].substr(0, 1) + " Gamma Zeta   " + before[3].substr(15));
}

// The table shows only the low bit flipping, 0 to 1, 2 to 3, 3 to 2 and -1 to -2; the highlight
// then moves down one item, from 10 wrapping to Alpha, and no other tag changes.
TEST_F(TagboxTest, SpaceFlipsTheLowestBitOfTheTagAndMovesDown) {
    struct Case {
        int16_t start, before, after;
        const char* next;
    } cases[] = {
        {3, 0, 1, "Delta"}, {3, 1, 0, "Delta"}, {3, 2, 3, "Delta"}, {3, -1, -2, "Delta"}, {3, 3, 2, "Delta"},
        {10, 0, 1, "Alpha"},  // the last item: tagged, and the highlight wraps to item 1
    };
    for (const auto& c : cases) {
        SetUp();
        choice = c.start;
        tags[c.start] = c.before;
        run("<Space><Esc>");
        EXPECT_EQ(tags[c.start], c.after) << c.start << ": " << c.before;
        EXPECT_EQ(highlighted(), c.next) << c.start << ": " << c.before;
        for (int i = 1; i <= 10; ++i)
            if (i != c.start) {
                EXPECT_EQ(tags[i], 0) << "item " << i;
            }
    }
    // Item 10 tagged and shown in the tag colour once the list comes back to it.
    SetUp();
    // Space tags Kappa and wraps to Alpha; Up goes back to Kappa with the view now starting at
    // Eta, so Kappa heads the second column at (6, 18), and a second Up lands on Iota.
    choice = 10;
    run("<Space><Up><Up><Esc>");
    EXPECT_EQ(tags[10], 1);
    EXPECT_EQ(highlighted(), "Iota");
    EXPECT_EQ(cells(6, 18, 5), "Kappa");
    EXPECT_EQ(attrs(6, 18, 5, kLegend), "ttttt") << "Kappa in its tag colour";
}

// A key found in hotKeys returns at once with its codes, so a hot Space or carriage return neither
// tags nor moves; where Space is not hot it tags Beta and moves to Gamma before q returns as 'Q'.
TEST_F(TagboxTest, KeysInHotKeysEndTheCallBeforeSpaceOrEnterMeanAnything) {
    struct Case {
        std::string hot;
        const char* keys;
        int16_t choice, keyCode, extCode, tag2;
        const char* bar;
    } cases[] = {
        {"\x1b ", "<Space>", 2, 32, 0, 0, "Beta"},
        {"\x1b", "<Enter><Esc>", 1, 27, 0, 0, "Beta"},  // Enter without a carriage return does nothing
        {"\x1b\r", "<Enter>", 2, 13, 0, 0, "Beta"},
        {"q\x1b", "<Space>q", 1, 'Q', 0, 1, "Gamma"},
        {"\x1b" + tk::key::ext(pc::scan::kF1), ";<F1>", 2, 0, pc::scan::kF1, 0, "Beta"},  // ';' is F1's scan code
    };
    for (const auto& c : cases) {
        SetUp();
        hotKeys = c.hot;
        choice = 2;
        run(c.keys);
        EXPECT_EQ(choice, c.choice) << c.keys;
        EXPECT_EQ(keyCode, c.keyCode) << c.keys;
        EXPECT_EQ(extCode, c.extCode) << c.keys;
        EXPECT_EQ(tags[2], c.tag2) << c.keys;
        EXPECT_EQ(highlighted(), c.bar) << c.keys;
    }
    SetUp();
    hotKeys = "q\x1b";
    // Typing capital Q must still end the call, as run checks that the script was used up.
    run("Q");
    EXPECT_EQ(hotKeys, "Q\x1b") << "small letters are upper-cased in the caller's string";
}

// Three rows of two columns show six items; moves wrap past either end, Right and Left step three
// items, PgUp and PgDn six, and Right from 9 stops on Kappa. Reaching Kappa from Alpha shifts the
// view to start at Eta. Starts of 0 or -4 settle on Alpha and 12 on Kappa, and x, F5 and Tab move
// nothing.
TEST_F(TagboxTest, MovesWrapAtTheEndsAndScrollAColumnAtATime) {
    struct Case {
        int16_t start;
        const char* keys;
        const char* bar;
        const char* topLeft;  // item at the top of column 1 afterwards
    } cases[] = {
        {1, "<Down>", "Beta", "Alpha"},
        {1, "<Up>", "Kappa", "Eta"},
        {10, "<Down>", "Alpha", "Alpha"},
        {6, "<Down>", "Eta", "Delta"},
        {2, "<Right>", "Eps", "Alpha"},
        {9, "<Right>", "Kappa", "Eta"},
        {10, "<Right>", "Alpha", "Alpha"},
        {1, "<Left>", "Kappa", "Eta"},
        {5, "<Left>", "Beta", "Alpha"},
        {4, "<Home>", "Alpha", "Alpha"},
        {1, "<End>", "Kappa", "Eta"},
        {1, "<PgDn>", "Eta", "Eta"},
        {10, "<PgDn>", "Alpha", "Alpha"},
        {8, "<PgUp>", "Beta", "Alpha"},
        {1, "<PgUp>", "Kappa", "Eta"},
        {1, "<Down><Down><Down><Down><Down><Down><PgUp>", "Alpha", "Alpha"},  // never a layout from item -2
        {0, "", "Alpha", "Alpha"},
        {-4, "", "Alpha", "Alpha"},
        {12, "", "Kappa", "Eta"},
        {3, "x<F5><Tab>", "Gamma", "Alpha"},
    };
    for (const auto& c : cases) {
        SetUp();
        choice = c.start;
        run(std::string(c.keys) + "<Esc>");
        EXPECT_EQ(highlighted(), c.bar) << c.start << " " << c.keys;
        // Row 6, column 12 is the first inner cell of column 1; the expected name is padded or cut
        // to five cells.
        EXPECT_EQ(cells(6, 12, 5), (c.topLeft + std::string(5, ' ')).substr(0, 5)) << c.start << " " << c.keys;
    }
}

// After a call ends on Kappa the view starts at Eta; the next call with choice 8 keeps that first
// item, showing Eta to Iota and then Kappa with Theta lit, until resetTagboxState brings back a
// start at Alpha.
TEST_F(TagboxTest, LaterCallsStartFromTheKeptFirstVisibleItem) {
    choice = 10;
    run("<Esc>");
    EXPECT_EQ(cells(6, 12, 5), "Eta  ");
    choice = 8;  // still shown from Eta: columns Eta-Iota, Kappa
    run("<Esc>");
    EXPECT_EQ(boxRows()[1], "| Eta   Kappa  |");
    EXPECT_EQ(highlighted(), "Theta");
    entry::resetTagboxState();
    choice = 2;
    run("<Esc>");
    EXPECT_EQ(cells(6, 12, 5), "Alpha");
}

// The keys go straight into the keyboard buffer before the call: Down reaches Beta, two Spaces tag
// Beta and Gamma and move on to Delta, and Esc returns with keyCode 27.
TEST_F(TagboxTest, KeysTypedAheadAreKept) {
    for (auto [ch, sc] : {std::pair<uint8_t, uint8_t>{0, pc::scan::kDown}, {' ', pc::scan::kSpace},
                          {' ', pc::scan::kSpace}, {27, pc::scan::kEsc}})
        ASSERT_TRUE(m.pushKey(ch, sc));
    call();
    EXPECT_EQ((std::vector<int16_t>{tags[1], tags[2], tags[3], tags[4]}), (std::vector<int16_t>{0, 1, 1, 0}));
    EXPECT_EQ(highlighted(), "Delta");
    EXPECT_EQ(keyCode, 27);
}

// With saveSeg set, pages 0 and 2 both come back unchanged after the box was shown, and the first
// 4000 bytes of the save buffer, one 80 by 25 page of character and attribute pairs, equal the
// page that was drawn on.
TEST_F(TagboxTest, SaveSegmentRestoresTheWholeDrawnPage) {
    for (int16_t p : {0, 2}) {
        SetUp();
        page = p;
        pattern();
        const std::vector<uint8_t> before = video();
        saveSeg = int16_t(m.dataSegment());
        std::vector<std::string> shown;
        front.then([&](pc::Machine&) { shown = boxRows(); });
        run("<Space><Down><Esc>");
        EXPECT_EQ(shown.front(), "+--------------+") << "page " << p << ": the box was on the screen";
        EXPECT_EQ(video(), before) << "page " << p;
        for (int b = 0; b < 4000; ++b)
            ASSERT_EQ(m.peek(m.dataSegment(), uint16_t(b)), before[size_t(p * 4096 + b)])
                << "page " << p << " byte " << b;
        EXPECT_EQ(tags[1], 1);
    }
}

// Each case gives TAGBOX no items or no room; it then returns without drawing or reading, keeps
// choice 3 and sets both codes to 0, so the Esc stays unread. With right 18 the column count is
// (18 - 10 - 3) / 6 = 0, and pages 4 and -1 lie outside the four pages.
TEST_F(TagboxTest, NoRoomReturnsAtOnceWithNothingDrawnOrRead) {
    struct Case {
        const char* what;
        int16_t n, page, top, left, bottom, right;
    } cases[] = {
        {"no items", 0, 0, 5, 10, 9, 25},
        {"negative count", -3, 0, 5, 10, 9, 25},
        {"no inner row", 10, 0, 5, 10, 6, 25},
        {"bottom above top", 10, 0, 9, 10, 5, 25},
        {"no room for a column", 10, 0, 5, 10, 9, 18},
        {"right before left", 10, 0, 5, 25, 9, 10},
        {"top off the screen", 10, 0, 0, 10, 9, 25},
        {"left off the screen", 10, 0, 5, 0, 9, 25},
        {"bottom off the screen", 10, 0, 20, 10, 26, 25},
        {"right off the screen", 10, 0, 5, 70, 9, 81},
        {"page 4", 10, 4, 5, 10, 9, 25},
        {"page -1", 10, -1, 5, 10, 9, 25},
    };
    for (const auto& c : cases) {
        SetUp();
        tags[0] = c.n;
        page = c.page, top = c.top, left = c.left, bottom = c.bottom, right = c.right;
        saveSeg = int16_t(m.dataSegment());
        choice = 3;
        pattern();
        const std::vector<uint8_t> before = video();
        keys("<Esc>");
        call();
        EXPECT_EQ(video(), before) << c.what;
        EXPECT_EQ(choice, 3) << c.what;
        EXPECT_EQ(extCode, 0) << c.what;
        EXPECT_EQ(keyCode, 0) << c.what;
        EXPECT_FALSE(front.scriptDone()) << c.what << ": no key read";
    }
}

// The shown count is the smallest of tags[0] (12) and the two arrays' upper bounds: 5 items end
// the list at Eps, 3 tags at Gamma. End goes to that last item, and Space tags it and wraps to
// Alpha.
TEST_F(TagboxTest, CountIsCutToTheItemsAndTagsThereAre) {
    right = 40;  // four columns of three rows: room for twelve
    struct Case {
        int itemsUb, tagsUb;
        const char* last;
    } cases[] = {{5, 10, "Eps"}, {10, 3, "Gamma"}, {10, 10, "Kappa"}};
    for (const auto& c : cases) {
        SetUp();
        right = 40;
        pc::Array<std::string> shortItems(0, c.itemsUb);
        for (int i = 1; i <= c.itemsUb; ++i) shortItems[i] = items[i];
        pc::Array<int16_t> shortTags(0, c.tagsUb);
        shortTags[0] = 12;  // more than either array holds
        items = shortItems;
        tags = shortTags;
        run("<End><Space><Esc>");
        const int n = std::min(c.itemsUb, c.tagsUb);
        for (int i = 1; i <= c.tagsUb; ++i)
            EXPECT_EQ(tags[i], i == n ? 1 : 0) << c.itemsUb << "/" << c.tagsUb << " item " << i;
        EXPECT_EQ(highlighted(), "Alpha") << "Space on the last item wraps to the first: " << c.last;
        std::string all;
        for (auto& r : boxRows()) all += r;
        EXPECT_NE(all.find(c.last), std::string::npos) << c.last;
        if (n < 10) {
            // The item after the n-th must not appear anywhere in the box.
            EXPECT_EQ(all.find(items.get(n + 1, "~")), std::string::npos) << c.last;
        }
    }
}

}  // namespace
