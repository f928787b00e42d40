// The pick-list box in a real terminal: the part selection program runs in an
// 80 x 25 tmux pane on the terminal front end; arrow keys and hot keys go in
// with send-keys, and the highlighted item (from the colours capture-pane -e
// reports) and the result line come back with capture-pane.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;

const char* const kParts[] = {"MC68HC11A1", "MC68HC811A2", "MC68HC811E2", "MC68HC711E9", "MC68HC711D3"};

class PickboxInTmux : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef PICKBOX_DEMO
        GTEST_SKIP() << "the terminal front end is not part of this build";
#else
        if (!tmuxtest::installed()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(PICKBOX_DEMO, X_OK), 0) << "build pickbox_demo first: " << PICKBOX_DEMO;
        tmux_.emplace("kit-menus");
        tmux_->start("env TERM=tmux-256color " + tmuxtest::shellQuote(PICKBOX_DEMO) + "; echo DONE-$?; sleep 60");
        ASSERT_TRUE(waitForText("MC68HC711D3")) << "the box did not appear:\n" << screen();
#endif
    }
    void TearDown() override { tmux_.reset(); }

    std::string screen() { return tmux_->screen(); }
    std::string colours() { return tmux_->capture("-e"); }
    void send(const std::string& keys) { tmux_->send(keys); }
    bool waitForText(const std::string& text) { return tmux_->waitForText(text); }

    // The items drawn in the bar colour (light grey background). Every other
    // item has its hot letter in another colour, so only a highlighted name
    // appears whole after a single colour change.
    std::vector<std::string> highlighted() {
        std::string s = colours();
        std::vector<std::string> lit;
        for (const char* part : kParts)
            if (s.find(std::string("47m") + part) != std::string::npos) lit.push_back(part);
        return lit;
    }
    // Waits until exactly the given item is highlighted.
    bool waitForHighlight(const std::string& part) {
        return tmuxtest::pollUntil([&] { return highlighted() == std::vector<std::string>{part}; });
    }

    std::optional<tmuxtest::Session> tmux_;
};

TEST_F(PickboxInTmux, ArrowKeysMoveTheHighlightAndAHotKeyChooses) {
    ASSERT_TRUE(waitForHighlight("MC68HC11A1")) << colours();
    send("Down");
    ASSERT_TRUE(waitForHighlight("MC68HC811A2")) << colours();
    send("Right");
    ASSERT_TRUE(waitForHighlight("MC68HC711D3")) << colours();
    send("Up");
    ASSERT_TRUE(waitForHighlight("MC68HC711E9")) << colours();
    send("e");
    ASSERT_TRUE(waitForText("choice 3 keyCode 69 extCode 0")) << screen();
    // The save buffer put the dots back where the box was.
    std::string s = screen();
    EXPECT_EQ(s.find("MC68HC"), std::string::npos) << s;
    EXPECT_NE(s.find(std::string(80, '.') + "\n" + std::string(80, '.') + "\n" + std::string(80, '.') + "\n" +
                     std::string(80, '.') + "\n" + std::string(80, '.') + "\n" + std::string(80, '.')),
              std::string::npos)
        << s;
    send("q");
    EXPECT_TRUE(waitForText("DONE-0")) << screen();
}

TEST_F(PickboxInTmux, EscapeCancelsWithTheExitKeysPosition) {
    ASSERT_TRUE(waitForHighlight("MC68HC11A1")) << colours();
    send("End");
    ASSERT_TRUE(waitForHighlight("MC68HC711D3")) << colours();
    send("Escape");
    ASSERT_TRUE(waitForText("choice 6 keyCode 27 extCode 0")) << screen();
    std::this_thread::sleep_for(50ms);  // let the terminal finish with the lone Esc
    send("q");
    EXPECT_TRUE(waitForText("DONE-0")) << screen();
}

}  // namespace
