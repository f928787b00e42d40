// The scrolling form: the window settled against the screen, the view moved
// to bring fields in, Up, Down, PgUp and PgDn round the page, and drawing.
#include "entry/vinput.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/screen_readback.h"
#include "tests/support/menu_test_support.h"
#include "toolkit/keyboard.h"

namespace {

using menutest::cells;

// One form field as the tests describe it: its page row and column, and a mask whose length is the
// width the field is drawn in (a value longer than the mask is cut to it, as the last check of
// TheViewAndTheArraysAreNeverLeft shows).
struct Field {
    int16_t row, col;
    std::string mask;
};

// kText is passed as the attribute of background lines and kField as that of fields; checks on
// screen attributes compare against these two values.
constexpr int16_t kText = 0x17, kField = 0x70;

// A page of fields and background lines ("L1", "L2", ...) with its window
// and view; run() hands them all to VINPUT and keeps what comes back.
struct Page {
    // Every array is built with a lower bound of 1 and filled from index 1, so index i holds field
    // i (or line i) as VINPUT numbers them.
    pc::Array<std::string> values, masks, lines;
    pc::Array<int16_t> rows, cols, keyParams;
    int16_t count, lineCount;
    // current, cursorPos, pageTop and pageLeft go in and come back changed, and the checks read
    // them after run(); all start at 1, the first field and the page's first row and column.
    int16_t current = 1, cursorPos = 1, pageTop = 1, pageLeft = 1;
    // A window of all zeros is settled to the whole 25 by 80 screen, so pages that never call
    // window() edit full screen.
    int16_t winTop = 0, winLeft = 0, winBottom = 0, winRight = 0;
    // Left at -1 the window is drawn before the first edit; 0 draws nothing but the edited field
    // until the view scrolls.
    int16_t redraw = -1;
    // Starts as "unset" so a check can tell that VINPUT wrote it; a form with nothing to edit sets
    // it to "".
    std::string exitKey = "unset";
    Page(const std::vector<Field>& fields, int nLines)
        : values(1, int(fields.size())), masks(1, int(fields.size())), lines(1, nLines),
          rows(1, int(fields.size())), cols(1, int(fields.size())), keyParams(1, int(fields.size())),
          count(int16_t(fields.size())), lineCount(int16_t(nLines)) {
        for (int i = 1; i <= int(fields.size()); ++i) {
            rows[i] = fields[size_t(i - 1)].row;
            cols[i] = fields[size_t(i - 1)].col;
            masks[i] = fields[size_t(i - 1)].mask;
        }
        // Line k reads "Lk", so the text at a window row tells which page row is shown there:
        // "L21" at the window's top row means pageTop is 21.
        for (int k = 1; k <= nLines; ++k) lines[k] = "L" + std::to_string(k);
    }
    void window(int16_t t, int16_t l, int16_t b, int16_t r) { winTop = t, winLeft = l, winBottom = b, winRight = r; }
    void run() {
        entry::VINPUT(count, values, rows, cols, masks, current, cursorPos, exitKey, pageTop, pageLeft, winTop,
                      winLeft, winBottom, winRight, lines, lineCount, kText, kField, redraw, keyParams);
    }
};

struct VinputTest : menutest::MachineTest {
    // Queues the key script and runs the form once; every script here ends in <F1>, after which
    // VINPUT returns, and a script not fully read fails the check below.
    void run(Page& p, const std::string& k) {
        keys(k);
        p.run();
        EXPECT_TRUE(front.scriptDone()) << "keys left over";
    }
};

// A window as given (t, l, b, r) and as VINPUT is expected to write it back (et, el, eb, er).
struct WindowCase {
    const char* what;
    int16_t t, l, b, r;
    int16_t et, el, eb, er;
};

TEST_F(VinputTest, TheWindowIsSettledAgainstTheScreenAndWrittenBack) {
    const WindowCase cases[] = {
        {"all zeros become the whole screen", 0, 0, 0, 0, 1, 1, 25, 80},
        {"one zero makes the whole screen", 3, 0, 20, 60, 1, 1, 25, 80},
        {"a window inside the screen stays", 3, 5, 20, 60, 3, 5, 20, 60},
        {"an edge below 1", -2, 5, 20, 60, 1, 1, 25, 80},
        {"a bottom past the screen", 3, 5, 26, 60, 1, 1, 25, 80},
        {"a right edge past the screen", 3, 5, 20, 81, 1, 1, 25, 80},
        {"top after bottom", 12, 5, 11, 60, 1, 1, 25, 80},
        {"left after right", 3, 61, 20, 60, 1, 1, 25, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp is called again per case so each case starts on a blank screen with fresh keys,
        // and the cell check cannot see the previous case's field.
        SetUp();
        Page p({{1, 1, "??"}}, 1);
        p.window(c.t, c.l, c.b, c.r);
        p.redraw = 0;  // only the editor writes: its field shows where it was placed
        p.values[1] = "ab";
        run(p, "<F1>");
        EXPECT_EQ(p.winTop, c.et);
        EXPECT_EQ(p.winLeft, c.el);
        EXPECT_EQ(p.winBottom, c.eb);
        EXPECT_EQ(p.winRight, c.er);
        // The only field is at page row 1, column 1, so with redraw 0 its value lands on the
        // window's top-left cell, proving where the settled window begins.
        EXPECT_EQ(cells(c.et, c.el, 2), "ab") << "the field at the window's first cell";
    }
}

TEST_F(VinputTest, SteppingDownThePageScrollsTheFieldToTheWindowsLastRow) {
    // Field 2 sits at page row 40, below a 20-row view that starts at page row 1.
    Page p({{5, 10, "????"}, {40, 10, "????"}}, 60);
    p.values[2] = "deep";
    p.window(3, 1, 22, 80);  // 20 rows
    run(p, "<Enter><F1>");
    EXPECT_EQ(p.current, 2);
    // To bring row 40 in at the window's last row: pageTop = 40 - 20 + 1 = 21, which puts page row
    // 21 on screen row 3 and row 40 on screen row 22.
    EXPECT_EQ(p.pageTop, 21);
    EXPECT_EQ(cells(3, 1, 3), "L21");
    EXPECT_EQ(cells(22, 10, 4), "deep");
    EXPECT_EQ(menutest::attr(22, 10), kField);
    EXPECT_EQ(menutest::attr(22, 1), kText);
    // Back up: row 5 above the view becomes its first row.
    run(p, "<Esc><F1>");
    EXPECT_EQ(p.current, 1);
    EXPECT_EQ(p.pageTop, 5);
    // Line text "L5" is two cells long, so the third cell checked is blank.
    EXPECT_EQ(cells(3, 1, 3), "L5 ");
}

TEST_F(VinputTest, AFieldRightOfTheViewEndsTwoColumnsLeftOfTheEdge) {
    // No window is set, so the view is the whole 80-column screen; field 2 spans page columns 100
    // to 109.
    Page p({{2, 5, "?????"}, {3, 100, "??????????"}}, 3);
    p.values[2] = "0123456789";
    run(p, "<Enter><F1>");
    // The field's last column is brought to screen column 78, two left of the edge: pageLeft = 109
    // - 78 + 1 = 32, so column 100 shows at 100 - 32 + 1 = 69.
    EXPECT_EQ(p.pageLeft, 32);
    // Columns 68 and 79 are background, the ten digits fill 69 to 78.
    EXPECT_EQ(cells(3, 68, 12), " 0123456789 ");
    EXPECT_EQ(menutest::attr(3, 69), kField);
    EXPECT_EQ(menutest::attr(3, 78), kField);
    EXPECT_EQ(menutest::attr(3, 79), kText);
    // Enter from the last field wraps to field 1, at column 5, which lies left of the view (32
    // onward), so the view returns to column 1.
    run(p, "<Enter><F1>");
    EXPECT_EQ(p.current, 1);
    EXPECT_EQ(p.pageLeft, 1);
    EXPECT_EQ(cells(2, 1, 2), "L2");
}

// A window's columns, the view's starting left column, a field's column and width, and the
// pageLeft expected after the field is brought in.
struct ViewCase {
    const char* what;
    int16_t winLeft, winRight, pageLeft, col, width;
    int16_t endLeft;
};

TEST_F(VinputTest, AFieldWiderThanTheWindowStartsAtItsLeftEdge) {
    // Window columns 1 to 20 leave 18 usable; "fits" ends 30 + 5 - 1 = 34 at column 18, so
    // pageLeft = 34 - 18 + 1 = 17; width 18 gives 30, the field's own column; width 25 cannot fit
    // and also starts at 30; fields left of the view start at their own column.
    const ViewCase cases[] = {
        {"fits: as written", 1, 20, 1, 30, 5, 17},
        {"fits exactly with two to spare", 1, 20, 1, 30, 18, 30},
        {"wider, right of the view", 1, 20, 1, 30, 25, 30},
        {"wider, left of the view", 41, 60, 50, 10, 30, 10},
        {"wider, at page column 1", 41, 60, 50, 1, 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Page p({{1, c.col, std::string(size_t(c.width), '?')}}, 1);
        p.window(1, c.winLeft, 10, c.winRight);
        p.pageLeft = c.pageLeft;
        p.redraw = 0;  // only the editor writes: its field shows where it was placed
        p.values[1] = "X";
        run(p, "<F1>");
        EXPECT_EQ(p.pageLeft, c.endLeft);
        // The editor's screen column is col - pageLeft + winLeft, e.g. 10 - 10 + 41 = 41 for the
        // field left of the view.
        EXPECT_EQ(pc::charAt(m, 1, c.col - c.endLeft + c.winLeft), 'X') << "the editor's origin";
    }
}

// A form, a window of rows 1 to winBottom over full width, the field to start in, the keys, and
// the field and cursor position expected after them.
struct MoveCase {
    const char* what;
    std::vector<Field> fields;
    int16_t winBottom;  // window rows 1 to winBottom
    int16_t start;
    const char* keys;
    int16_t endField, endCursor;
};

TEST_F(VinputTest, UpDownPgUpAndPgDnGoRoundThePage) {
    // Five fields in three page rows: 2 (columns 10, 40, 20), 9 (column 10) and 30 (column 40).
    const std::vector<Field> grid = {{2, 10, "??"}, {2, 40, "??"}, {2, 20, "??"}, {9, 10, "??"}, {30, 40, "??"}};
    // Where the cursor ends at 2, the typed 'a' stayed in the starting field; a move to another
    // field puts the cursor back at 1. PgDn from row 2 with a 5-row window lands at 2 + 5 = 7 and
    // searches down to row 9; PgUp from row 30 with 20 rows lands at 10 and searches up to row 9.
    const MoveCase cases[] = {
        {"Up in a one-row form stays", {{5, 10, "??"}, {5, 30, "??"}}, 25, 1, "a<Up><F1>", 1, 2},
        {"Down in a one-row form stays", {{5, 10, "??"}, {5, 30, "??"}}, 25, 2, "a<Down><F1>", 2, 2},
        {"Up from the top row wraps to the bottom", grid, 25, 1, "<Up><F1>", 5, 1},
        {"Down from the bottom row wraps to the top", grid, 25, 5, "<Down><F1>", 2, 1},
        {"Down takes the nearest column in the next row", grid, 25, 2, "<Down><F1>", 4, 1},
        {"PgDn in the last row goes to the rightmost of the first", grid, 25, 5, "<PgDn><F1>", 2, 1},
        {"PgUp in the first row goes to the leftmost of the last", grid, 25, 2, "<PgUp><F1>", 5, 1},
        {"PgDn moves a window's height, then searches down", grid, 5, 1, "<PgDn><F1>", 4, 1},
        {"PgUp moves a window's height, then searches up", grid, 20, 5, "<PgUp><F1>", 4, 1},
        {"PgDn stops at the last row", grid, 25, 4, "<PgDn><F1>", 5, 1},
        {"a field 500 columns away is never the nearest", {{1, 10, "??"}, {2, 510, "??"}}, 25, 1,
         "a<Down><F1>", 1, 2},
        {"a field 499 columns away is the nearest", {{1, 10, "??"}, {2, 509, "??"}}, 25, 1, "a<Down><F1>", 2,
         1},
        {"Enter wraps over fields out of the form", {{5, 10, "??"}, {0, 10, "??"}, {6, 10, ""}}, 25, 1,
         "<Enter><F1>", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Page p(c.fields, 40);
        p.window(1, 1, c.winBottom, 80);
        p.current = c.start;
        run(p, c.keys);
        EXPECT_EQ(p.current, c.endField);
        EXPECT_EQ(p.cursorPos, c.endCursor);
    }
}

// With rows 600 and 700 and a 20-row window, a field brought in from below sits at the view's
// first row (pageTop 600) and one from above at its last: 700 - 20 + 1 = 681.
TEST_F(VinputTest, TheExtentIsTheTrueSmallestRowOnDeepPages) {
    // Rows 600 and 700: a minimum started at 500 would never be the field's row.
    const MoveCase cases[] = {
        {"PgUp in the smallest row goes to the largest", {{600, 10, "??"}, {700, 10, "??"}}, 20, 1,
         "<PgUp><F1>", 2, 1},
        {"PgUp from below searches up to the smallest row", {{600, 10, "??"}, {700, 10, "??"}}, 20, 2,
         "<PgUp><F1>", 1, 1},
        {"Up from the smallest row wraps to the largest", {{600, 10, "??"}, {700, 10, "??"}}, 20, 1,
         "<Up><F1>", 2, 1},
        {"Down from the largest row wraps to the smallest", {{600, 10, "??"}, {700, 10, "??"}}, 20, 2,
         "<Down><F1>", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Only three background lines exist; the page rows around 600 to 700 have no line text.
        Page p(c.fields, 3);
        p.window(1, 1, c.winBottom, 80);
        p.current = c.start;
        run(p, c.keys);
        EXPECT_EQ(p.current, c.endField);
        EXPECT_EQ(p.pageTop, c.endField == 1 ? 600 : 700 - c.winBottom + 1);
    }
}

TEST_F(VinputTest, RedrawZeroDrawsNothingUntilAScroll) {
    Page p({{3, 10, "????"}, {50, 10, "????"}}, 60);
    p.window(1, 1, 20, 80);
    // With redraw 0 the first call paints only the edited field.
    p.redraw = 0;
    p.values[1] = "one";
    run(p, "<F1>");
    // Row 1 would hold "L1" had the background been drawn.
    EXPECT_EQ(cells(1, 1, 2), "  ") << "no background was drawn";
    // The four-cell field shows "one" and a blank fourth cell.
    EXPECT_EQ(cells(3, 10, 4), "one ") << "only the editor's own field";
    EXPECT_EQ(menutest::attr(3, 10), kField) << "the editor writes in fieldAttr";
    EXPECT_EQ(m.console().color(), kField) << "and the console colour stays so";
    EXPECT_EQ(p.pageTop, 1);
    run(p, "<Enter><F1>");
    EXPECT_EQ(p.pageTop, 31);
    EXPECT_EQ(cells(1, 1, 3), "L31");
    // With redraw the window is drawn before the first edit.
    SetUp();
    // q keeps redraw at its default of -1.
    Page q({{3, 10, "????"}}, 60);
    q.window(1, 1, 20, 80);
    run(q, "<F1>");
    EXPECT_EQ(cells(1, 1, 2), "L1");
    EXPECT_EQ(menutest::attr(1, 1), kText);
}

TEST_F(VinputTest, TheViewAndTheArraysAreNeverLeft) {
    // A view edge below 1 puts the view at row 1, column 1.
    Page p({{3, 10, "????"}}, 3);
    // pageTop below 1 resets both view edges, even though pageLeft 3 was within range.
    p.pageTop = -5;
    p.pageLeft = 3;
    run(p, "<F1>");
    EXPECT_EQ(p.pageTop, 1);
    EXPECT_EQ(p.pageLeft, 1);
    // lineCount past the lines array: the missing lines are blank.
    SetUp();
    Page q({{3, 10, "????"}}, 2);
    // lineCount claims 100 lines while the array holds two, and the 5-row window shows page rows 1
    // to 5.
    q.lineCount = 100;
    q.window(1, 1, 5, 80);
    run(q, "<F1>");
    EXPECT_EQ(cells(2, 1, 2), "L2");
    EXPECT_EQ(cells(3, 1, 9), "         ");
    // count past the arrays: those fields take no part.
    SetUp();
    Page r({{3, 10, "????"}, {4, 10, "????"}}, 2);
    // count claims six fields over arrays of two; Enter from field 2 wrapping to field 1 shows
    // fields 3 to 6 are skipped.
    r.count = 6;
    r.current = 2;
    run(r, "<Enter><F1>");
    EXPECT_EQ(r.current, 1);
    // A visible field is cut where it would pass the window's right edge.
    SetUp();
    // Window columns 1 to 20; field 2 at column 15 with ten cells would reach column 24, so only
    // columns 15 to 20 show "012345".
    Page t({{1, 1, "??"}, {2, 15, "??????????"}}, 2);
    t.values[2] = "0123456789";
    t.window(1, 1, 5, 20);
    run(t, "<F1>");
    EXPECT_EQ(cells(2, 15, 7), "012345 ");
    // Column 21 is outside the window and keeps the attribute of a cell nothing wrote.
    EXPECT_EQ(menutest::attr(2, 21), 0x07) << "nothing past the window";
    // Values longer than their masks are cut to the mask when drawn.
    SetUp();
    // Field 1 is drawn as a background field while field 2 is edited; its eight-character value is
    // cut to its four-cell mask, and columns 14 and 15 stay blank.
    Page s({{3, 10, "????"}, {3, 20, "??"}}, 2);
    s.values[1] = "abcdefgh";
    s.current = 2;
    run(s, "<F1>");
    EXPECT_EQ(cells(3, 10, 6), "abcd  ");
}

TEST_F(VinputTest, AFormWithNothingToEditReturnsUntouched) {
    // Forms with nothing to edit: no fields at all, a field at row 0, a mask of spaces, and a
    // field at a negative column.
    const std::vector<std::vector<Field>> forms = {{}, {{0, 5, "??"}}, {{3, 5, "   "}}, {{3, -1, "??"}}};
    for (const auto& fields : forms) {
        SetUp();
        Page p(fields.empty() ? std::vector<Field>{{3, 5, "??"}} : fields, 3);
        // An empty form still needs one array element; count 0 makes VINPUT see no fields.
        if (fields.empty()) p.count = 0;
        // current and pageTop are set to 0 so any write to them would show.
        p.current = 0;
        p.pageTop = 0;
        keys("<F1>");
        // run() is bypassed because the <F1> is expected to stay queued.
        p.run();
        // One step still pending means VINPUT returned without reading the key.
        EXPECT_EQ(front.pendingSteps(), 1u) << "a key was read";
        EXPECT_EQ(p.exitKey, "");
        EXPECT_EQ(p.current, 0);
        EXPECT_EQ(p.pageTop, 0);
        EXPECT_EQ(p.winTop, 0);
        EXPECT_EQ(p.winRight, 0);
        // Nothing is drawn and the window stays all zeros, unlike every form with a field.
        EXPECT_EQ(pc::screenText(m), "");
    }
}

}  // namespace
