// loadall in a real terminal: the program runs in an 80 x 25 tmux pane on the
// terminal front end, its COM2 a link to a simulated part's pseudo-terminal.
// Keys go in with send-keys, the screen comes back with capture-pane: part
// selection, Test, Load of a file, the final question, and the last screen
// left in the terminal after the program has ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/target.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;

class LoadallInTmux : public ::testing::Test {
protected:
    std::optional<tmuxtest::Session> tmux_;
    std::unique_ptr<sim::Target> target_;

    void SetUp() override {
#ifndef LOADALL_SIMLINK
        GTEST_SKIP() << "the terminal front end is not part of this build";
#else
        if (!tmuxtest::installed()) GTEST_SKIP() << "tmux is not installed";
        tmux_.emplace("kit-loadall");
        sim::Options o;
        o.part = "E9";
        o.vpp = true;  // the part runs the talker it is sent; its EPROM takes 12 V
        o.linkPath = LOADALL_TEST_LINK;
        target_ = std::make_unique<sim::Target>(o);
        std::string error;
        ASSERT_TRUE(target_->start(error)) << error;
#endif
    }
    void TearDown() override {
        if (tmux_) tmux_->kill();
        if (target_) target_->stop();
        tmux_.reset();
    }

    std::string screen() { return tmux_->screen(); }
    void send(const std::string& keys) { tmux_->send(keys); }
    bool waitFor(const std::string& text) { return tmux_->waitForText(text); }

#ifdef LOADALL_SIMLINK
    // loadall in the pane, started in a folder with the E9's talker file as
    // the build assembled it, the E9 chosen.
    void startWithE9Selected() {
        const auto& dir = tmux_->dir();
        std::filesystem::copy_file(std::filesystem::path(KIT_TALKER_BUILD_DIR) / "PROGE9.MX", dir / "PROGE9.MX");
        tmux_->start("cd " + tmuxtest::shellQuote(dir.string()) + " && env TERM=tmux-256color " +
                     tmuxtest::shellQuote(LOADALL_SIMLINK) + "; echo DONE-$?; sleep 60");
        ASSERT_TRUE(waitFor("Select the part desired")) << screen();
        send("9");
        ASSERT_TRUE(waitFor("Part Selected   MC68HC711E9")) << screen();
    }
#endif
};

TEST_F(LoadallInTmux, PartSelectionTestAndLoadProgramThePart) {
#ifdef LOADALL_SIMLINK
    // LDAA #1, BRA * at $D000, and the reset vector.
    std::ofstream(tmux_->dir() / "prog.s19") << "S107D000860120FE83\nS105FFFED0002D\nS9030000FC\n";
    ASSERT_NO_FATAL_FAILURE(startWithE9Selected());
    send("T");
    ASSERT_TRUE(waitFor("The HC11 is responding correctly.")) << screen();
    EXPECT_NE(screen().find("You chose Test"), std::string::npos);
    send("Enter");
    ASSERT_TRUE(waitFor("Part Selected   MC68HC711E9")) << screen();
    std::this_thread::sleep_for(100ms);  // the part goes back to its loader after an idle line
    send("L");
    ASSERT_TRUE(waitFor("Enter file to be downloaded into PROM?")) << screen();
    EXPECT_NE(screen().find("RAM ready to program PROM."), std::string::npos);
    ASSERT_TRUE(target_->waitForPhase(sim::Phase::Talker, 3000));
    send("prog.s19 Enter");
    ASSERT_TRUE(waitFor("Would you like to continue with this program?")) << screen();
    send("n Enter");
    ASSERT_TRUE(waitFor("DONE-0")) << screen();
    // The last screen stays in the terminal after the program has ended.
    std::string last = screen();
    EXPECT_NE(last.find("PROM has been programmed and should be running program."), std::string::npos) << last;
    EXPECT_NE(last.find("GOODBYE"), std::string::npos) << last;

    // The talker jumps through the reset vector it has programmed.
    EXPECT_TRUE(target_->waitUntil([](const sim::State& s) { return s.running && s.cpu.pc == 0xD002; }, 3000))
        << "PC $" << std::hex << target_->snapshot().cpu.pc;
    sim::State s = target_->snapshot();
    EXPECT_EQ(s.jumpBacks, 1);
    std::vector<uint8_t> programming;
    for (const sim::Received& r : s.received)
        if (r.baud == 9600) programming.push_back(r.byte);
    ASSERT_FALSE(programming.empty());
    EXPECT_EQ(programming[0], 2) << "the record count";
    ASSERT_TRUE(s.prom);
    EXPECT_EQ(s.prom->bytes[0xD000], 0x86);
    EXPECT_EQ(s.prom->bytes[0xD003], 0xFE);
    EXPECT_EQ(s.prom->bytes[0xFFFE], 0xD0);
    EXPECT_EQ(s.prom->bytes[0xFFFF], 0x00);
    EXPECT_EQ(s.speedsSeen(), (std::vector<int>{1200, 9600}));
#endif
}

// The main menu's typed selection runs the line editor, which leaves the
// cursor hidden; the file name asked for next must still be typed with a cursor.
TEST_F(LoadallInTmux, FileNameIsTypedWithTheCursorInViewAfterATypedSelection) {
#ifdef LOADALL_SIMLINK
    ASSERT_NO_FATAL_FAILURE(startWithE9Selected());
    send("x");
    std::this_thread::sleep_for(200ms);
    send("Escape");
    std::this_thread::sleep_for(200ms);
    send("l");
    const std::string prompt = "Enter file to be downloaded into PROM? ";
    ASSERT_TRUE(waitFor(prompt.substr(0, prompt.size() - 1))) << screen();
    bool shown = tmuxtest::pollUntil([&] {
        return tmux_->display("#{cursor_flag}") == "1" &&
               tmux_->display("#{cursor_x}") == std::to_string(prompt.size());
    });
    EXPECT_TRUE(shown) << "cursor_flag " << tmux_->display("#{cursor_flag}") << ", cursor_x "
                       << tmux_->display("#{cursor_x}") << "\n"
                       << screen();
#endif
}

}  // namespace
