// The pick-list box, driven by scripted keys on a headless machine: the
// programmer's own part selection (rows 10-14, columns 1-40, five parts) and
// boxes built to show scrolling, saving and the frame styles.
#include "toolkit/pickbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/menu_test_support.h"
#include "pc/scancode.h"
#include "toolkit/keyboard.h"

namespace {

using menutest::attrs;
using menutest::cells;

// The frame colour joins the bar menu's three colours, with legend letters 'F', '.', 'h' and 'B'.
constexpr int16_t kFrame = 30, kNormal = 23, kHot = 28, kBar = 121;
const std::map<uint8_t, char> kLegend = {{kFrame, 'F'}, {kNormal, '.'}, {kHot, 'h'}, {kBar, 'B'}};

struct PickboxTest : menutest::MachineTest {
    // hotPos gives each part's hot character position. Item 2 "MC68HC811A2" has 'A' at position 10
    // and item 4 has '9' at position 11, matching the hot-key string "1AE9D".
    pc::Array<std::string> items{0, {"", "MC68HC11A1", "MC68HC811A2", "MC68HC811E2", "MC68HC711E9", "MC68HC711D3"}};
    pc::Array<int16_t> hotPos{0, {5, 10, 10, 10, 11, 10}};
    pc::Array<int16_t> keyParams{0, {0, 0, 0, 0, 0, 0}};
    std::string hotKeys = "1AE9D\x1b";
    // top, left, bottom and right are the frame's corners. With saveSeg 0 the box stays on screen
    // after it returns. Style 2 draws the double-line frame that cells shows as + - |.
    int16_t saveSeg = 0, page = 0, top = 10, left = 1, bottom = 14, right = 40, style = 2;
    int16_t choice = 1, extCode = -1, keyCode = -1;

    void run(const std::string& k) {
        keys(k);
        // The second argument is the video segment 0xB800, the same segment that video() and
        // pattern() use.
        tk::PICKBOX(saveSeg, int16_t(0xB800), page, top, left, bottom, right, choice, kNormal, style, kFrame, kHot,
                    kBar, extCode, keyCode, hotKeys, hotPos, items, keyParams);
        EXPECT_TRUE(front.scriptDone()) << "keys left over: the box returned early";
    }
    // Every byte of the four display pages.
    std::vector<uint8_t> video() {
        std::vector<uint8_t> v;
        // Four pages of 4096 bytes each, so a box drawn on any page can be compared.
        for (int i = 0; i < 4 * 4096; ++i) v.push_back(m.peek(0xB800, uint16_t(i)));
        return v;
    }
    // A screen where every cell differs from its neighbours.
    void pattern() {
        // Writes whole character-and-attribute words, so both bytes of every cell on all four
        // pages are set.
        for (int i = 0; i < 4 * 2048; ++i) m.pokew(0xB800, uint16_t(i * 2), uint16_t(0x4100 + (i * 7) % 0x3F00 + i % 26));
    }
    std::vector<std::string> boxRows() {
        std::vector<std::string> r;
        // Reads the box on its own page, so boxes drawn on page 1 can be checked too.
        for (int row = top; row <= bottom; ++row) r.push_back(cells(row, left, right - left + 1, page));
        return r;
    }
    std::vector<std::string> boxAttrs() {
        std::vector<std::string> r;
        for (int row = top; row <= bottom; ++row) r.push_back(attrs(row, left, right - left + 1, kLegend, page));
        return r;
    }
};

// The three inner rows fill column by column. Items 1-3 run down column 3 and items 4-5 down
// column 20. The bar spans 11 cells, the longest item's length, even over the 10-letter item 1.
TEST_F(PickboxTest, PartSelectionLaysOutTwoColumnsAtThreeAndTwenty) {
    run("<Enter>");
    EXPECT_EQ(boxRows(), (std::vector<std::string>{
                             "+--------------------------------------+",
                             "| MC68HC11A1       MC68HC711E9         |",
                             "| MC68HC811A2      MC68HC711D3         |",
                             "| MC68HC811E2                          |",
                             "+--------------------------------------+",
                         }));
    // Each hot character sits at the column start + hotPos - 1. Item 2's is at 3 + 9 = 12, and
    // item 4's at 20 + 10 = 30.
    EXPECT_EQ(boxAttrs(), (std::vector<std::string>{
                              "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                              "F.BBBBBBBBBBB................h.........F",
                              "F..........h................h..........F",
                              "F..........h...........................F",
                              "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                          }));
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(keyCode, 13);
    EXPECT_EQ(extCode, 0);
}

// Right moves along a row, and when the cell to the right is empty it goes to the last item (3
// gives 5). Left, Right, Up and Down wrap between 1 and 5. In these cases PgUp and PgDn jump from
// one end to the other. Starting choices out of range are clamped, and x, F5 and Tab do nothing.
TEST_F(PickboxTest, NavigationMovesByRowsColumnsAndWraps) {
    struct Case {
        int16_t start;
        const char* keys;
        int16_t chosen;
    } cases[] = {
        {2, "<Right>", 5}, {3, "<Right>", 5}, {5, "<Right>", 1}, {1, "<Left>", 5},  {4, "<Left>", 1},
        {5, "<Down>", 1},  {1, "<Down>", 2},  {1, "<Up>", 5},    {3, "<Up>", 2},    {4, "<Home>", 1},
        {1, "<End>", 5},   {1, "<PgDn>", 5},  {5, "<PgDn>", 1},  {1, "<PgUp>", 5},  {5, "<PgUp>", 1},
        {0, "", 1},        {-3, "", 1},       {7, "", 5},        {1, "x<F5><Tab>", 1},
    };
    for (const auto& c : cases) {
        SetUp();
        choice = c.start;
        run(std::string(c.keys) + "<Enter>");
        EXPECT_EQ(choice, c.chosen) << c.start << " " << c.keys;
        EXPECT_EQ(keyCode, 13) << c.start << " " << c.keys;
        // Items fill by column, so item 5 is at row 11 + 4 % 3 = 12, column 20.
        int row = 11 + (c.chosen - 1) % 3, col = c.chosen <= 3 ? 3 : 20;
        EXPECT_EQ(attrs(row, col, 11, kLegend), "BBBBBBBBBBB") << c.start << " " << c.keys;
        int bars = 0;
        for (auto& r : boxAttrs()) bars += int(std::count(r.begin(), r.end(), 'B'));
        // Exactly 11 'B' cells across the whole box means there is a single bar.
        EXPECT_EQ(bars, 11) << c.start << " " << c.keys << ": only one item highlighted";
    }
    EXPECT_TRUE(pc::speaker(m).tones().empty()) << "the box makes no sound";
}

// Hot keys are tested before Enter, so with "\r" in the list Enter returns as hot key 6 instead of
// picking. F1 listed after six characters returns choice 7, with its scan code in extCode.
TEST_F(PickboxTest, HotKeysReturnAtOnceBeforeEnterIsTested) {
    struct Case {
        std::string hot;
        const char* keys;
        int16_t choice, keyCode, extCode;
    } cases[] = {
        {"1AE9D\x1b", "e", 3, 69, 0},
        {"1AE9D\x1b", "9", 4, 57, 0},
        {"1AE9D\x1b", "<Esc>", 6, 27, 0},
        {"1AE9D\r", "<Enter>", 6, 13, 0},
        {"1AE9D\x1b" + tk::key::ext(pc::scan::kF1), "<F1>", 7, 0, pc::scan::kF1},
    };
    for (const auto& c : cases) {
        SetUp();
        hotKeys = c.hot;
        choice = 2;
        run(c.keys);
        EXPECT_EQ(choice, c.choice) << c.keys;
        EXPECT_EQ(keyCode, c.keyCode) << c.keys;
        EXPECT_EQ(extCode, c.extCode) << c.keys;
        // The starting item 2 is at row 12, column 3.
        EXPECT_EQ(attrs(12, 3, 11, kLegend), "BBBBBBBBBBB") << c.keys << ": the item highlighted at the key stays so";
    }
}

// 'd' matches the fifth entry, and the string comes back upper-cased.
TEST_F(PickboxTest, HotKeyStringIsUpperCasedInTheCallersVariable) {
    hotKeys = "1ae9d\x1b";
    run("d");
    EXPECT_EQ(hotKeys, "1AE9D\x1b");
    EXPECT_EQ(choice, 5);
}

// With a save segment, the area under the box is copied out before drawing and copied back on
// return, so every byte of video memory matches the snapshot.
TEST_F(PickboxTest, SaveBufferRestoresTheScreenByteForByte) {
    pattern();
    const std::vector<uint8_t> before = video();
    saveSeg = int16_t(m.dataSegment());
    std::vector<std::string> shown;
    front.then([&](pc::Machine&) { shown = boxRows(); });
    // Down moves to item 2, then Esc, the sixth hot key, returns choice 6.
    run("<Down><Esc>");
    EXPECT_EQ(shown.front(), "+--------------------------------------+") << "the box was on the screen";
    EXPECT_EQ(video(), before);
    // The buffer packs rows 10-14 back to back at 80 bytes each (40 cells of character and
    // attribute). Saved row r came from screen offset (9 + r) * 160.
    for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 80; ++b)
            ASSERT_EQ(m.peek(m.dataSegment(), uint16_t(r * 80 + b)), before[size_t((9 + r) * 160 + b)])
                << "saved row " << r << " byte " << b;
    EXPECT_EQ(choice, 6);
}

TEST_F(PickboxTest, WithoutASaveBufferTheBoxStays) {
    pattern();
    run("<Down><Enter>");
    // Without a save segment the frame and the highlight on item 2 stay on screen.
    EXPECT_EQ(cells(10, 1, 40), "+--------------------------------------+");
    EXPECT_EQ(attrs(12, 3, 11, kLegend), "BBBBBBBBBBB");
}

// Style 0 draws no outer frame, so the outer ring keeps the pattern. Items still start at row 11
// and column 3. On row 11 the ring cells they do not cover keep the frame attribute.
TEST_F(PickboxTest, StyleZeroLeavesTheOuterRingAndBlanksTheInside) {
    pattern();
    const std::vector<uint8_t> before = video();
    style = 0;
    run("<Enter>");
    // Compares both bytes of a cell with the snapshot taken before the call.
    auto same = [&](int row, int col) {
        size_t off = size_t((row - 1) * 160 + (col - 1) * 2);
        return m.peek(0xB800, uint16_t(off)) == before[off] && m.peek(0xB800, uint16_t(off + 1)) == before[off + 1];
    };
    for (int c = 1; c <= 40; ++c) {
        EXPECT_TRUE(same(10, c)) << "top row, column " << c;
        EXPECT_TRUE(same(14, c)) << "bottom row, column " << c;
    }
    for (int r = 10; r <= 14; ++r) {
        EXPECT_TRUE(same(r, 1)) << "left column, row " << r;
        EXPECT_TRUE(same(r, 40)) << "right column, row " << r;
    }
    EXPECT_EQ(cells(11, 2, 38), " MC68HC11A1       MC68HC711E9         ");
    EXPECT_EQ(cells(13, 2, 38), " MC68HC811E2                          ");
    EXPECT_EQ(attrs(11, 2, 38, kLegend), "FBBBBBBBBBBBFFFFFF..........hFFFFFFFFF")
        << "the ring one cell inside is a frame of spaces in the frame colour";
    EXPECT_EQ(attrs(12, 2, 38, kLegend), "F.........h................h.........F");
}

// In the 38-column interior, 14-character items leave room for two columns. So only six of the ten
// items show at once.
struct ScrollingBoxTest : PickboxTest {
    void SetUp() override {
        PickboxTest::SetUp();
        // Ten items of 14 characters: room for 2 columns of 3 rows.
        items = pc::Array<std::string>(0, 10);
        hotPos = pc::Array<int16_t>(0, 10);
        keyParams = pc::Array<int16_t>(0, 10);
        hotPos[0] = 10;
        for (int i = 1; i <= 10; ++i) items[i] = "ITEM-NUMBER-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        hotKeys = "\x1b";
    }
    // The three inner rows of one column, each followed by '/'.
    std::string column(int start) {
        std::string s;
        for (int r = 11; r <= 13; ++r) s += cells(r, start, 14) + "/";
        return s;
    }
    // Both columns as the box shows them when it next waits for a key.
    void columnsAtNextWait(std::string& left, std::string& right) {
        // The capture happens when the box next waits for a key, while it is still on screen.
        front.then([this, &left, &right](pc::Machine&) {
            left = column(3);
            right = column(20);
        });
    }
};

// Choice 6 is the last item shown. Down to 7 shifts the window by one column, so items 4-9 show.
TEST_F(ScrollingBoxTest, MovingOffTheWindowScrollsByOneColumn) {
    choice = 6;
    std::string col1, col2;
    keys("<Down>");
    columnsAtNextWait(col1, col2);
    run("<Enter>");
    EXPECT_EQ(col1, "ITEM-NUMBER-04/ITEM-NUMBER-05/ITEM-NUMBER-06/");
    EXPECT_EQ(col2, "ITEM-NUMBER-07/ITEM-NUMBER-08/ITEM-NUMBER-09/");
    EXPECT_EQ(choice, 7);

    // The next call keeps that window while its choice is inside it.
    choice = 5;
    // Choice 5 lies within the window 4-9, so that window is kept.
    run("<Enter>");
    EXPECT_EQ(column(3), "ITEM-NUMBER-04/ITEM-NUMBER-05/ITEM-NUMBER-06/");

    // Down from the last item wraps to 1 and scrolls back to the start;
    // the last window shows blanks after the last item.
    choice = 10;
    std::string last1, last2;
    columnsAtNextWait(last1, last2);
    run("<Down><Enter>");
    EXPECT_EQ(last1, "ITEM-NUMBER-07/ITEM-NUMBER-08/ITEM-NUMBER-09/");
    // The last window starts at item 7: items 7-9 in the first column, then item 10 and blanks in
    // the second.
    EXPECT_EQ(last2, "ITEM-NUMBER-10/              /              /");
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(column(3), "ITEM-NUMBER-01/ITEM-NUMBER-02/ITEM-NUMBER-03/");
}

// Both Downs are queued before PICKBOX starts. The box clears the buffer before waiting, so only
// Enter is read and the choice stays 1.
TEST_F(ScrollingBoxTest, KeysTypedAheadAreDiscardedBeforeEachWait) {
    m.pushKey(0, pc::scan::kDown);  // a Down already waiting when the box opens
    m.pushKey(0, pc::scan::kDown);
    run("<Enter>");
    EXPECT_EQ(choice, 1);
}

TEST_F(PickboxTest, BoxOnAnotherPageSavesAndRestoresThatPage) {
    pattern();
    const std::vector<uint8_t> before = video();
    // Page 1 starts at offset 4096 in the segment.
    page = 1;
    saveSeg = int16_t(m.dataSegment());
    std::string drawn;
    front.then([&](pc::Machine&) { drawn = cells(10, 1, 40, 1); });
    run("<Enter>");
    EXPECT_EQ(drawn, "+--------------------------------------+");
    // The restore brings back page 1, and the other pages stay unchanged.
    EXPECT_EQ(video(), before);
}

// The cases are: no items, no row between the top and bottom frame, too narrow for the 11-wide
// field, corners swapped, bottom row 26 off the screen, and page 4 beyond the four pages. Each
// returns before writing anything.
TEST_F(PickboxTest, ShapesItCannotShowReturnAtOnceLeavingEverythingAsItWas) {
    struct Case {
        const char* what;
        int16_t n, top, left, bottom, right, page;
    } cases[] = {
        {"no items", 0, 10, 1, 14, 40, 0},        {"no inner row", 5, 10, 1, 11, 40, 0},
        {"no room for a field", 5, 10, 1, 14, 14, 0}, {"corners swapped", 5, 14, 40, 10, 1, 0},
        {"off the screen", 5, 22, 1, 26, 40, 0},  {"page 4", 5, 10, 1, 14, 40, 4},
    };
    for (auto c : cases) {
        SetUp();
        pattern();
        const std::vector<uint8_t> before = video();
        hotPos[0] = c.n;
        hotKeys = "1ae9d\x1b";
        top = c.top, left = c.left, bottom = c.bottom, right = c.right, page = c.page;
        saveSeg = int16_t(m.dataSegment());
        choice = 3;
        run("");
        EXPECT_EQ(choice, 3) << c.what;
        EXPECT_EQ(hotKeys, "1ae9d\x1b") << c.what;
        EXPECT_EQ(keyCode, 0) << c.what;
        EXPECT_EQ(extCode, 0) << c.what;
        EXPECT_TRUE(video() == before) << c.what;
    }
}

}  // namespace
