/*
 * Exercises the text console of the shared machine in VGA colour mode with a headless front end.
 * It covers number and zone formatting, wrapping and scrolling, colour and bell, and line input.
 * Input tests queue keystrokes on the front end before calling input or readLine, which consume
 * them as the machine runs. Results are checked by reading screen rows and attributes back from
 * the machine. Rows and columns are 1-based on a 25 by 80 screen.
 */
#include "pc/console.h"

#include <gtest/gtest.h>

#include "pc/bda.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "pc/screen_readback.h"
#include "pc/speaker.h"

namespace {

using pc::Headless;

struct ConsoleTest : ::testing::Test {
    pc::FakeClock clock;
    Headless front;
    pc::Machine& m = pc::machine();
    pc::Console& con = m.console();
    void SetUp() override {
        m.reset(pc::Adapter::VgaColour, clock, front);
        con.cls();
    }
    // Trailing blanks are cut so expectations need not pad to 80 columns. A blank row yields an
    // empty string, because npos + 1 wraps to 0.
    std::string row(int r) {
        std::string s = pc::rowText(m, r);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(ConsoleTest, NumbersPrintWithALeadingSignPlaceAndATrailingBlank) {
    struct Case {
        int32_t n;
        const char* shown;
    } cases[] = {{5, " 5 "}, {-5, "-5 "}, {0, " 0 "}, {32767, " 32767 "}, {-32768, "-32768 "}};
    for (auto c : cases) {
        con.cls();
        con.printNumber(c.n);
        // One character past the expected text is compared, to prove nothing follows the trailing
        // blank. The cursor then sits one past it, e.g. -5 prints "-5 " and leaves the cursor at
        // column 4.
        EXPECT_EQ(pc::rowText(m, 1).substr(0, std::string(c.shown).size() + 1), std::string(c.shown) + " ")
            << c.n;
        EXPECT_EQ(con.col(), int(std::string(c.shown).size()) + 1) << c.n;
    }
}

TEST_F(ConsoleTest, PrintZonesStartEveryFourteenColumns) {
    struct Case {
        int from;
        int row, col;
    } cases[] = {{1, 1, 15}, {4, 1, 15}, {14, 1, 15}, {15, 1, 29}, {30, 1, 43}, {57, 1, 71}, {70, 1, 71},
                 {71, 2, 1}, {80, 2, 1}};
    for (auto c : cases) {
        // Zones begin at columns 1, 15, 29, 43, 57 and 71. From 1 to 14 the next zone is 15, and
        // from 57 to 70 it is 71. From 71 on there is no later zone on the row, so the cursor
        // moves to column 1 of the next row.
        con.locate(1, c.from);
        con.nextZone();
        EXPECT_EQ(std::make_pair(con.row(), con.col()), std::make_pair(c.row, c.col)) << "from column " << c.from;
    }
}

TEST_F(ConsoleTest, TextWrapsAtColumnEightyAndScrollsOnlyWhenTheNextCharacterComes) {
    // From column 75 only six characters fit on row 24, so 012345 ends it and 6789 starts row 25.
    con.locate(24, 75);
    con.print("0123456789");
    EXPECT_EQ(row(24).substr(74), "012345");
    EXPECT_EQ(row(25), "6789");
    con.locate(25, 1);
    // Eighty characters fill row 25 exactly. The cursor waits past the end without scrolling,
    // which the next check confirms.
    con.print(std::string(80, 'x'));
    EXPECT_EQ(row(24).substr(74), "012345") << "a full bottom line must not scroll yet";
    con.newline();
    EXPECT_EQ(row(23).substr(74), "012345") << "the newline after a full line scrolls once";
    EXPECT_EQ(row(24), std::string(80, 'x'));
    EXPECT_EQ(std::make_pair(con.row(), con.col()), std::make_pair(25, 1));
}

TEST_F(ConsoleTest, PrintUsesTheCurrentColourAndBellGoesToTheSpeaker) {
    con.setColor(0x1E);
    con.print("A\a");
    // 0x1E is read back as the attribute byte of row 1, column 1.
    EXPECT_EQ(pc::attrAt(m, 1, 1), 0x1E);
    EXPECT_EQ(con.col(), 2) << "BEL is not printed";
    // The bell is recorded as a tone by the speaker device and also reported to the front end as a
    // beep.
    ASSERT_EQ(pc::speaker(m).tones().size(), 1u);
    EXPECT_EQ(front.beeps(), 1);
}

TEST_F(ConsoleTest, InputAppliesThePromptRules) {
    struct Case {
        const char* typed;
        const char* answer;
    } cases[] = {
        {"hello", "hello"},
        {"  \t hello world   ", "hello world"},
        {"\"  a, b  \"", "  a, b  "},
        {"   \"quoted\"  ", "quoted"},
        {"\"open  ", "open  "},
        {"", ""},
        {"tab\tinside", "tab\tinside"},
    };
    for (auto c : cases) {
        con.cls();
        // Outside quotes, leading and trailing blanks and tabs are dropped while a tab inside is
        // kept. A leading quote keeps everything up to the closing quote, and an unclosed quote
        // runs to the end of the line.
        front.line(c.typed);
        EXPECT_EQ(con.input("Name"), c.answer) << "typed «" << c.typed << "»";
        EXPECT_EQ(con.col(), 1) << "after Enter the cursor is on the next line";
        EXPECT_EQ(con.row(), 2);
    }
}

TEST_F(ConsoleTest, CommaOutsideQuotesAsksAgainAfterRedoFromStart) {
    // Each bad answer has a comma outside quotes or text after a closing quote. The console prints
    // Redo from start, shows the prompt again on the next row and takes the following line.
    for (const char* bad : {"a,b", "\"a\",b", "\"a\" x"}) {
        con.cls();
        front.line(bad).line("ok");
        EXPECT_EQ(con.input("Value"), "ok") << bad;
        EXPECT_EQ(row(1), std::string("Value? ") + bad);
        EXPECT_EQ(row(2), "Redo from start");
        EXPECT_EQ(row(3), "Value? ok");
    }
}

TEST_F(ConsoleTest, EmptyPromptStillShowsTheQuestionMark) {
    front.line("x");
    con.input("");
    EXPECT_EQ(row(1), "? x");
}

TEST_F(ConsoleTest, BackspaceAndEscEditTheLineOnScreen) {
    // Editing starts at column 79 so the typed text wraps. Backspace removes c, d lands on row 2,
    // and Left leaves the returned line as abd.
    con.locate(1, 79);
    front.text("abc").backspace().text("d").ext(pc::scan::kLeft).enter();
    EXPECT_EQ(con.readLine(), "abd");
    EXPECT_EQ(row(1).substr(78), "ab");
    EXPECT_EQ(row(2), "d");
    // Esc clears the partly typed line from both screen and buffer, so only kept is returned and
    // shown on row 3.
    front.text("gone").esc().text("kept").enter();
    EXPECT_EQ(con.readLine(), "kept");
    EXPECT_EQ(row(3), "kept");
}

// A routine before the prompt (the line editor, a menu) may leave the cursor
// hidden or in another shape: the line is still typed with the normal cursor
// in view, and what the routine left is there again afterwards.
TEST_F(ConsoleTest, LineInputShowsTheNormalCursorAndPutsBackTheOneItFound) {
    struct Case {
        pc::Adapter adapter;
        uint8_t normalStart, normalEnd;
    } cases[] = {{pc::Adapter::VgaColour, 6, 7}, {pc::Adapter::VgaMono, 11, 12}};
    for (auto c : cases) {
        m.reset(c.adapter, clock, front);
        con.setCursorShape(0, 13);
        con.setCursorVisible(false);
        // Filled by the action queued between the keys and Enter, so it records the cursor while
        // the line is being typed. 0xFF remains if the action never runs.
        uint8_t whileTyped[2] = {0xFF, 0xFF};
        front.text("ab").then([&](pc::Machine& mm) {
            whileTyped[0] = pc::bda::peek(mm, pc::bda::kCursorStart);
            whileTyped[1] = pc::bda::peek(mm, pc::bda::kCursorEnd);
        });
        front.enter();
        EXPECT_EQ(con.input("Name"), "ab");
        EXPECT_EQ(whileTyped[0], c.normalStart) << "visible, normal shape";
        EXPECT_EQ(whileTyped[1], c.normalEnd);
        EXPECT_EQ(pc::bda::peek(m, pc::bda::kCursorStart), 0x20) << "hidden again, top line 0";
        EXPECT_EQ(pc::bda::peek(m, pc::bda::kCursorEnd), 13);
    }
}

TEST_F(ConsoleTest, CursorShapeAndVisibilityLiveInTheBiosDataArea) {
    con.setCursorShape(6, 7);
    con.setCursorVisible(false);
    EXPECT_EQ(pc::bda::peek(m, pc::bda::kCursorEnd), 7);
    // Hiding sets bit 5 of the start byte, 0x06 | 0x20 = 0x26, and showing clears it again while
    // the end byte stays 7.
    EXPECT_EQ(pc::bda::peek(m, pc::bda::kCursorStart), 0x26);
    con.setCursorVisible(true);
    EXPECT_EQ(pc::bda::peek(m, pc::bda::kCursorStart), 0x06);
}

}  // namespace
