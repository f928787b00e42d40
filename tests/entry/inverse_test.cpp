// Screen block marking on a headless machine. The screen is filled with a
// pattern of distinct characters and attributes first, so that a mark, the
// cursor cell or the box left behind anywhere shows up.
#include "entry/inverse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bda.h"
#include "pc/screen_readback.h"
#include "tests/support/menu_test_support.h"

namespace {

using menutest::cells;

// Attributes and the cursor character handed to INVERSE; SetUp's pattern never uses them, so any
// cell that carries one of them was written by the routine.
constexpr int16_t kBoxAttr = 0x1E, kBoxFrame = 0x1F, kMark = 0x70, kCursorAttr = 0x4F, kCursorChar = 219;

struct InverseTest : menutest::MachineTest {
    // The area arguments go in by reference and come back as the marked rectangle, top left corner
    // first; saveSeg names the segment whose start receives the saved area rows.
    int16_t top = 0, left = 0, bottom = 0, right = 0, saveSeg = 0, style = 2;

    // The table-driven cases call SetUp per case, so it resets the area and refills all four
    // 4096-byte video pages with the pattern each time.
    void SetUp() override {
        MachineTest::SetUp();
        top = left = bottom = right = 0;
        // The machine's data segment serves as the save buffer, which the screen-restoring case
        // reads back afterwards.
        saveSeg = int16_t(m.dataSegment());
        // Attributes 01h-0Dh only: never one of the routine's own.
        for (int i = 0; i < 4 * 2048; ++i)
            m.pokew(0xB800, uint16_t(i * 2), uint16_t((1 + i % 13) << 8 | ('A' + i % 26)));
    }
    void run(const std::string& k) {
        keys(k);
        entry::INVERSE(int16_t(0xB800), top, left, bottom, right, kBoxAttr, kBoxFrame, kMark, kCursorChar,
                       kCursorAttr, style, saveSeg, 0);
        EXPECT_TRUE(front.scriptDone()) << "keys left over: returned early";
    }
    std::vector<uint8_t> memory(uint16_t seg, int from, int to) {
        std::vector<uint8_t> v;
        for (int i = from; i < to; ++i) v.push_back(m.peek(seg, uint16_t(i)));
        return v;
    }
    // Recomputes the attribute SetUp wrote on page 0 from the cell index: (1, 1) has index 0 and
    // attribute 1, (1, 14) has index 13 and wraps back to attribute 1.
    static uint8_t patternAttr(int r, int c) { return uint8_t(1 + ((r - 1) * 80 + c - 1) % 13); }
    // Where the instruction box stands: its top left corner, or (0, 0).
    std::pair<int, int> boxAt() {
        // Scans in row-major order, so the first '+' found in the frame attribute is the box's top
        // left corner.
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                if (cells(r, c, 1) == "+" && pc::attrAt(m, r, c) == kBoxFrame) return {r, c};
        return {0, 0};
    }
    // Reads the six-character row and column readout two rows below and 27 columns right of the
    // box corner, in the form "01:001"; empty when no box is found.
    std::string position() {
        auto [r, c] = boxAt();
        return r ? cells(r + 2, c + 27, 6) : "";
    }
};

// repeat(k, 3) gives k three times over; an n of 0 or less gives an empty string.
std::string repeat(const std::string& k, int n) {
    std::string s;
    while (n-- > 0) s += k;
    return s;
}

// Up and Left from the starting top left corner wrap to the bottom right of the area INVERSE
// settles on, so both Enters mark that one cell. Any zero, off-screen or reversed bound yields the
// whole 25 by 80 screen, while {5, 10, 15, 30} is kept and wraps to (15, 30).
TEST_F(InverseTest, AreaOfZeroOrOffTheScreenIsTheWholeScreen) {
    struct Case {
        int16_t top, left, bottom, right;
        int16_t outBottom, outRight;  // where Up and Left from the top left corner wrap to
    } cases[] = {
        {0, 0, 0, 0, 25, 80},    {0, 5, 10, 20, 25, 80},  {5, 10, 15, 30, 15, 30}, {-1, 10, 15, 30, 25, 80},
        {5, 0, 15, 30, 25, 80},  {5, 10, 26, 30, 25, 80}, {5, 10, 15, 81, 25, 80}, {15, 10, 5, 30, 25, 80},
        {5, 30, 15, 10, 25, 80}, {1, 1, 25, 80, 25, 80},
    };
    for (const auto& c : cases) {
        SetUp();
        top = c.top, left = c.left, bottom = c.bottom, right = c.right;
        run("<Up><Left><Enter><Enter>");
        EXPECT_EQ((std::vector<int>{top, left, bottom, right}),
                  (std::vector<int>{c.outBottom, c.outRight, c.outBottom, c.outRight}))
            << c.top << " " << c.left << " " << c.bottom << " " << c.right;
    }
}

// The box is 4 rows by 35 columns, here over columns 46 to 80; it starts at row 22, opposite the
// cursor at (1, 1), and jumps to row 1 once the cursor reaches row 22, but a cursor at column 40
// lies outside its columns and leaves it there.
TEST_F(InverseTest, BoxSitsOppositeTheCursorAndMovesAwayWhenTheCursorComesNear) {
    struct Seen {
        std::pair<int, int> box;
        std::string line1, line2, pos;
        uint8_t cursorCellAttr;
        bool cursorShown;
        int curRow, curCol;
    };
    std::vector<Seen> seen;
    // Each look records the screen at the point where front.then placed it among the scripted
    // keys, so seen ends with five snapshots in order.
    auto look = [&](pc::Machine&) {
        Seen s;
        s.box = boxAt();
        s.line1 = cells(s.box.first + 1, s.box.second + 2, 31);
        s.line2 = cells(s.box.first + 2, s.box.second + 2, 24);
        s.pos = position();
        auto [r, c] = pc::cursor(m);
        s.curRow = r, s.curCol = c;
        s.cursorCellAttr = pc::attrAt(m, r, c);
        // The cursor counts as shown when the hidden bit of the BIOS data area's cursor start byte
        // is clear.
        s.cursorShown = !(pc::bda::peek(m, pc::bda::kCursorStart) & pc::bda::kCursorHidden);
        seen.push_back(s);
    };
    front.then(look);
    keys(repeat("<Down>", 20));
    front.then(look);
    keys("<Down>");
    front.then(look);
    keys(repeat("<Right>", 39));
    front.then(look);
    keys("<Enter>");
    front.then(look);
    run("<Enter>");
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].box, (std::pair<int, int>{22, 46}));
    EXPECT_EQ(seen[0].line1, "Move cursor to a corner of your");
    EXPECT_EQ(seen[0].line2, "window and press <Enter>");
    EXPECT_EQ(seen[0].pos, "01:001");
    EXPECT_EQ(seen[0].cursorCellAttr, kCursorAttr);
    EXPECT_TRUE(seen[0].cursorShown);
    EXPECT_EQ(seen[1].box, (std::pair<int, int>{22, 46})) << "row 21: not yet";
    EXPECT_EQ(seen[1].pos, "21:001");
    EXPECT_EQ(seen[2].box, (std::pair<int, int>{1, 46})) << "row 22: to the top";
    EXPECT_EQ(seen[2].pos, "22:001");
    EXPECT_EQ((std::pair<int, int>{seen[2].curRow, seen[2].curCol}), (std::pair<int, int>{22, 1}));
    EXPECT_EQ(seen[3].box, (std::pair<int, int>{1, 46})) << "column 40 is not under the box";
    EXPECT_EQ(seen[3].pos, "22:040");
    EXPECT_EQ(seen[4].line1, "Move cursor to other corner of ");
    EXPECT_EQ(seen[4].cursorCellAttr, kMark) << "the anchor is marked";
    EXPECT_EQ((std::vector<int>{top, left, bottom, right}), (std::vector<int>{22, 40, 22, 40}));
    EXPECT_TRUE(pc::bda::peek(m, pc::bda::kCursorStart) & pc::bda::kCursorHidden) << "left hidden";
}

TEST_F(InverseTest, HalvesOfTheScreenAreExactFractions) {
    // The box is placed again when the cursor enters its columns (46-80):
    // row 12 is in the top half of 25 rows (12 < 12.5), row 13 is not;
    // column 46 is in the right half, as column 40 (40 = 80 / 2) would be.
    struct Case {
        int downs;
        std::pair<int, int> box;
    } cases[] = {{11, {22, 1}}, {12, {1, 1}}};
    // Eleven Downs put the cursor on row 12, so the box stays at row 22; twelve reach row 13 and
    // send it to row 1; 45 Rights put the cursor on column 46, inside the box's columns, which
    // moves the box to column 1.
    for (const auto& c : cases) {
        SetUp();
        std::pair<int, int> box;
        keys(repeat("<Down>", c.downs) + repeat("<Right>", 45));
        front.then([&](pc::Machine&) { box = boxAt(); });
        run("<Enter><Enter>");
        EXPECT_EQ(box, c.box) << "row " << c.downs + 1;
    }
}

// With area 5, 10, 15, 30, a Left or Up before the first Enter wraps to the far edge (column 30,
// row 15), while the same key after it stops at the edge; F1, Ins, x, Esc and Tab move nothing.
TEST_F(InverseTest, EdgesWrapInThePhaseOfTheFirstCornerAndStopInTheSecond) {
    struct Case {
        const char* keys;
        int16_t top, left, bottom, right;
    } cases[] = {
        {"<Left><Enter><Enter>", 5, 30, 5, 30},
        {"<Enter><Left><Enter>", 5, 10, 5, 10},
        {"<Up><Enter><Enter>", 15, 10, 15, 10},
        {"<Enter><Up><Enter>", 5, 10, 5, 10},
        {"<End><Right><Enter><Enter>", 5, 12, 5, 12},
        {"<Left><Enter><Right><End><Enter>", 5, 30, 5, 30},
        {"<PgDn><Enter><End><Right><Right><Enter>", 6, 10, 6, 13},
        {"<Up><Enter><Down><PgDn><Enter>", 15, 10, 15, 10},
        {"<Home><Enter><Home><Home><Enter>", 5, 28, 5, 30},
        {"<F1><Ins>x<Esc><Enter><Tab><Esc><Enter>", 5, 10, 5, 10},
    };
    for (const auto& c : cases) {
        SetUp();
        top = 5, left = 10, bottom = 15, right = 30;
        run(c.keys);
        EXPECT_EQ((std::vector<int>{top, left, bottom, right}), (std::vector<int>{c.top, c.left, c.bottom, c.right}))
            << c.keys;
    }
}

// The cursor cell (1, 1) must show the cursor character in the cursor attribute before, between
// and after the ignored x and Esc.
TEST_F(InverseTest, IgnoredKeysLeaveTheCursorCharacterShown) {
    std::vector<std::pair<int, int>> shown;  // (character, attribute) of the cursor cell
    auto look = [&](pc::Machine&) { shown.push_back({pc::charAt(m, 1, 1), pc::attrAt(m, 1, 1)}); };
    front.then(look);
    keys("x");
    front.then(look);
    keys("<Esc>");
    front.then(look);
    run("<Enter><Enter>");
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>(3, {kCursorChar, kCursorAttr})));
    // 'A' is the pattern character SetUp wrote at index 0.
    EXPECT_EQ(pc::charAt(m, 1, 1), 'A') << "and the cell is itself again afterwards";
}

// The first corner is (10, 10); five Ups and seven Lefts put the second at (5, 3), and the result
// comes back ordered as top 5, left 3, bottom 10, right 10.
TEST_F(InverseTest, RectangleComesBackTopLeftFirst) {
    run(repeat("<Down>", 9) + repeat("<Right>", 9) + "<Enter>" + repeat("<Up>", 5) + repeat("<Left>", 7) + "<Enter>");
    EXPECT_EQ((std::vector<int>{top, left, bottom, right}), (std::vector<int>{5, 3, 10, 10}));
}

// The path from (10, 10) runs through (10, 12), (12, 12), (12, 8), (8, 8), (8, 10) and (10, 10)
// and ends at (10, 11), so the final rectangle is one row by two columns; one check after the
// first Enter plus one per key of the 17 gives 18.
TEST_F(InverseTest, MarkCoversExactlyTheRectangleAsItGrowsAndShrinks) {
    // From the anchor (10, 10): grow right and down, cross the anchor's
    // column and row, come back. After each key every cell outside the box
    // is marked if and only if it lies in the rectangle.
    const std::string path[] = {"Right", "Right", "Down", "Down", "Left", "Left", "Left", "Left",
                                "Up",    "Up",    "Up",   "Up",   "Right", "Right", "Down", "Down", "Right"};
    struct Bad {
        int step, r, c;
        uint8_t attr;
    };
    std::vector<Bad> bad;
    int curR = 10, curC = 10, step = 0, checks = 0;
    auto check = [&](pc::Machine&) {
        ++checks;
        auto [br, bc] = boxAt();
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                // Cells under the 4-row, 35-column instruction box hold the box's text, so they
                // are left out of the comparison.
                if (r >= br && r < br + 4 && c >= bc && c < bc + 35) continue;
                const bool in = r >= std::min(10, curR) && r <= std::max(10, curR) && c >= std::min(10, curC) &&
                                c <= std::max(10, curC);
                const uint8_t a = pc::attrAt(m, r, c);
                if (a != (in ? kMark : patternAttr(r, c))) bad.push_back({step, r, c, a});
            }
    };
    keys(repeat("<Down>", 9) + repeat("<Right>", 9) + "<Enter>");
    front.then(check);
    for (const auto& k : path) {
        keys("<" + k + ">");
        // Each callback first moves the modelled cursor by the key just read, then compares the
        // whole screen with the rectangle between that cursor and the anchor.
        front.then([&, k](pc::Machine& mm) {
            ++step;
            if (k == "Right") ++curC;
            if (k == "Left") --curC;
            if (k == "Down") ++curR;
            if (k == "Up") --curR;
            check(mm);
        });
    }
    run("<Enter>");
    EXPECT_EQ(checks, 18);
    for (auto& b : bad)
        ADD_FAILURE() << "after key " << b.step << ": cell " << b.r << "," << b.c << " attr " << int(b.attr);
    EXPECT_EQ((std::vector<int>{top, left, bottom, right}), (std::vector<int>{10, 10, 10, 11}));
}

// After INVERSE returns, video memory must match the pattern byte for byte, and the save buffer
// must begin with the area's rows, 160 bytes each.
TEST_F(InverseTest, ScreenIsUnchangedAfterwardsAndTheBufferHoldsTheAreaRows) {
    struct Case {
        const char* what;
        int16_t top, left, bottom, right;
        std::string keys;
    } cases[] = {
        {"whole screen, small mark", 0, 0, 0, 0, "<Down><Right><Enter><Down><Right><Enter>"},
        {"mark running under the box", 0, 0, 0, 0,
         repeat("<Down>", 9) + repeat("<Right>", 9) + "<Enter>" + repeat("<Down>", 13) + repeat("<Right>", 45) +
             "<Enter>"},
        {"area within the screen", 4, 20, 12, 60, "<Up><Enter><Left><Left><Up><Enter>"},
    };
    for (const auto& c : cases) {
        SetUp();
        top = c.top, left = c.left, bottom = c.bottom, right = c.right;
        // A zero bound stands for the whole screen, rows 1 to 25; the third case saves rows 4 to
        // 12, nine rows or 1440 bytes matching video from offset 480.
        const int firstRow = c.top ? c.top : 1, lastRow = c.bottom ? c.bottom : 25;
        const std::vector<uint8_t> before = memory(0xB800, 0, 4 * 4096);
        run(c.keys);
        EXPECT_EQ(memory(0xB800, 0, 4 * 4096), before) << c.what;
        EXPECT_EQ(memory(m.dataSegment(), 0, (lastRow - firstRow + 1) * 160),
                  std::vector<uint8_t>(before.begin() + (firstRow - 1) * 160, before.begin() + lastRow * 160))
            << c.what;
    }
}

TEST_F(InverseTest, SegmentZeroUsesABufferOfItsOwn) {
    // Three rows and the box need 760 bytes: at 0:0 they would land on the
    // interrupt vectors (and stop short of the BIOS data area, so that the
    // machine would still run to show it).
    saveSeg = 0;
    top = 1, left = 1, bottom = 3, right = 80;
    const std::vector<uint8_t> vectors = memory(0, 0, 0x400);
    const std::vector<uint8_t> before = memory(0xB800, 0, 4 * 4096);
    // Down Right puts the anchor at (2, 2) and Up moves the cursor to (1, 2), so the rectangle
    // comes back as 1, 2, 2, 2.
    run("<Down><Right><Enter><Up><Enter>");
    EXPECT_EQ(memory(0, 0, 0x400), vectors) << "interrupt vectors";
    EXPECT_EQ(memory(0xB800, 0, 4 * 4096), before);
    EXPECT_EQ((std::vector<int>{top, left, bottom, right}), (std::vector<int>{1, 2, 2, 2}));
}

}  // namespace
