// The pick-list box in a real terminal: the part selection program runs in an
// 80 x 25 tmux pane on the terminal front end; arrow keys and hot keys go in
// with send-keys, and the highlighted item (from the colours capture-pane -e
// reports) and the result line come back with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

const char* const kParts[] = {"MC68HC11A1", "MC68HC811A2", "MC68HC811E2", "MC68HC711E9", "MC68HC711D3"};

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class PickboxInTmux : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef PICKBOX_DEMO
        GTEST_SKIP() << "the terminal front end is not part of this build";
#else
        if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(PICKBOX_DEMO, X_OK), 0) << "build pickbox_demo first: " << PICKBOX_DEMO;
        static int serial = 0;
        socket_ = "kit-menus-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        std::string pane = std::string("env TERM=tmux-256color '") + PICKBOX_DEMO + "'; echo DONE-$?; sleep 60";
        run(tmux() + " -f /dev/null new-session -d -x 80 -y 25 \"" + pane + "\"");
        ASSERT_TRUE(waitFor([](const std::string& s) { return s.find("MC68HC711D3") != std::string::npos; }))
            << "the box did not appear:\n" << screen();
#endif
    }
    void TearDown() override {
        if (!socket_.empty()) run(tmux() + " kill-server");
    }

    std::string tmux() const { return "tmux -L " + socket_; }
    std::string screen() { return run(tmux() + " capture-pane -p"); }
    std::string colours() { return run(tmux() + " capture-pane -p -e"); }
    void send(const std::string& keys) { run(tmux() + " send-keys " + keys); }

    bool waitFor(const std::function<bool(const std::string&)>& ok, std::chrono::seconds limit = 30s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (ok(screen())) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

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
        auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            if (highlighted() == std::vector<std::string>{part}) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    bool waitForText(const std::string& text) {
        return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

    std::string socket_;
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
