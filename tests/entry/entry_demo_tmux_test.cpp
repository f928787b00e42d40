// The entry routines in a real terminal: examples/entry_demo runs in an
// 80 x 25 tmux pane on the terminal front end. Keys go in with send-keys; the
// screen comes back with capture-pane and the hardware cursor with
// display-message, so each step can wait for the cursor to reach the field
// the form should be editing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/tmux_session.h"

namespace {

class EntryDemoInTmux : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef ENTRY_DEMO
        GTEST_SKIP() << "the terminal front end is not part of this build";
#else
        if (!tmuxtest::installed()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(ENTRY_DEMO, X_OK), 0) << "build entry_demo first: " << ENTRY_DEMO;
        tmux_.emplace("kit-entry");
        tmux_->start("env TERM=tmux-256color " + tmuxtest::shellQuote(ENTRY_DEMO) + "; echo DONE-$?; sleep 60");
        ASSERT_TRUE(waitForText("Exploding box")) << "the menu did not appear:\n" << screen();
#endif
    }
    void TearDown() override { tmux_.reset(); }

    std::string screen() { return tmux_->screen(); }
    void send(const std::string& keys) { tmux_->send(keys); }
    bool waitForText(const std::string& text) { return tmux_->waitForText(text); }
    std::string cursor() { return tmux_->display("#{cursor_x},#{cursor_y}"); }
    // Waits until the cursor stands at 1-based screen row `row`, column `col`
    // (tmux counts from 0).
    bool waitForCursor(int row, int col) {
        std::string want = std::to_string(col - 1) + "," + std::to_string(row - 1);
        return tmuxtest::pollUntil([&] { return cursor() == want; });
    }

    std::optional<tmuxtest::Session> tmux_;
};

// The form's fields: Name at row 6, Part at row 8 (holding MC68HC11A1),
// Quantity at row 10, all from column 20.
TEST_F(EntryDemoInTmux, TheFormKeepsWhatWasTypedAndReportsTheKeyThatEndedIt) {
    send("f");
    ASSERT_TRUE(waitForText("Quantity")) << screen();
    ASSERT_TRUE(waitForCursor(6, 20)) << "the cursor is at " << cursor() << "\n" << screen();
    send("A d a");
    ASSERT_TRUE(waitForCursor(6, 23)) << "the cursor is at " << cursor() << "\n" << screen();
    EXPECT_NE(screen().find("Name           Ada"), std::string::npos) << screen();

    send("Down");
    ASSERT_TRUE(waitForCursor(8, 20)) << "Down did not reach Part; the cursor is at " << cursor();
    send("Down");
    ASSERT_TRUE(waitForCursor(10, 20)) << "Down did not reach Quantity; the cursor is at " << cursor();
    send("1 2");
    ASSERT_TRUE(waitForCursor(10, 22)) << "the cursor is at " << cursor() << "\n" << screen();
    send("Escape");
    ASSERT_TRUE(waitForCursor(8, 20)) << "Esc did not go back to Part; the cursor is at " << cursor();
    send("F10");

    ASSERT_TRUE(waitForText("Ended with F10 (0 68) on field 2 (Part), cursor at 1")) << screen();
    std::string s = screen();
    for (const char* line : {"Name        \"Ada\"", "Part        \"MC68HC11A1\"", "Quantity    \"12\"",
                             "Date        \"13/12/26\"", "Order no.   \"\"", "Note        \"\""})
        EXPECT_NE(s.find(line), std::string::npos) << line << " is not shown:\n" << s;

    send("Escape");
    EXPECT_TRUE(waitForText("DONE-0")) << screen();
}

// The menu hides the cursor; a form field waiting for keys shows it, in the
// overwrite shape (a block) and the insert shape (a low line) alike.
TEST_F(EntryDemoInTmux, AFieldWaitingForKeysShowsTheCursorInEitherEditingMode) {
    auto cursorShown = [&] { return tmux_->display("#{cursor_flag}") == "1"; };
    EXPECT_TRUE(tmuxtest::pollUntil([&] { return !cursorShown(); })) << "the menu shows the cursor";
    send("f");
    ASSERT_TRUE(waitForText("Quantity")) << screen();
    struct Step {
        const char* keys;
        int col;  // where the cursor then waits on row 6
        const char* mode;
    };
    const Step steps[] = {{"", 20, "overwrite"}, {"Insert A", 21, "insert"}, {"Insert B", 22, "overwrite again"}};
    for (const Step& st : steps) {
        if (*st.keys) send(st.keys);
        ASSERT_TRUE(waitForCursor(6, st.col)) << st.mode << ": the cursor is at " << cursor() << "\n" << screen();
        EXPECT_TRUE(cursorShown()) << "hidden in " << st.mode << " mode";
    }
    EXPECT_NE(screen().find("Name           AB"), std::string::npos) << screen();
}

// Every demo opens from its letter in the menu, ends with its own keys and
// leaves what came back in the menu's panel.
TEST_F(EntryDemoInTmux, EachDemoOpensFromTheMenuAndShowsWhatCameBack) {
    struct Case {
        const char* letter;
        const char* shown;  // on the demo's own screen
        const char* keys;   // that end it
        const char* panel;  // in the menu's panel afterwards
    };
    const Case cases[] = {
        {"s", "Order sheet: 60 page rows", "F10", "Ended with F10 (0 68) on field 1 (line 1, Part), cursor at 1"},
        {"g", "MC68HC711E9", "F10", "Ended with F10 (0 68) on cell A1 (row 1, column 1), cursor at 1"},
        {"t", "MC68HC811E2", "Space Enter", "Ended with Enter (13): keyCode 13, extCode 0, choice 1"},
        {"b", "Move cursor to a corner", "Right Enter Down Enter", "Marked rows 1-2, columns 2-2 (2 x 1 cells)"},
        {"e", "[ Exploding box ]", "x", "Nothing comes back; the box was left with 'x' (120)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        send(c.letter);
        ASSERT_TRUE(waitForText(c.shown)) << screen();
        send(c.keys);
        ASSERT_TRUE(waitForText(c.panel)) << screen();
    }
    // The tag set with Space is reported by name.
    send("t");
    ASSERT_TRUE(waitForText("MC68HC811E2")) << screen();
    send("Escape");
    ASSERT_TRUE(waitForText("Ended with Esc (27): keyCode 27, extCode 0, choice 2")) << screen();
    EXPECT_NE(screen().find("1 tagged:"), std::string::npos) << screen();
    EXPECT_NE(screen().find("  MC68HC11A0"), std::string::npos) << screen();
}

TEST_F(EntryDemoInTmux, EscInTheMenuEndsTheProgramAndGivesTheTerminalBack) {
    send("Escape");
    ASSERT_TRUE(waitForText("DONE-0")) << screen();
    EXPECT_EQ(screen().find("Entry routines"), std::string::npos) << "the program's screen stayed:\n" << screen();
    EXPECT_EQ(tmux_->display("#{alternate_on}"), "0");
    EXPECT_EQ(tmux_->display("#{cursor_flag}"), "1") << "the cursor was left hidden";
}

}  // namespace
