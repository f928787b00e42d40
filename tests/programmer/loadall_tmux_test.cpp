// loadall in a real terminal: the program runs in an 80 x 25 tmux pane on the
// terminal front end, its COM2 a link to a simulated part's pseudo-terminal.
// Keys go in with send-keys, the screen comes back with capture-pane: part
// selection, Test, Load of a file, the final question, and the last screen
// left in the terminal after the program has ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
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
        tmux_->start("cd " + tmuxtest::shellQuote(dir.string()) + " && env -u LOADALL_COM2_DEVICE TERM=tmux-256color " +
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

// Which device loadall's COM2 opens: LOADALL_COM2_DEVICE when it is set and
// not empty, else the build's default (for this test build, the link
// LOADALL_TEST_LINK). Each case serves the simulated part on the device that
// should be chosen and leaves the other one absent, so a wrong choice cannot
// reach the part; --help names the device and where it came from, and the
// two-phase Load (talker at 1200 baud, the file at 9600) programs the part.
// The part is an MC68HC811E2, whose loader ends the download when its RAM is
// full rather than on an idle line, so a busy machine cannot cut it short.
struct DeviceCase {
    const char* name;
    bool set;          // false: the variable is not in the environment
    const char* file;  // the variable's value: a file name in the test's folder, or ""
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class LoadallComDevice : public ::testing::TestWithParam<DeviceCase> {
protected:
    std::optional<tmuxtest::Session> tmux_;
    std::unique_ptr<sim::Target> target_;

    void TearDown() override {
        if (tmux_) tmux_->kill();
        if (target_) target_->stop();
        tmux_.reset();
    }
    std::string screen() { return tmux_->screen(); }

    // One S1 record of `data` at `address`, its checksum computed.
    static std::string s1(uint16_t address, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> bytes{uint8_t(data.size() + 3), uint8_t(address >> 8), uint8_t(address)};
        bytes.insert(bytes.end(), data.begin(), data.end());
        unsigned sum = 0;
        std::string line = "S1";
        char hex[3];
        for (uint8_t b : bytes) {
            sum += b;
            std::snprintf(hex, sizeof hex, "%02X", b);
            line += hex;
        }
        std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
        return line + hex + "\n";
    }

    // The variable's part of a shell command line.
    static std::string environment(const DeviceCase& c, const std::string& value) {
        if (!c.set) return "env -u LOADALL_COM2_DEVICE";
        return "env LOADALL_COM2_DEVICE=" + tmuxtest::shellQuote(value);
    }
};

TEST_P(LoadallComDevice, HelpNamesTheChosenDeviceAndTheLoadGoesThroughIt) {
#ifndef LOADALL_SIMLINK
    GTEST_SKIP() << "the terminal front end is not part of this build";
#else
    if (!tmuxtest::installed()) GTEST_SKIP() << "tmux is not installed";
    const DeviceCase& c = GetParam();
    tmux_.emplace("kit-comdev");
    const std::filesystem::path dir = tmux_->dir();
    const bool chosen = c.set && *c.file;
    const std::string value = *c.file ? (dir / c.file).string() : "";
    const std::string device = chosen ? value : LOADALL_TEST_LINK;
    std::filesystem::remove(LOADALL_TEST_LINK);

    const std::string help = tmuxtest::run(environment(c, value) + " " + tmuxtest::shellQuote(LOADALL_SIMLINK) +
                                           " --help");
    const std::string line = chosen ? "COM2 is " + device + " (from LOADALL_COM2_DEVICE)\n"
                                    : "COM2 is " + device +
                                          " (the build's default; set LOADALL_COM2_DEVICE to choose another)\n";
    EXPECT_NE(help.find(line), std::string::npos) << help;

    sim::Options o;
    o.part = "E2";
    o.linkPath = device;
    target_ = std::make_unique<sim::Target>(o);
    std::string error;
    ASSERT_TRUE(target_->start(error)) << error;
    if (chosen) {
        ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(LOADALL_TEST_LINK)));
    }

    std::filesystem::copy_file(std::filesystem::path(KIT_TALKER_BUILD_DIR) / "PROGE2.MX", dir / "PROGE2.MX");
    // LDAA #1, BRA * at the start of the EEPROM, and the reset vector.
    std::ofstream(dir / "prog.s19") << s1(0xF800, {0x86, 0x01, 0x20, 0xFE}) << s1(0xFFFE, {0xF8, 0x00})
                                    << "S9030000FC\n";
    tmux_->start("cd " + tmuxtest::shellQuote(dir.string()) + " && " + environment(c, value) +
                 " TERM=tmux-256color " + tmuxtest::shellQuote(LOADALL_SIMLINK) + "; echo DONE-$?; sleep 60");
    ASSERT_TRUE(tmux_->waitForText("Select the part desired")) << screen();
    tmux_->send("E");
    ASSERT_TRUE(tmux_->waitForText("Part Selected   MC68HC811E2")) << screen();
    tmux_->send("L");
    ASSERT_TRUE(tmux_->waitForText("Enter file to be downloaded into PROM?")) << screen();
    EXPECT_NE(screen().find("RAM ready to program PROM."), std::string::npos);
    ASSERT_TRUE(target_->waitForPhase(sim::Phase::Talker, 3000));
    tmux_->send("prog.s19 Enter");
    ASSERT_TRUE(tmux_->waitForText("Would you like to continue with this program?")) << screen();
    tmux_->send("n Enter");
    ASSERT_TRUE(tmux_->waitForText("DONE-0")) << screen();

    sim::State s = target_->snapshot();
    EXPECT_EQ(s.speedsSeen(), (std::vector<int>{1200, 9600}));
    ASSERT_TRUE(s.prom);
    EXPECT_EQ(s.prom->bytes[0xF800], 0x86);
    EXPECT_EQ(s.prom->bytes[0xF803], 0xFE);
    EXPECT_EQ(s.prom->bytes[0xFFFE], 0xF8);
    EXPECT_EQ(s.prom->bytes[0xFFFF], 0x00);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    VariableSetEmptyOrUnset, LoadallComDevice,
    ::testing::Values(DeviceCase{"VariableSet", true, "chosen-com2"}, DeviceCase{"VariableEmpty", true, ""},
                      DeviceCase{"VariableUnset", false, ""}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// A device that cannot be opened ends the program with the cause, then the
// line that says which device that was and which variable chose it.
TEST(LoadallComDeviceFailure, OpenFailureNamesTheDeviceAndTheVariable) {
#ifndef LOADALL_SIMLINK
    GTEST_SKIP() << "the terminal front end is not part of this build";
#else
    if (!tmuxtest::installed()) GTEST_SKIP() << "tmux is not installed";
    tmuxtest::Session tmux("kit-comdev");
    const std::string absent = (tmux.dir() / "none").string();
    tmux.start("cd " + tmuxtest::shellQuote(tmux.dir().string()) + " && env LOADALL_COM2_DEVICE=" +
               tmuxtest::shellQuote(absent) + " TERM=tmux-256color " + tmuxtest::shellQuote(LOADALL_SIMLINK) +
               "; echo DONE-$?; sleep 60");
    ASSERT_TRUE(tmux.waitForText("Select the part desired")) << tmux.screen();
    tmux.send("9");
    ASSERT_TRUE(tmux.waitForText("Part Selected   MC68HC711E9")) << tmux.screen();
    tmux.send("T");
    ASSERT_TRUE(tmux.waitForText("DONE-1")) << tmux.screen();
    // The last screen, left in the terminal.
    std::string last = tmux.screen();
    EXPECT_NE(last.find("Cannot open COM2 (" + absent + "): No such file or directory\n"), std::string::npos)
        << last;
    EXPECT_NE(last.find("COM2 is " + absent + " (from LOADALL_COM2_DEVICE)\n"), std::string::npos) << last;
    tmux.kill();
#endif
}

}  // namespace
