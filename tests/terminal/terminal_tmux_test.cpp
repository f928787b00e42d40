// The showcase in a real terminal: tmux runs it in an 80 x 25 pane, keys go
// in with send-keys, the screen comes back with capture-pane. The pane command
// records the terminal modes before and after the program and its exit status,
// so a test can see that the terminal was given back as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

namespace {

const std::string kShowcase = KIT_BINARY_DIR "/examples/showcase/showcase";

using tmuxtest::shellQuote;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

class ShowcaseInTmux : public ::testing::Test {
protected:
    void SetUp() override { start(""); }
    // Starts the showcase in a new tmux server; `before` runs first in the pane's shell.
    void start(const std::string& before) {
        if (!tmuxtest::installed()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(kShowcase.c_str(), X_OK), 0) << "build the showcase first: " << kShowcase;
        tmux_.emplace("kit-term");
        pidFile_ = (tmux_->dir() / "pid").string();
        // The pane's shell outlives an interrupt of its child (trap), as a login shell would.
        std::string pane = before + "ulimit -c 0; trap : INT; a=$(stty -g); sh -c " +
                           shellQuote("echo $$ > " + shellQuote(pidFile_) + "; exec env TERM=tmux-256color " +
                                      shellQuote(kShowcase)) +
                           "; r=$?; b=$(stty -g); [ \"$a\" = \"$b\" ] && echo MODES-SAME; echo DONE-$r; sleep 60";
        tmux_->start(pane, "set -g status off\n");
        ASSERT_TRUE(tmux_->waitFor([](const std::string& s) { return s.find("╝") != std::string::npos; }))
            << "the showcase did not draw its frame:\n" << screen();
    }
    void TearDown() override { tmux_.reset(); }

    std::string screen() { return tmux_->screen(); }
    void send(const std::string& keys) { tmux_->send(keys); }
    bool waitForText(const std::string& text) { return tmux_->waitForText(text); }
    int showcasePid() {
        std::ifstream in(pidFile_);
        int pid = 0;
        in >> pid;
        return pid;
    }
    // After the program ended: its status line, modes restored, normal screen.
    void expectEndedWith(int status) {
        std::string done = "DONE-" + std::to_string(status);
        EXPECT_TRUE(waitForText(done)) << screen();
        EXPECT_NE(screen().find("MODES-SAME"), std::string::npos) << "terminal modes not restored:\n" << screen();
        EXPECT_EQ(tmux_->display("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(tmux_->display("#{cursor_flag}"), "1") << "cursor left hidden";
    }

    std::optional<tmuxtest::Session> tmux_;
    std::string pidFile_;
};

TEST_F(ShowcaseInTmux, DrawsTheDoubleFrameInUnicodeBoxCharacters) {
    auto rows = lines(screen());
    ASSERT_GE(rows.size(), 22u);
    EXPECT_EQ(rows[1], "    ╔" + repeat("═", 70) + "╗");
    EXPECT_EQ(rows[21], "    ╚" + repeat("═", 70) + "╝");
    for (int r = 2; r < 21; ++r) {
        EXPECT_EQ(rows[r].rfind("    ║", 0), 0u) << "row " << r + 1 << ": " << rows[r];
        EXPECT_GE(rows[r].size(), 3u);
        EXPECT_EQ(rows[r].substr(rows[r].size() - 3), "║") << "row " << r + 1 << ": " << rows[r];
    }
    EXPECT_NE(rows[4].find("┌──┐ ╔══╗  ░░▒▒▓▓██  ☺ ☻ ♥ ♦ ♣ ♠"), std::string::npos) << rows[4];
    EXPECT_EQ(tmux_->display("#{cursor_x},#{cursor_y}"), "22,12") << "cursor after the prompt (row 13, column 23)";
}

TEST_F(ShowcaseInTmux, KeysReachTheEchoLineAsPcKeyCodes) {
    struct Case {
        const char* keys;  // send-keys arguments
        const char* echo;  // what the echo line then shows
    };
    const Case cases[] = {
        {"Up", "Up           codes: 0 72"},       {"a", "'a'          codes: 97"},
        {"Down", "Down         codes: 0 80"},     {"Left", "Left         codes: 0 75"},
        {"Right", "Right        codes: 0 77"},    {"Home", "Home         codes: 0 71"},
        {"End", "End          codes: 0 79"},      {"PPage", "PgUp         codes: 0 73"},
        {"NPage", "PgDn         codes: 0 81"},    {"IC", "Ins          codes: 0 82"},
        {"DC", "Del          codes: 0 83"},       {"F1", "F1           codes: 0 59"},
        {"F10", "F10          codes: 0 68"},      {"C-Left", "Ctrl+Left    codes: 0 115"},
        {"C-Right", "Ctrl+Right   codes: 0 116"}, {"C-End", "Ctrl+End     codes: 0 117"},
        {"BSpace", "Backspace    codes: 8"},      {"Tab", "Tab          codes: 9"},
        {"Enter", "Enter        codes: 13"},      {"Z", "'Z'          codes: 90"},
    };
    for (const Case& c : cases) {
        send(c.keys);
        EXPECT_TRUE(waitForText(std::string("Last key: ") + c.echo)) << "after " << c.keys << ":\n" << screen();
    }
}

// SGR state at the first occurrence of `text` in a capture with escapes.
struct Sgr {
    int fg = 39, bg = 49;
    bool blink = false;
};
Sgr sgrAt(const std::string& capture, const std::string& text) {
    Sgr s;
    size_t stop = capture.find(text);
    for (size_t i = 0; i < capture.size() && i < stop; ++i) {
        if (capture[i] != '\x1b' || i + 1 >= capture.size() || capture[i + 1] != '[') continue;
        size_t m = capture.find('m', i);
        std::istringstream params(capture.substr(i + 2, m - i - 2));
        std::vector<int> codes;
        for (std::string p; std::getline(params, p, ';');) codes.push_back(p.empty() ? 0 : std::stoi(p));
        if (codes.empty()) codes.push_back(0);
        for (int c : codes) {
            if (c == 0) s = Sgr{};
            else if (c == 5) s.blink = true;
            else if (c == 25) s.blink = false;
            else if ((c >= 30 && c <= 39) || (c >= 90 && c <= 97)) s.fg = c;
            else if (c >= 40 && c <= 49) s.bg = c;
        }
        i = m;
    }
    return s;
}

TEST_F(ShowcaseInTmux, AttributesShowAsThePcColours) {
    std::string cap = tmux_->capture("-e -N");
    struct Case {
        const char* text;
        int fg, bg;
        bool blink;
    };
    const Case cases[] = {
        {"╔", 97, 44, false},                      // 1Fh: bright white on blue
        {"Toolkit showcase", 93, 44, false},       // 1Eh: yellow on blue
        {"Bright yellow on blue", 93, 44, false},  // 1Eh
        {"Black on cyan", 30, 46, false},          // 30h
        {"Blinking red", 91, 44, true},            // 9Ch: blinking bright red on blue
        {"Press any key", 92, 44, false},          // 1Ah: bright green on blue
    };
    for (const Case& c : cases) {
        Sgr s = sgrAt(cap, c.text);
        EXPECT_EQ(s.fg, c.fg) << c.text;
        EXPECT_EQ(s.bg, c.bg) << c.text;
        EXPECT_EQ(s.blink, c.blink) << c.text;
    }
}

TEST_F(ShowcaseInTmux, BlankedDisplayShowsNothingUntilRestored) {
    send("F2");
    EXPECT_TRUE(tmux_->waitFor([](const std::string& s) { return s.find_first_not_of(" \n") == std::string::npos; }))
        << screen();
    send("x");
    EXPECT_TRUE(waitForText("Last key: F2")) << screen();
    EXPECT_NE(screen().find("╔"), std::string::npos);
}

TEST_F(ShowcaseInTmux, TooSmallTerminalSaysSoUntilResized) {
    tmux_->command("resize-window -x 60 -y 20");
    EXPECT_TRUE(waitForText("Terminal too small: need 80 x 25, have 60 x 20")) << screen();
    tmux_->command("resize-window -x 80 -y 25");
    EXPECT_TRUE(waitForText("╚")) << screen();
    EXPECT_EQ(screen().find("too small"), std::string::npos);
    send("Up");
    EXPECT_TRUE(waitForText("Last key: Up")) << screen();
}

TEST_F(ShowcaseInTmux, EscLeavesWithTheTerminalAsItWas) {
    send("Escape");
    expectEndedWith(0);
}

TEST_F(ShowcaseInTmux, InterruptKeyRestoresTheTerminal) {
    send("C-c");
    expectEndedWith(128 + SIGINT);
}

TEST_F(ShowcaseInTmux, TerminateAndHangUpSignalsRestoreTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        int pid = showcasePid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0) << "signal " << sig;
        expectEndedWith(128 + sig);
        if (sig == SIGQUIT) break;
        TearDown();  // a fresh showcase for the next signal
        start("");
    }
}

// With hang-ups ignored (as under nohup), losing the terminal must still end
// the program rather than leave it polling a dead terminal.
TEST_F(ShowcaseInTmux, LostTerminalEndsTheProgram) {
    TearDown();
    start("trap '' HUP; ");
    int pid = showcasePid();
    ASSERT_GT(pid, 0);
    tmux_->kill();
    auto running = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string all;
        if (!std::getline(stat, all)) return false;
        size_t close = all.rfind(')');
        return close != std::string::npos && close + 2 < all.size() && all[close + 2] != 'Z';
    };
    tmuxtest::pollUntil([&] { return !running(); });
    EXPECT_FALSE(running()) << "the showcase still runs without its terminal";
}

}  // namespace
