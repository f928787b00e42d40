// The programmer as separate programs, one after another, against one running
// hc11sim: each session is a process of its own (as a user starts loadall
// again) that tests the connection and loads a file; hc11sim then writes the
// part's PROM as its image.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_support.h"
#include "tests/support/hc11sim_process.h"

namespace {

using progtest::imageOf;
using progtest::s1;

namespace fs = std::filesystem;

int countIn(const std::string& path, const std::string& what) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void sleepMs(int ms) {
    timespec ts{ms / 1000, long(ms % 1000) * 1'000'000};
    nanosleep(&ts, nullptr);
}

// Sleeps until `log` holds `what` more than `before` times (5 s at most).
void awaitInLog(const std::string& log, const std::string& what, int before) {
    for (int i = 0; i < 500 && countIn(log, what) <= before; ++i) sleepMs(10);
}

// The host link; opening it at 9600 baud first waits (sleeping) until
// hc11sim's log shows one talker start more than when the session began,
// and a little longer: the time a user takes to type the file name.
class LogGate final : public progtest::GatedLink {
public:
    LogGate(std::unique_ptr<pc::SerialLink> inner, std::string log)
        : GatedLink(std::move(inner)), log_(std::move(log)), talkersBefore_(countIn(log_, kTalker)) {}

private:
    void beforeTalkerPhase() override {
        awaitInLog(log_, kTalker, talkersBefore_);
        sleepMs(200);  // the talker waits for the loader's last echo before it takes 9600 baud
    }
    static constexpr const char* kTalker = "phase: talker";
    std::string log_;
    int talkersBefore_;
};

class Hc11SimSessions : public progtest::ProgrammerTest {
protected:
    pc::HostClock hostClock;
    std::unique_ptr<testsupport::SimProcess> sim;
    std::string pty, log, image;

    void SetUp() override {
        resetMachine(pc::Adapter::VgaColour);
        inScratchDir();
        progtest::copyBuiltTalkers();
        log = (dir / "hc11sim.log").string();
        image = (dir / "programmed.s19").string();
    }
    void TearDown() override {
        if (sim) stopSim();
        ProgrammerTest::TearDown();
    }

    // hc11sim as an A1, its messages (every byte) to the log. The A1 ends its
    // download when its RAM is full, not after an idle line, so a session
    // held up on a busy machine still sends the bytes the part expects.
    void startSim() {
        sim = std::make_unique<testsupport::SimProcess>(
            std::vector<std::string>{"--part", "A1", "--verbose", "--image", image}, log);
        pty = sim->pty;
        ASSERT_TRUE(sim->started()) << pty;
    }
    void stopSim() {
        const int status = sim->stop();
        sim.reset();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // One session in a process of its own: Test, then Load of `file`, as a
    // user would. Empty when both succeeded, else what went wrong and the
    // screen.
    std::string session(const std::string& file) {
        const std::string report = file + ".session";
        pid_t child = fork();
        if (child < 0) return "cannot fork";
        if (child == 0) _exit(runSession(file, report));
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
        std::ifstream in(report), simLog(log);
        std::string logText((std::istreambuf_iterator<char>(simLog)), {});
        if (logText.size() > 3000) logText = "..." + logText.substr(logText.size() - 3000);
        return "status " + std::to_string(status) + "\n" + std::string((std::istreambuf_iterator<char>(in)), {}) +
               "\nhc11sim's log:\n" + logText;
    }

private:
    static constexpr const char* kJumpBack = "jumped back into the bootstrap loader";
    int runSession(const std::string& file, const std::string& report) {
        pc::machine().reset(pc::Adapter::VgaColour, hostClock, keys);
        LogGate gate(pc::makeHostSerialLinkOn(pty), log);
        prog::Options po;
        po.link = &gate;
        prog::startUp(po);
        keys.clear();
        keys.text("1");
        auto fail = [&](const char* what) {
            std::ofstream(report) << what << "\n" << screen();
            return 1;
        };
        if (call(prog::PARTSELECT) != -1) return fail("the part selection ended the program");
        keys.clear();
        pc::machine().console().cls();
        keys.enter();
        const int jumpsBefore = countIn(log, kJumpBack);
        if (call(prog::CONNTEST) != -1 || row(15) != "The HC11 is responding correctly.") return fail("Test");
        // The part runs the test's jump back into its loader once the line
        // has been idle; the user reads the result meanwhile.
        awaitInLog(log, kJumpBack, jumpsBefore);
        keys.clear();
        pc::machine().console().cls();
        keys.line(file).line("Y");
        if (call(prog::LOADPROM) != -1 || row(1) != "PROM has been programmed and should be running program.")
            return fail("Load");
        return 0;
    }
};

// Session k's program: LDAA #k, BRA *, and cells that hold FF, at its own
// place in the EEPROM.
std::string sessionFile(int k) {
    return s1(uint16_t(0xB600 + 0x20 * k), {0x86, uint8_t(k), 0x20, 0xFE, 0xFF, 0xFF, 0x3C, 0xFF}) +
           "\nS9030000FC\n";
}

TEST_F(Hc11SimSessions, EachNewProgrammerSessionFindsThePartInItsLoaderAndProgramsIt) {
    startSim();
    std::map<uint16_t, uint8_t> all;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("session " + std::to_string(k + 1));
        const std::string file = "s" + std::to_string(k) + ".s19";
        write(file, sessionFile(k));
        EXPECT_EQ(session(file), "");
        auto cells = imageOf(file);
        all.insert(cells.begin(), cells.end());
    }
    stopSim();
    std::map<uint16_t, uint8_t> held;
    for (auto [address, value] : imageOf(image))
        if (all.count(address)) held[address] = value;
    EXPECT_EQ(held, all);
    EXPECT_EQ(countIn(log, "reset: back in the bootstrap loader"), 2) << "one reset for each later session";
}

TEST_F(Hc11SimSessions, TheImageMatchesTheLoadedFileWhereItHasBytesFFCellsIncluded) {
    if (std::system("command -v srec_cmp >/dev/null") != 0) GTEST_SKIP() << "srec_cmp (srecord) is not installed";
    startSim();
    write("p.s19", sessionFile(1));
    ASSERT_EQ(session("p.s19"), "");
    stopSim();
    const std::string cmp = "srec_cmp p.s19 " + image + " -crop -within p.s19 >cmp.out 2>&1";
    const int status = std::system(cmp.c_str());
    std::ifstream out("cmp.out");
    EXPECT_EQ(status, 0) << std::string((std::istreambuf_iterator<char>(out)), {});
}

}  // namespace
