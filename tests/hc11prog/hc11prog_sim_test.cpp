// hc11prog as users run it, against hc11sim processes on pseudo-terminals
// (real termios on both sides) and real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cstring>
#include <functional>
#include <sstream>

#include "hc11prog/talker_image.h"
#include "parts/parts.h"
#include "tests/support/hc11sim_process.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// S1 records of `bytes` from `first`, 16 to a record.
std::string s19(uint16_t first, const std::vector<uint8_t>& bytes) {
    std::string out;
    char t[16];
    for (size_t at = 0; at < bytes.size(); at += 16) {
        size_t n = std::min<size_t>(16, bytes.size() - at);
        uint16_t a = uint16_t(first + at);
        // The S1 checksum is the one's complement of the low byte of count, address bytes and
        // data; count is n + 3 for two address bytes and the checksum. One byte 0x12 at 0x1000: 4
        // + 0x10 + 0x00 + 0x12 = 0x26, written as D9.
        unsigned sum = unsigned(n + 3) + (a >> 8) + (a & 0xFF);
        std::snprintf(t, sizeof t, "S1%02X%04X", unsigned(n + 3), a);
        out += t;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(t, sizeof t, "%02X", bytes[at + i]);
            out += t;
            sum += bytes[at + i];
        }
        std::snprintf(t, sizeof t, "%02X\n", ~sum & 0xFF);
        out += t;
    }
    // Every output ends with the same S9 end record.
    return out + "S9030000FC\n";
}

// Address -> byte of the S1 records of a file.
std::map<unsigned, uint8_t> imageOf(const std::string& text) {
    std::map<unsigned, uint8_t> image;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Only S1 records hold data; S0, S9 and other lines are skipped.
        if (line.rfind("S1", 0) != 0) continue;
        unsigned count = std::stoul(line.substr(2, 2), nullptr, 16), a = std::stoul(line.substr(4, 4), nullptr, 16);
        // count covers two address bytes and the checksum, so a record holds count - 3 data bytes;
        // the checksum is not checked, and a repeated address keeps its last byte.
        for (unsigned i = 0; i + 3 < count; ++i) image[a + i] = uint8_t(std::stoul(line.substr(8 + 2 * i, 2), nullptr, 16));
    }
    return image;
}

std::vector<uint8_t> pattern(int count, int seed) {
    std::vector<uint8_t> v;
    // The seed gives each part or case its own bytes, so a file written from the wrong part
    // differs.
    for (int i = 0; i < count; ++i) v.push_back(uint8_t(i * 7 + seed * 31 + (i >> 8)));
    return v;
}

struct Result {
    // status stays -1 only if no exit status was set.
    int status = -1;
    std::string out, err;
};

class Hc11progSim : public ::testing::Test {
protected:
    fs::path dir;
    std::vector<std::unique_ptr<testsupport::SimProcess>> sims;

    void SetUp() override {
        // The directory is named by process and test so runs side by side do not meet, and it is
        // cleared first so files from an earlier run cannot pass a check.
        dir = fs::temp_directory_path() /
              ("hc11prog_sim_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        for (auto& sim : sims) sim->stop();
        // On failure the directory, with each hc11sim log, is kept for inspection.
        if (!HasFailure()) fs::remove_all(dir);
    }

    // Starts hc11sim as `part` with its link at dir/name; returns the link path.
    std::string startSim(const std::string& part, const std::string& name, std::vector<std::string> extra = {}) {
        const std::string link = (dir / name).string();
        std::vector<std::string> args = {"hc11sim", "--part", part, "--link", link, "--log", (dir / (name + ".log")).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.erase(args.begin());  // the program's name; SimProcess gives it
        sims.push_back(std::make_unique<testsupport::SimProcess>(args, "", HC11SIM_EXE));
        // pty is printed to show what the process reached before failing.
        EXPECT_TRUE(sims.back()->started()) << "hc11sim did not start: " << sims.back()->pty;
        return link;
    }

    // Runs hc11prog in dir; with `onErrLine`, called for every stderr line as it comes.
    Result prog(std::vector<std::string> args, const std::vector<std::string>& env = {},
             const std::function<void(const std::string&)>& onErrLine = {}) {
        int out[2], err[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        // argv[0] for the child.
        args.insert(args.begin(), "hc11prog");
        pid_t pid = fork();
        if (pid == 0) {
            // 126 and 127 mark a failed chdir or exec, so they cannot pass for an hc11prog status.
            if (chdir(dir.c_str()) != 0) _exit(126);
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            // The device then comes only from the arguments or from env, never from the user's
            // environment.
            unsetenv("HC11PROG_DEVICE");
            // putenv keeps the pointer it is given, so each string is copied to outlive this loop.
            for (const auto& e : env) putenv(strdup(e.c_str()));
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(HC11PROG_EXE, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        Result r;
        pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        std::string line;
        // Both pipes are read until both close, so a full stderr pipe cannot stall the child while
        // stdout is read.
        for (int open = 2; open > 0;) {
            // No output for 120 s, or a poll error, stops the reading.
            if (poll(p, 2, 120000) <= 0) break;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[512];
                ssize_t n = read(p[i].fd, buf, sizeof buf);
                // End of file closes the pipe and sets its fd to -1, which poll ignores.
                if (n <= 0) {
                    close(p[i].fd);
                    p[i].fd = -1;
                    --open;
                    continue;
                }
                (i ? r.err : r.out).append(buf, size_t(n));
                if (i && onErrLine)
                    for (ssize_t k = 0; k < n; ++k) {
                        if (buf[k] != '\n') line += buf[k];
                        else onErrLine(line), line.clear();
                    }
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal reports 128 plus the signal, as shells do.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return r;
    }
};

TEST_F(Hc11progSim, InfoOnEachPartReadsConfigBprotAndSecurityFromThePart) {
    for (const char* name : {"A1", "A2", "E2", "E9", "D3"}) {
        SCOPED_TRACE(name);
        const parts::PartMap& p = *parts::findPart(name);
        std::vector<std::string> extra;
        uint8_t config = p.configShipped;
        // With a CONFIG that is not as shipped (bit 2 cleared), the value shown must have been
        // read from the part.
        if (p.hasConfig && !p.eepromMovable) {  // a CONFIG other than as shipped, so the value shown is read
            config = uint8_t(p.configShipped & ~0x04);
            const fs::path pre = dir / (std::string(name) + "-config.s19");
            std::ofstream(pre) << s19(uint16_t(p.regBase + parts::reg::CONFIG), {config});
            extra = {"--eeprom", pre.string()};
        }
        const std::string link = startSim(name, std::string("sim") + name, extra);
        // The device from the environment alone.
        Result r = prog({"--part", name, "--json", "info"}, {"HC11PROG_DEVICE=" + link});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        char hex[8];
        std::snprintf(hex, sizeof hex, "$%02X", config);
        EXPECT_EQ(r.out.find(std::string("\"config\":\"") + hex) != std::string::npos, p.hasConfig) << r.out;
        EXPECT_EQ(r.out.find("\"nosec\":\"1") != std::string::npos, p.hasConfig) << r.out;
        EXPECT_EQ(r.out.find("\"bprot\":\"$1F\"") != std::string::npos, p.hasBprot) << r.out;
        // Only the D3 reports a bootrom-id.
        EXPECT_EQ(r.out.find("\"bootrom-id\"") != std::string::npos, p.alias == "D3") << r.out;
        EXPECT_NE(r.out.find("\"result\":\"ok\""), std::string::npos) << r.out;
    }
}

TEST_F(Hc11progSim, ReadOfEachRegionMatchesWhatThePartHolds) {
    struct Case {
        const char* part;
        const char* region;
        const char* file;
        uint16_t preloadAt;  // 0: nothing preloaded in the region
        int count;
    };
    const Case cases[] = {
        {"A1", "eeprom", "a1ee.s19", 0xB600, 512},  {"E2", "eeprom", "e2ee.bin", 0xF800, 2048},
        {"E9", "eeprom", "e9ee.s19", 0xB600, 512},  {"E9", "D000-D1FF", "e9ep.bin", 0xD000, 512},
        {"D3", "F000-F0FF", "d3ep.s19", 0xF000, 256}, {"A1", "ram", "a1ram.bin", 0, 256},
        {"E2", "registers", "e2reg.s19", 0, 64},
    };
    // n numbers each case's preload file, simulator and pattern seed.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.region);
        const parts::PartMap& p = *parts::findPart(c.part);
        std::vector<std::string> extra;
        std::vector<uint8_t> held = pattern(c.count, n);
        if (c.preloadAt) {
            const fs::path pre = dir / ("pre" + std::to_string(n) + ".s19");
            std::ofstream(pre) << s19(c.preloadAt, held);
            extra = {"--eeprom", pre.string()};
        }
        const std::string link = startSim(c.part, "sim" + std::to_string(n++), extra);
        Result r = prog({"--device", link, "--part", c.part, "read", c.region, "-o", c.file});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const std::string text = slurp(dir / c.file);
        std::vector<uint8_t> got;
        // The first address expected: the preload address, else RAM base or register base.
        uint16_t first = c.preloadAt ? c.preloadAt : (std::string(c.region) == "ram" ? p.ramBase : p.regBase);
        // .bin output holds raw bytes; .s19 is parsed back into an image.
        if (std::string(c.file).ends_with(".bin")) {
            got.assign(text.begin(), text.end());
        } else {
            auto image = imageOf(text);
            ASSERT_EQ(image.begin()->first, first);
            for (auto& [a, b] : image) got.push_back(b);
        }
        ASSERT_EQ(got.size(), size_t(c.count));
        if (c.preloadAt) {
            EXPECT_EQ(got, held);
        } else if (std::string(c.region) == "ram") {  // the talker is what RAM holds
            const auto& t = hc11prog::talkerFor(p);
            EXPECT_TRUE(std::equal(t.begin(), t.end(), got.begin()));
        } else {  // the registers as the talker set them: 9600 baud, transmitter and receiver on
            // Read back at their register offsets in the 64-byte block.
            EXPECT_EQ(got[parts::reg::BAUD], 0x30);
            EXPECT_EQ(got[parts::reg::SCCR2], 0x0C);
        }
    }
}

TEST_F(Hc11progSim, ADamagedReplyIsRetriedAndTheFileIsExact) {
    const std::vector<uint8_t> held = pattern(512, 3);
    std::ofstream(dir / "pre.s19") << s19(0xB600, held);
    // The 40th byte the talker sends (inside the first READ block) goes out wrong, once.
    const std::string link =
        startSim("A1", "sim", {"--eeprom", (dir / "pre.s19").string(), "--fault", "wrong:talker:40:1:5A"});
    Result r = prog({"--device", link, "--part", "A1", "--json", "read", "eeprom", "-o", "ee.bin"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The one bad byte costs exactly one retry.
    EXPECT_NE(r.out.find("\"retries\":1"), std::string::npos) << r.out;
    const std::string text = slurp(dir / "ee.bin");
    EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), held);
}

TEST_F(Hc11progSim, APartThatVanishesMidReadEndsWithTheAddressAndLeavesTheOldFile) {
    const std::string link = startSim("A1", "sim", {"--pace"});
    const pid_t sim = sims.back()->pid;
    std::ofstream(dir / "backup.s19") << "what was there\n";
    bool killed = false;
    Result r = prog({"--device", link, "--part", "A1", "read", "0000-0FFF", "-o", "backup.s19"}, {},
                 [&](const std::string& line) {
                     // The part is killed once progress passes 1024 of 4096 bytes, in the middle
                     // of the read.
                     if (!killed && line.find("1024 of 4096") != std::string::npos) {
                         kill(sim, SIGKILL);
                         killed = true;
                     }
                 });
    ASSERT_TRUE(killed) << r.err;
    // 3 is the status for a device that fails, as for an absent device below.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find(link), std::string::npos) << r.err;
    // The address reached is named, and lies below $1000.
    EXPECT_NE(r.err.find(" at $0"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir / "backup.s19"), "what was there\n");
    // No temporary file named with ".backup.s19." may be left beside the backup.
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".backup.s19."), std::string::npos) << "left: " << e.path();
}

TEST_F(Hc11progSim, FourPartsAreReadAtOnceEachIntoItsOwnFile) {
    std::vector<std::string> links;
    std::vector<std::vector<uint8_t>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(pattern(512, 10 + i));
        const fs::path pre = dir / ("pre" + std::to_string(i) + ".s19");
        std::ofstream(pre) << s19(0xB600, held.back());
        links.push_back(startSim("A1", "part" + std::to_string(i), {"--eeprom", pre.string()}));
    }
    // A list and repeated --device together.
    Result r = prog({"--device", links[0] + "," + links[1], "--device", links[2], "--device", links[3], "--part", "A1",
                  "read", "eeprom", "-o", "ee.s19"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(links[i]);
        // With several devices each file takes its device name as a suffix: ee-part0.s19 and so
        // on.
        auto image = imageOf(slurp(dir / ("ee-part" + std::to_string(i) + ".s19")));
        std::vector<uint8_t> got;
        for (auto& [a, b] : image) got.push_back(b);
        EXPECT_EQ(got, held[i]);
        // One table row per device: device, result, bytes.
        std::istringstream table(r.out);
        bool row = false;
        for (std::string line; std::getline(table, line);)
            if (line.rfind(links[i] + " ", 0) == 0)
                row = line.find(" ok ") != std::string::npos && line.find(" 512 ") != std::string::npos;
        EXPECT_TRUE(row) << r.out;
    }
    // No single file under the name given is written when there are several devices.
    EXPECT_FALSE(fs::exists(dir / "ee.s19"));
}

TEST_F(Hc11progSim, EepromOfAPartWhoseConfigSaysSecuredIsNotReadOverAGoodBackup) {
    const parts::PartMap& p = *parts::findPart("A1");
    const uint8_t secured = uint8_t(p.configShipped & ~0x08);  // NOSEC = 0
    std::ofstream(dir / "pre.s19") << s19(uint16_t(p.regBase + parts::reg::CONFIG), {secured});
    const std::string link = startSim("A1", "sim", {"--eeprom", (dir / "pre.s19").string()});
    std::ofstream(dir / "backup.s19") << "a good backup\n";
    Result r = prog({"--device", link, "--part", "A1", "read", "eeprom", "-o", "backup.s19"});
    // Status 4 for a secured part, and the backup is left as it was.
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("secured"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir / "backup.s19"), "a good backup\n");
    // The registers are not erased by security: read as asked. EEPROM when the user insists.
    EXPECT_EQ(prog({"--device", link, "--part", "A1", "read", "registers", "-o", "regs.bin"}).status, 0);
    // --read-secured reads the EEPROM anyway, as a full image of eepromSize bytes.
    Result insisted = prog({"--device", link, "--part", "A1", "--read-secured", "read", "eeprom", "-o", "backup.s19"});
    EXPECT_EQ(insisted.status, 0) << insisted.err;
    EXPECT_EQ(imageOf(slurp(dir / "backup.s19")).size(), size_t(p.eepromSize));
}

// On a terminal (tmux) the progress is one line rewritten in place; piped,
// it is plain lines (the vanished-part test reads those).
TEST_F(Hc11progSim, ProgressOnATerminalIsOneLineRewrittenInPlace) {
    // tmux gives hc11prog a real terminal for its stderr.
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const std::string link = startSim("A1", "sim", {"--pace"});
    // A socket of its own per process keeps this tmux server apart from any other.
    const std::string sock = "hc11prog-" + std::to_string(getpid());
    const std::string done = (dir / "done").string();
    // The status goes to a file, and the pane stays open 30 s so it can still be captured.
    const std::string cmd = std::string("tmux -L ") + sock + " -f /dev/null new-session -d -s p -x 100 -y 10 '" +
                            HC11PROG_EXE + " --device " + link + " --part A1 read 0000-03FF -o " +
                            (dir / "ram.bin").string() + "; echo STATUS=$? > " + done + "; sleep 30'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Waits up to 600 × 50 ms = 30 s for the status file.
    for (int i = 0; i < 600 && !fs::exists(done); ++i) {
        timespec ts{0, 50'000'000};
        nanosleep(&ts, nullptr);
    }
    std::string screen;
    if (FILE* f = popen(("tmux -L " + sock + " capture-pane -p -t p").c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f)) screen += buf;
        pclose(f);
    }
    std::system(("tmux -L " + sock + " kill-server 2>/dev/null").c_str());
    EXPECT_EQ(slurp(done), "STATUS=0\n") << screen;
    // The in-place form is "n/total bytes"; the plain-line form reads "n of total bytes" and must
    // not appear.
    EXPECT_NE(screen.find("1024/1024 bytes"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("of 1024 bytes"), std::string::npos) << "plain lines on a terminal:\n" << screen;
    EXPECT_NE(screen.find(link + " "), std::string::npos) << screen;
}

TEST_F(Hc11progSim, UsageAndCommandsNotBuiltHaveTheirOwnStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // 2 is for usage errors, 3 for a device that cannot be used and 5 for write, which is not
    // built.
    const Case cases[] = {
        {{"--device", "/dev/null", "info"}, 2},                                  // no part
        {{"--device", "/dev/null", "--part", "A1", "read", "eprom", "-o", "x.s19"}, 2},  // the A1 has none
        {{"--device", "/dev/null", "--part", "A1", "read", "eeprom", "-o", "x.txt"}, 2},
        {{"--part", "A1", "info"}, 2},                                           // no device anywhere
        {{"--device", "/dev/null", "--part", "A1", "write", "x.s19"}, 5},
        {{"--device", "/dev/null," + (dir / "null").string(), "--part", "A1", "read", "eeprom", "-o", "x.s19"},
         2},  // both would write x-null.s19
        {{"--device", (dir / "absent").string(), "--part", "A1", "info"}, 3},
        {{"--device", "/dev/null", "--part", "A1", "info"}, 3},                  // not a serial device
    };
    for (const Case& c : cases) {
        Result r = prog(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        // Every failing status comes with a message on stderr.
        EXPECT_FALSE(r.err.empty()) << c.args.back();
    }
}

}  // namespace
