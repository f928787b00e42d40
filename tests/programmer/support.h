// Shared by the programmer's in-process tests: a fresh machine with the
// headless front end, an in-process serial link whose far end is a small
// scripted target, a scratch directory as the current directory, and the
// screen read back as text.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/screen_readback.h"
#include "serial/serial.h"
#include "programmer/programmer.h"
#include "toolkit/pick123.h"
#include "toolkit/pickbox.h"
#include "toolkit/video.h"

namespace progtest {

// The far end answers each byte written with `reply(byte, n)` (n counts the
// bytes written since the port was opened, from 1); the default echoes every
// byte but a start byte FF (a bootstrap loader takes that without an echo).
class FakeLink final : public pc::SerialLink {
public:
    std::function<std::string(uint8_t, int)> reply;
    std::string openError;              // set: open() fails with it
    std::vector<std::string> specs;     // every specification opened
    std::vector<std::vector<uint8_t>> sessions;  // bytes written per opening
    int closes = 0;

    bool open(const std::string& spec, std::string& error) override {
        specs.push_back(spec);
        if (!openError.empty()) {
            error = openError;
            return false;
        }
        open_ = true;
        pending_.clear();
        sessions.emplace_back();
        return true;
    }
    bool isOpen() const override { return open_; }
    bool writeByte(uint8_t b) override {
        if (!open_) return false;
        sessions.back().push_back(b);
        int n = int(sessions.back().size());
        if (reply) pending_ += reply(b, n);
        else if (!(n == 1 && b == prog::kStartByte)) pending_ += char(b);
        return true;
    }
    bool waitReadable(int timeoutMs) override {
        if (!pending_.empty()) return true;
        pc::machine().clock().sleepMicros(int64_t(timeoutMs) * 1000);  // a FakeClock just moves on
        return false;
    }
    std::string readAll() override {
        std::string r;
        r.swap(pending_);
        return r;
    }
    void close() override {
        if (open_) ++closes;
        open_ = false;
    }

private:
    bool open_ = false;
    std::string pending_;
};

// A fresh machine (colour VGA unless told otherwise), the fake link and a
// scratch current directory.
class ProgrammerTest : public ::testing::Test {
protected:
    pc::FakeClock clock;
    pc::Headless keys;
    FakeLink link;
    std::filesystem::path dir, oldDir;

    void SetUp() override { resetMachine(pc::Adapter::VgaColour); }
    void TearDown() override {
        if (!oldDir.empty()) std::filesystem::current_path(oldDir);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    // A fresh process as far as the toolkit is concerned, too: the video
    // segment and the menus' first visible items are chosen anew.
    void resetMachine(pc::Adapter a) {
        pc::machine().reset(a, clock, keys);
        tk::resetVideoState();
        tk::resetPick123State();
        tk::resetPickboxState();
    }

    prog::Options options() {
        prog::Options o;
        o.link = &link;
        return o;
    }
    // Start-up only (no menu), for tests that call one routine.
    void startUp() { prog::startUp(options()); }

    // Runs a routine that may end the program; returns the exit status, or -1
    // when it returned normally.
    int call(const std::function<void()>& routine) {
        try {
            routine();
        } catch (const prog::ProgramEnd& e) {
            return e.status;
        }
        return -1;
    }

    void inScratchDir() {
        oldDir = std::filesystem::current_path();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = std::filesystem::temp_directory_path() / ("progtest-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    static void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

    static std::string row(int r) {
        std::string s = pc::rowText(pc::machine(), r);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static std::string screen() { return pc::screenText(pc::machine()); }
};

// A talker file of one S1 record of 16 data bytes (00..0F) at 0000.
inline const char* kTalker16 =
    "S1130000000102030405060708090A0B0C0D0E0F74\n"
    "S9030000FC\n";

}  // namespace progtest
