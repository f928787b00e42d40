// Clearing to the end or start of the line or screen, and rectangles, read
// back from video memory of a headless machine.
#include "util/screen_clear.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/screen_readback.h"
#include "toolkit/video.h"

namespace {

// `kBack` is the attribute of the dotted background page, and `kAttr` the attribute handed to
// every routine under test.
constexpr uint8_t kBack = 0x07, kAttr = 0x1E;

struct Span {
    int row, col, count;
};

struct ScreenClearTest : ::testing::Test {
    pc::FakeClock clock;
    pc::Headless front;
    pc::Machine& m = pc::machine();
    void SetUp() override {
        m.reset(pc::Adapter::VgaColour, clock, front);
        tk::resetVideoState();
        // All 2000 cells are filled with '.' in `kBack`, so any cell a routine writes stands out
        // in both character and attribute.
        tk::VWRITE(std::string(2000, '.'), 0, 1, 1, kBack);
    }
    // The screen expected after runs of ch in kAttr over the dotted page; a
    // run past column 80 goes on at the next row, as video memory lies.
    void expectScreen(const std::vector<Span>& runs, uint8_t ch) {
        std::vector<std::string> text(25, std::string(80, '.'));
        std::vector<std::vector<uint8_t>> attr(25, std::vector<uint8_t>(80, kBack));
        for (const Span& r : runs) {
            for (int i = 0; i < r.count; ++i) {
                // Cells are counted from 0 in video-memory order. For example, row 2, column 78,
                // count 8 covers cells 157 to 164: columns 78-80 of row 2, then columns 1-5 of row
                // 3. Runs outside the 25 × 80 page are skipped.
                int cell = (r.row - 1) * 80 + (r.col - 1) + i;
                if (cell < 0 || cell >= 2000) continue;
                text[size_t(cell / 80)][size_t(cell % 80)] = char(ch);
                attr[size_t(cell / 80)][size_t(cell % 80)] = kAttr;
            }
        }
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(pc::rowText(m, row), text[size_t(row - 1)]) << "row " << row;
            // The check stops at the first wrong attribute in a row, so each bad row is reported
            // once with its full hex dump.
            for (int col = 1; col <= 80; ++col)
                if (pc::attrAt(m, row, col) != attr[size_t(row - 1)][size_t(col - 1)]) {
                    ADD_FAILURE() << "attribute at row " << row << " differs: " << pc::attrRowHex(m, row);
                    break;
                }
        }
    }
};

// The cursor is placed before `call` runs. `runs` and `ch` describe the only cells that should
// change.
struct Case {
    const char* what;
    int row, col;  // the cursor
    std::function<void()> call;
    std::vector<Span> runs;
    uint8_t ch;
};

TEST_F(ScreenClearTest, EachRoutineWritesExactlyItsAreaAndLeavesTheCursor) {
    // These closures copy their arguments and are mutable because EOL, EOS, BOL and BOS write
    // defaults back into zero parameters.
    auto eol = [](int16_t w, int16_t f) { return [=]() mutable { util::EOL(w, f, kAttr); }; };
    auto eos = [](int16_t last, int16_t w, int16_t f) {
        return [=]() mutable { util::EOS(last, w, f, kAttr); };
    };
    auto bol = [](int16_t f) { return [=]() mutable { util::BOL(f, kAttr); }; };
    auto bos = [](int16_t w, int16_t f) { return [=]() mutable { util::BOS(w, f, kAttr); }; };
    auto clear = [](int16_t t, int16_t l, int16_t b, int16_t r, int16_t f) {
        return [=] { util::CLEAR(t, l, b, r, f, kAttr); };
    };
    // Widths count columns from 1 to the cursor's row. EOL at column 10 to width 40 fills 31
    // cells, and any run with a negative length writes nothing. Fill 141h keeps only its low byte,
    // 'A'. BOS fills the cursor's row up to the cursor whatever the width, and only the rows above
    // are cut to the width. CLEAR's fill 0 writes character 0 rather than a default.
    const Case cases[] = {
        {"EOL defaults at column 80", 5, 80, eol(0, 0), {{5, 80, 1}}, ' '},
        {"EOL with the cursor past width", 5, 41, eol(40, '#'), {}, '#'},
        {"EOL to width 40", 3, 10, eol(40, '#'), {{3, 10, 31}}, '#'},
        {"EOL past column 80 goes on at the next row", 2, 78, eol(85, '#'), {{2, 78, 8}}, '#'},
        {"EOL with a negative width", 3, 10, eol(-5, '#'), {}, '#'},
        {"EOL with the cursor well past width", 3, 35, eol(30, '#'), {}, '#'},
        {"EOL fill's low byte", 3, 70, eol(0, 0x141), {{3, 70, 11}}, 'A'},
        {"EOS on the last row", 25, 10, eos(25, 80, '#'), {{25, 10, 71}}, '#'},
        {"EOS defaults", 20, 10, eos(0, 0, 0), {{20, 10, 71}, {21, 1, 400}}, ' '},
        {"EOS to row 12, width 40", 10, 5, eos(12, 40, '#'), {{10, 5, 36}, {11, 1, 40}, {12, 1, 40}}, '#'},
        {"EOS skips only the negative run", 10, 5, eos(12, 3, '#'), {{11, 1, 3}, {12, 1, 3}}, '#'},
        {"EOS with a negative width", 10, 5, eos(12, -3, '#'), {}, '#'},
        {"EOS with lastRow above the cursor", 10, 5, eos(3, 40, '#'), {{10, 5, 36}}, '#'},
        {"BOL default", 7, 12, bol(0), {{7, 1, 12}}, ' '},
        {"BOL at column 1", 7, 1, bol('#'), {{7, 1, 1}}, '#'},
        {"BOS", 4, 6, bos(0, '#'), {{4, 1, 6}, {3, 1, 80}, {2, 1, 80}, {1, 1, 80}}, '#'},
        {"BOS at the top left corner", 1, 1, bos(0, '#'), {{1, 1, 1}}, '#'},
        {"BOS width 10", 3, 20, bos(10, '#'), {{3, 1, 20}, {2, 1, 10}, {1, 1, 10}}, '#'},
        {"BOS with a negative width", 3, 5, bos(-1, '#'), {{3, 1, 5}}, '#'},
        {"CLEAR a rectangle", 1, 1, clear(5, 10, 7, 20, '#'), {{5, 10, 11}, {6, 10, 11}, {7, 10, 11}}, '#'},
        {"CLEAR one cell", 1, 1, clear(9, 9, 9, 9, '#'), {{9, 9, 1}}, '#'},
        {"CLEAR top below bottom", 1, 1, clear(8, 1, 7, 80, '#'), {}, '#'},
        {"CLEAR left just past right", 1, 1, clear(5, 11, 7, 10, '#'), {}, '#'},
        {"CLEAR left well past right", 1, 1, clear(5, 20, 7, 10, '#'), {}, '#'},
        {"CLEAR has no fill default", 1, 1, clear(2, 2, 2, 3, 0), {{2, 2, 2}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        m.console().locate(c.row, c.col);
        c.call();
        expectScreen(c.runs, c.ch);
        // Every routine must leave the cursor where it was placed.
        EXPECT_EQ(pc::cursor(m), std::make_pair(c.row, c.col));
    }
}

TEST_F(ScreenClearTest, ZeroParametersReceiveTheirDefaultsOthersStayAsGiven) {
    m.console().locate(10, 10);
    // Zeros are written back as their defaults: last row 25, width 80 and fill 32, a space.
    int16_t last = 0, width = 0, fill = 0;
    util::EOS(last, width, fill, kAttr);
    EXPECT_EQ(last, 25);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(fill, 32);

    width = 0, fill = 0;
    util::EOL(width, fill, kAttr);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(fill, 32);

    width = 0, fill = 0;
    util::BOS(width, fill, kAttr);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(fill, 32);

    fill = 0;
    util::BOL(fill, kAttr);
    EXPECT_EQ(fill, 32);

    // Non-zero parameters, even a negative width or a fill above 255, must come back unchanged.
    last = 12, width = -4, fill = 0x141;
    util::EOS(last, width, fill, kAttr);
    EXPECT_EQ(last, 12);
    EXPECT_EQ(width, -4);
    EXPECT_EQ(fill, 0x141);
}

}  // namespace
