// The grid: column names, stepping and row moves with their wraps, headings
// and row labels, cells cut to their columns, and grids with nothing to edit.
#include "entry/ssinput.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/screen_readback.h"
#include "tests/support/menu_test_support.h"
#include "toolkit/keyboard.h"

namespace {

using menutest::cells;

constexpr int16_t kHead = 0x1E, kCell = 0x70;

// A grid of rows x columns; column c starts at page column colPos[c] with a
// mask of width '?'. Cells hold "r,c" unless a test sets them.
struct Grid {
    int16_t rowCount, colCount;
    pc::Array2<std::string> cellText;
    pc::Array<int16_t> colPos, keyParams;
    pc::Array<std::string> masks, headers;
    int16_t pageTop = 1, curRow = 1, curCol = 1, cursorPos = 1, pageLeft = 1;
    int16_t winTop = 2, winLeft = 5, winBottom = 11, winRight = 80;  // 10 rows
    int16_t headerMode = -1, redraw = -1;
    std::string exitKey = "unset";
    Grid(int rows, int cols, int width = 4)
        : rowCount(int16_t(rows)), colCount(int16_t(cols)), cellText(1, rows, 1, cols), colPos(1, cols),
          keyParams(1, cols), masks(1, cols), headers(1, 30) {
        for (int c = 1; c <= cols; ++c) {
            colPos[c] = int16_t(1 + (c - 1) * (width + 1));
            masks[c] = std::string(size_t(width), '?');
        }
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) cellText(r, c) = std::to_string(r) + "," + std::to_string(c);
    }
    void run() {
        entry::SSINPUT(rowCount, colCount, cellText, colPos, masks, pageTop, curRow, curCol, cursorPos, exitKey,
                       pageLeft, winTop, winLeft, winBottom, winRight, headers, headerMode, kHead, kCell, redraw,
                       keyParams);
    }
};

struct SsinputTest : menutest::MachineTest {
    void run(Grid& g, const std::string& k) {
        keys(k);
        g.run();
        EXPECT_TRUE(front.scriptDone()) << "keys left over";
    }
};

TEST(ColumnName, FollowsTheLettersPastTwoPlaces) {
    const std::pair<int, const char*> cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {704, "AAB"},
        {0, ""},
    };
    for (const auto& [i, name] : cases) EXPECT_EQ(entry::columnName(i), name) << i;
}

struct MoveCase {
    const char* what;
    int16_t row, col;
    const char* keys;
    int16_t endRow, endCol, endCursor;
};

TEST_F(SsinputTest, EnterEscAndTheRowKeysWrapRoundTheGrid) {
    // 12 rows, columns 1-4 with column 1 out of the grid (colPos 0); window of 10 rows.
    const MoveCase cases[] = {
        {"Enter goes along the row", 3, 2, "<Enter><F1>", 3, 3, 1},
        {"Enter at the row's end goes to the next row", 3, 4, "<Enter><F1>", 4, 2, 1},
        {"Enter on the last cell goes to row 1's first column taking part", 12, 4, "<Enter><F1>", 1, 2, 1},
        {"Esc on the first cell goes back to the last", 1, 2, "<Esc><F1>", 12, 4, 1},
        {"Esc at a row's start goes to the previous row's end", 5, 2, "<Esc><F1>", 4, 4, 1},
        {"a start on a column out of the grid steps on", 5, 1, "<F1>", 5, 2, 1},
        {"Up goes to the row above, column kept", 5, 3, "<Up><F1>", 4, 3, 1},
        {"Up from row 1 wraps to the last", 1, 3, "<Up><F1>", 12, 3, 1},
        {"Down from the last row wraps to row 1", 12, 3, "<Down><F1>", 1, 3, 1},
        {"PgUp from row 1 wraps to the last", 1, 3, "<PgUp><F1>", 12, 3, 1},
        {"PgUp stops at row 1", 7, 3, "<PgUp><F1>", 1, 3, 1},
        {"PgUp moves a window's height", 12, 3, "<PgUp><F1>", 2, 3, 1},
        {"PgDn from the last row wraps to row 1", 12, 3, "<PgDn><F1>", 1, 3, 1},
        {"PgDn stops at the last row", 5, 3, "<PgDn><F1>", 12, 3, 1},
        {"PgDn moves a window's height", 1, 3, "<PgDn><F1>", 11, 3, 1},
        {"a start past the grid is clamped into it", 40, 9, "<F1>", 12, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Grid g(12, 4);
        g.colPos[1] = 0;
        g.curRow = c.row;
        g.curCol = c.col;
        run(g, c.keys);
        EXPECT_EQ(g.curRow, c.endRow);
        EXPECT_EQ(g.curCol, c.endCol);
        EXPECT_EQ(g.cursorPos, c.endCursor);
    }
    // A one-row grid: Up and Down keep the cell and the cursor.
    SetUp();
    Grid one(1, 2);
    run(one, "x<Up>y<Down><F1>");
    EXPECT_EQ(one.curRow, 1);
    EXPECT_EQ(one.curCol, 1);
    EXPECT_EQ(one.cursorPos, 3);
    EXPECT_EQ(one.cellText(1, 1), "xy1");
}

TEST_F(SsinputTest, EditsAreStoredAndAFunctionKeyLeaves) {
    Grid g(3, 3);
    g.curRow = 2;
    g.curCol = 2;
    g.redraw = 0;  // only the editor writes
    run(g, "ab<Enter>c<F3>");
    EXPECT_EQ(g.cellText(2, 2), "ab2");
    EXPECT_EQ(g.cellText(2, 3), "c,3");
    EXPECT_EQ(g.curCol, 3);
    EXPECT_EQ(g.exitKey, tk::key::ext(pc::scan::kF3));
    EXPECT_EQ(cells(3, 10, 9), "ab2  c,3 ");
    EXPECT_EQ(menutest::attr(3, 10), kCell) << "the editor writes in cellAttr";
    EXPECT_EQ(cells(1, 5, 1), " ") << "no headings without redraw";
    EXPECT_EQ(m.console().color(), kCell);
}

TEST_F(SsinputTest, GeneratedHeadingsNameColumnsAndNumberRows) {
    Grid g(12, 3);
    run(g, "<F1>");
    EXPECT_EQ(cells(1, 5, 12), "A    B    C ");
    EXPECT_EQ(menutest::attr(1, 5), kHead);
    EXPECT_EQ(cells(2, 1, 4), "  1 ");
    EXPECT_EQ(cells(11, 1, 4), " 10 ");
    EXPECT_EQ(cells(2, 5, 14), "1,1  1,2  1,3 ");
    EXPECT_EQ(menutest::attr(2, 5), kCell);
    // winLeft 3: headings yes, row numbers no.
    SetUp();
    Grid narrow(12, 3);
    narrow.winLeft = 3;
    run(narrow, "<F1>");
    EXPECT_EQ(cells(1, 3, 6), "A    B");
    EXPECT_EQ(cells(2, 1, 2), "  ");
    EXPECT_EQ(cells(2, 3, 3), "1,1");
}

TEST_F(SsinputTest, RowNumbersOverThreeDigitsKeepTheirFirstThree) {
    Grid g(1300, 2);
    g.curRow = 1234;
    g.pageTop = 1234;
    run(g, "<F1>");
    EXPECT_EQ(cells(2, 1, 3), "123");
    EXPECT_EQ(cells(3, 1, 3), "123");  // 1235
    EXPECT_EQ(g.pageTop, 1234);
}

TEST_F(SsinputTest, DrawingKeepsEveryTextToItsRoom) {
    // Generated headings with the window on row 1: no row 0, the cells stay.
    Grid top(3, 2);
    top.winTop = 1;
    top.winBottom = 5;
    const auto aboveRow1 = [&] {  // where a row 0 would land: the 160 bytes below the segment's end
        std::string s;
        for (uint16_t off = 0xFF60; off != 0; ++off) s += char(m.peek(m.videoSegment(), off));
        return s;
    };
    const std::string before = aboveRow1();
    run(top, "<F1>");
    EXPECT_EQ(aboveRow1(), before);
    EXPECT_EQ(cells(1, 5, 3), "1,1");
    EXPECT_EQ(cells(4, 1, 4), "    ") << "rows past rowCount have blank labels";
    EXPECT_EQ(cells(4, 5, 4), "    ") << "and blank lines";
    // A cell longer than its column is cut to the column's width.
    SetUp();
    Grid cut(2, 2);
    cut.cellText(1, 1) = "ABCDEFGH";
    cut.colPos[2] = 5;  // right after column 1's four cells
    cut.curCol = 2;
    run(cut, "<F1>");
    EXPECT_EQ(cells(2, 5, 8), "ABCD1,2 ");
    // Custom labels are cut to the space left of the window.
    SetUp();
    Grid custom(3, 2);
    custom.headerMode = 5;
    custom.headers[1] = "TOTALS BY MONTH";
    custom.headers[2] = "LONGLABEL";
    custom.headers[3] = "R2";
    run(custom, "<F1>");
    EXPECT_EQ(cells(1, 5, 15), "TOTALS BY MONTH");
    EXPECT_EQ(cells(2, 1, 8), "LONG1,1 ");
    EXPECT_EQ(cells(3, 1, 5), "R2  2");
}

TEST_F(SsinputTest, CustomHeadingsFollowTheViewAndTheirCount) {
    Grid g(3, 20, 9);  // 20 columns of 10: page columns 1-199
    g.winTop = 3;
    g.winBottom = 12;
    g.headerMode = 2;
    g.headers[1] = std::string(99, '.') + "Q";
    g.headers[2] = "";
    g.headers[3] = "row 1 label";  // index 3 > headerMode 2
    g.curCol = 15;                 // colPos 141, width 9
    run(g, "<F1>");
    EXPECT_EQ(g.pageLeft, 141 + 9 + 2 - 76);
    EXPECT_EQ(cells(1, 5 + (100 - g.pageLeft), 1), "Q");
    EXPECT_EQ(cells(3, 1, 4), "    ");
}

TEST_F(SsinputTest, TheCellsArrayAndTheWindowAreNeverLeft) {
    // rowCount past the cells' rows: the grid ends at the array's last row.
    Grid g(5, 3);
    g.rowCount = 40;
    run(g, "<Up><F1>");
    EXPECT_EQ(g.curRow, 5);
    // A column past the cells' columns takes no part.
    SetUp();
    Grid h(2, 3);
    h.colCount = 4;
    h.colPos = pc::Array<int16_t>(1, {1, 6, 11, 16});
    h.masks = pc::Array<std::string>(1, {"????", "????", "????", "????"});
    h.keyParams = pc::Array<int16_t>(1, 4);
    h.curCol = 3;
    run(h, "<Enter><F1>");
    EXPECT_EQ(h.curRow, 2);
    EXPECT_EQ(h.curCol, 1);
    // A window past the screen is the whole screen; pageTop below 1 is curRow.
    SetUp();
    Grid w(30, 2);
    w.winBottom = 30;
    w.pageTop = -2;
    w.curRow = 7;
    run(w, "<F1>");
    EXPECT_EQ(w.winTop, 1);
    EXPECT_EQ(w.winLeft, 1);
    EXPECT_EQ(w.winBottom, 25);
    EXPECT_EQ(w.winRight, 80);
    EXPECT_EQ(w.pageTop, 7);
    EXPECT_EQ(cells(1, 1, 3), "7,1");
}

TEST_F(SsinputTest, AGridWithNothingToEditReturnsUntouched) {
    struct Case {
        const char* what;
        int16_t rows, cols;
        bool noColumn;
    };
    const Case cases[] = {
        {"no rows", 0, 3, false}, {"no columns", 3, 0, false}, {"negative rows", -1, 3, false},
        {"no column takes part", 3, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Grid g(3, 3);
        g.rowCount = c.rows;
        g.colCount = c.cols;
        if (c.noColumn) g.colPos[1] = 0, g.masks[2] = "  ", g.masks[3] = "";
        g.curRow = 0;
        g.winTop = 0;
        keys("<F1>");
        g.run();
        EXPECT_EQ(front.pendingSteps(), 1u) << "a key was read";
        EXPECT_EQ(g.exitKey, "");
        EXPECT_EQ(g.curRow, 0);
        EXPECT_EQ(g.winTop, 0);
        EXPECT_EQ(pc::screenText(m), "");
    }
}

}  // namespace
