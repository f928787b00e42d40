// The simulated part running what it was sent: hand-assembled programs go in
// through the native bootstrap loader over the pty and run on the core and
// the part's devices. A program echoes through the SCI; the connection
// test's jump brings the loader back; a jump elsewhere into the boot ROM
// loses the part until it is reset; a program programs EEPROM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "serial/termios2.h"

#include "target_fixture.h"

namespace {

using sim::Phase;

sim::Options coreOptions(const char* part) {
    sim::Options o;
    o.part = part;
    return o;
}

// Waits for TC (the loader's last echo), sets BAUD (9600 baud by default),
// then echoes every character plus one. Position-independent but for the
// register base.
std::vector<uint8_t> echoPlusOne(uint16_t regs, uint8_t baud = 0x30) {
    return {
        0xCE, uint8_t(regs >> 8), uint8_t(regs),  // LDX #regs
        0x1F, 0x2E, 0x40, 0xFC,                   // BRCLR SCSR,X,#TC,*
        0x86, baud, 0xA7, 0x2B,                   // LDAA #baud, STAA BAUD,X
        0x1F, 0x2E, 0x20, 0xFC,                   // loop: BRCLR SCSR,X,#RDRF,*
        0xA6, 0x2F,                               // LDAA SCDR,X
        0x1F, 0x2E, 0x80, 0xFC,                   // BRCLR SCSR,X,#TDRE,*
        0x4C, 0xA7, 0x2F,                         // INCA, STAA SCDR,X
        0x20, 0xF1,                               // BRA loop
    };
}

class Core : public TargetFixture {
protected:
    // Downloads `program` at 1200 baud the way the programmer does (256-byte
    // parts padded with 00) and waits until it runs.
    void download(const std::vector<uint8_t>& program) {
        const sim::PartMap& p = *sim::findPart(target->options().part);
        openLink(1200);
        ASSERT_TRUE(link->writeByte(0xFF));
        std::vector<uint8_t> bytes = program;
        if (!p.endsOnIdle) bytes.resize(size_t(p.ramSize), 0x00);
        for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(exchange(bytes[i]), bytes[i]) << "byte " << i + 1;
        int round = int(target->snapshot().downloads.size()) + (p.endsOnIdle ? 1 : 0);
        ASSERT_TRUE(target->waitUntil([&](const sim::State& s) { return int(s.downloads.size()) >= round; }, 5000));
    }
};

struct EchoCase {
    const char* part;
    uint16_t regs;
};

class CoreEcho : public Core, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(CoreEcho, ADownloadedProgramEchoesThroughTheSciAt9600) {
    start(coreOptions(GetParam().part));
    download(echoPlusOne(GetParam().regs));
    sim::State s = target->snapshot();
    EXPECT_EQ(s.phase, Phase::Talker);
    EXPECT_TRUE(s.running);
    openLink(9600);
    for (uint8_t b : {0x00, 0x41, 0xFE}) EXPECT_EQ(exchange(b), uint8_t(b + 1));
    s = target->snapshot();
    ASSERT_GE(s.received.size(), 3u);
    for (size_t i = s.received.size() - 3; i < s.received.size(); ++i) {
        EXPECT_EQ(s.received[i].baud, 9600);
        EXPECT_FALSE(s.received[i].garbled) << "9600 and the SCI's 9615 agree";
    }
    EXPECT_EQ(s.sent.back().bytes, std::vector<uint8_t>{0xFF});
    EXPECT_EQ(s.ram.at(0x0B), 0x1F) << "the program is in RAM";
    EXPECT_GT(s.instructions, 0u);
    // A byte sent at 1200 reaches the SCI garbled: 01 at 1200 is 80, then 00 with a framing error.
    openLink(1200);
    const size_t before = s.received.size();
    ASSERT_TRUE(link->writeByte(0x01));
    ASSERT_TRUE(target->waitUntil([&](const sim::State& st) { return st.received.size() > before; }, 2000));
    s = target->snapshot();
    EXPECT_TRUE(s.received.back().garbled);
    EXPECT_EQ(s.received.back().seen, (std::vector<uint8_t>{0x80, 0x00}));
}

INSTANTIATE_TEST_SUITE_P(Parts, CoreEcho,
                         ::testing::Values(EchoCase{"A1", 0x1000}, EchoCase{"E9", 0x1000}, EchoCase{"D3", 0x0000}),
                         [](const auto& info) { return std::string(info.param.part); });

// A host port on the part's pseudo-terminal set to a rate termios has no
// name for, raw, through termios2 as a tool sets it.
struct FastPort {
    int fd = -1;
    FastPort(const std::string& path, int baud) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (fd < 0 || tcgetattr(fd, &t) != 0) return;
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        std::string error;
        EXPECT_TRUE(setCustomBaud(fd, baud, error)) << error;
    }
    ~FastPort() {
        if (fd >= 0) ::close(fd);
    }
    // The bytes that come back within `ms` of the last one.
    std::vector<uint8_t> exchange(uint8_t b, int ms) const {
        std::vector<uint8_t> got;
        if (::write(fd, &b, 1) != 1) return got;
        pollfd p{fd, POLLIN, 0};
        uint8_t buf[64];
        while (::poll(&p, 1, ms) > 0) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
            ms = 100;  // the rest of a garbled reply follows at once
        }
        return got;
    }
};

TEST_F(Core, AFastLinePassesBytesOnlyWhenTheHostsRateAndBaudAgree) {
    struct Case {
        int hostBaud;
        uint8_t baud;  // what the program writes to BAUD
        bool agree;
        bool pace = false;  // each character takes its ten bit times at the host's rate
    };
    const Case cases[] = {{62500, 0x01, true},  {125000, 0x00, true},       {62500, 0x30, false},
                          {62500, 0x00, false}, {62500, 0x01, true, true}, {125000, 0x01, false, true}};
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostBaud << " baud, BAUD $" << std::hex << int(c.baud)
                                        << (c.pace ? ", paced" : ""));
        sim::Options o = coreOptions("E9");
        o.pace = c.pace;
        start(o);
        download(echoPlusOne(0x1000, c.baud));
        link->close();
        FastPort port(target->slavePath(), c.hostBaud);
        ASSERT_GE(port.fd, 0);
        std::vector<uint8_t> replies, expected;
        for (uint8_t b : {0x41, 0x55, 0xFE}) {
            const size_t before = target->snapshot().received.size();
            std::vector<uint8_t> back = port.exchange(b, c.agree ? 5000 : 300);
            replies.insert(replies.end(), back.begin(), back.end());
            expected.push_back(uint8_t(b + 1));
            ASSERT_TRUE(target->waitUntil([&](const sim::State& s) { return s.received.size() > before; }, 5000));
            const sim::Received r = target->snapshot().received.back();
            EXPECT_EQ(r.baud, c.hostBaud) << "the part learns the host's rate";
            if (c.agree) {
                EXPECT_FALSE(r.garbled);
                EXPECT_EQ(back, std::vector<uint8_t>{uint8_t(b + 1)});
            } else {
                EXPECT_TRUE(r.garbled);
                EXPECT_NE(r.seen, std::vector<uint8_t>{b}) << "the SCI makes something else of it";
            }
        }
        if (!c.agree) EXPECT_NE(replies, expected) << "the replies come back garbled too";
    }
}

TEST_F(Core, ASecuredPartErasesEepromConfigAndRamBeforeTheDownloadButStillReadsAsSecured) {
    const sim::PartMap& e9 = *sim::findPart("E9");
    const uint16_t configAt = uint16_t(e9.regBase + sim::reg::CONFIG);
    for (bool secured : {false, true}) {
        SCOPED_TRACE(secured ? "secured" : "not secured");
        sim::Options o = coreOptions("E9");
        o.secured = secured;
        o.promStart = {{0xB600, 0x42}};
        o.ramStart = {{0x01F0, 0x77}};
        start(o);
        // After any byte at 9600: send CONFIG as the program reads it, then BRA *.
        download({0xCE, 0x10, 0x00, 0x1F, 0x2E, 0x40, 0xFC, 0x86, 0x30, 0xA7, 0x2B, 0x1F, 0x2E, 0x20, 0xFC, 0xA6,
                  0x2F, 0xA6, 0x3F, 0xA7, 0x2F, 0x20, 0xFE});
        openLink(9600);
        const uint8_t shipped = e9.configShipped;
        EXPECT_EQ(exchange(0x00), secured ? uint8_t(shipped & ~sim::kConfigNosec) : shipped)
            << "CONFIG reads as latched at reset";
        sim::State s = target->snapshot();
        ASSERT_TRUE(s.prom);
        EXPECT_EQ(s.prom->bytes[0xB600], secured ? 0xFF : 0x42);
        EXPECT_EQ(s.ram.at(0x01F0), secured ? 0xFF : 0x77);
        EXPECT_EQ(s.prom->written[configAt], secured) << "the CONFIG cell is erased";
        if (secured) EXPECT_EQ(s.prom->bytes[configAt], 0xFF);
        auto erasures = [](const sim::State& st) {
            return std::count_if(st.notes.begin(), st.notes.end(),
                                 [](const std::string& n) { return n.find("secured part") != std::string::npos; });
        };
        EXPECT_EQ(erasures(s), secured ? 1 : 0);
        // After a reset the erased CONFIG no longer secures the part: nothing is erased again.
        target->reset();
        ASSERT_TRUE(target->waitUntil([](const sim::State& st) { return st.resets == 1; }, 2000));
        EXPECT_EQ(erasures(target->snapshot()), secured ? 1 : 0);
    }
}

TEST_F(Core, TheConnectionTestsJumpRunsBackIntoTheLoaderOnEveryPart) {
    struct Case {
        const char* part;
        uint8_t lo;
    };
    for (Case c : {Case{"A1", 0x40}, Case{"A2", 0x40}, Case{"E2", 0x40}, Case{"E9", 0x54}, Case{"D3", 0x46}}) {
        SCOPED_TRACE(c.part);
        start(coreOptions(c.part));
        download({0x7E, 0xBF, c.lo});
        ASSERT_TRUE(target->waitUntil([](const sim::State& s) { return s.jumpBacks == 1; }, 5000));
        sim::State s = target->snapshot();
        EXPECT_EQ(s.phase, Phase::WaitingForStart);
        EXPECT_FALSE(s.running);
        EXPECT_EQ(s.cpu.pc, 0xBF00 | c.lo) << "the core ran the jump";
        // Test, then Load without a reset: the loader takes the next download.
        ASSERT_TRUE(link->writeByte(0xFF));
        EXPECT_EQ(exchange(0x86), 0x86);
        EXPECT_EQ(target->snapshot().phase, Phase::Downloading);
    }
}

TEST_F(Core, TimeInTheLoaderDoesNotCountTowardsTheCop) {
    start(coreOptions("E9"));
    download({0x7E, 0xBF, 0x54});  // the connection test's jump
    ASSERT_TRUE(target->waitUntil([](const sim::State& s) { return s.jumpBacks == 1; }, 5000));
    ::usleep(100'000);  // the user takes a while before Load: longer than the COP's 16.4 ms
    // loop: LDAA #$55, STAA COPRST, LDAA #$AA, STAA COPRST, BRA loop
    download({0x86, 0x55, 0xB7, 0x10, 0x3A, 0x86, 0xAA, 0xB7, 0x10, 0x3A, 0x20, 0xF4});
    ::usleep(50'000);
    sim::State s = target->snapshot();
    EXPECT_TRUE(s.running);
    for (const std::string& n : s.notes) EXPECT_EQ(n.find("COP"), std::string::npos) << n;
}

TEST_F(Core, ACharacterWrittenJustBeforeTheJumpBackStillGoesOut) {
    start(coreOptions("E9"));
    // LDAA #$41, STAA SCDR, JMP $BF54: the loader starts while the SCI still sends.
    download({0x86, 0x41, 0xB7, 0x10, 0x2F, 0x7E, 0xBF, 0x54});
    ASSERT_TRUE(link->waitReadable(2000));
    EXPECT_EQ(link->readAll(), "A");
    sim::State s = target->snapshot();
    EXPECT_EQ(s.jumpBacks, 1);
    EXPECT_EQ(s.phase, Phase::WaitingForStart);
}

TEST_F(Core, AJumpElsewhereIntoTheBootRomLeavesThePartSilentUntilReset) {
    struct Case {
        const char* part;
        uint8_t lo;  // inside the boot ROM, not the loader's entry
    };
    for (Case c : {Case{"E9", 0x40}, Case{"A1", 0x54}, Case{"D3", 0x40}}) {
        SCOPED_TRACE(c.part);
        start(coreOptions(c.part));
        download({0x7E, 0xBF, c.lo});
        ASSERT_TRUE(target->waitForPhase(Phase::Lost, 5000));
        sim::State s = target->snapshot();
        EXPECT_EQ(s.jumpBacks, 0);
        ASSERT_FALSE(s.notes.empty());
        EXPECT_NE(s.notes.back().find("boot ROM routine the model does not have"), std::string::npos) << s.notes.back();
        ASSERT_TRUE(link->writeByte(0xFF));
        EXPECT_EQ(exchange(0x86), std::nullopt) << "no answer";
        target->reset();
        ASSERT_TRUE(target->waitForPhase(Phase::WaitingForStart, 2000));
        ASSERT_TRUE(link->writeByte(0xFF));
        EXPECT_EQ(exchange(0x86), 0x86) << "answers after the reset";
        EXPECT_EQ(target->snapshot().resets, 1);
    }
}

// Programs $5A into $B600 with EEPGM on for 4 + 4 + 7 * loops cycles, then
// sends what the cell reads at the loader's 1200 baud.
std::vector<uint8_t> programEeprom(uint16_t loops) {
    return {
        0xCE, 0x10, 0x00,                                  // LDX #$1000
        0x6F, 0x35,                                        // CLR BPROT,X
        0x86, 0x02, 0xA7, 0x3B,                            // PPROG = EELAT
        0x86, 0x5A, 0xB7, 0xB6, 0x00,                      // STAA $B600
        0x86, 0x03, 0xA7, 0x3B,                            // PPROG = EELAT | EEPGM
        0x18, 0xCE, uint8_t(loops >> 8), uint8_t(loops),   // LDY #loops
        0x18, 0x09, 0x26, 0xFC,                            // DEY, BNE (7 cycles)
        0x6F, 0x3B,                                        // CLR PPROG,X
        0xB6, 0xB6, 0x00,                                  // LDAA $B600
        0x1F, 0x2E, 0x80, 0xFC,                            // BRCLR SCSR,X,#TDRE,*
        0xA7, 0x2F,                                        // STAA SCDR,X
        0x20, 0xFE,                                        // BRA *
    };
}

TEST_F(Core, AProgramProgramsEepromOnlyWithTheFullPulse) {
    struct Case {
        uint16_t loops;
        uint8_t cell;
        bool shortPulse;
    };
    for (Case c : {Case{2858, 0x5A, false}, Case{1429, 0xFF, true}}) {
        SCOPED_TRACE(c.loops);
        start(coreOptions("E9"));
        download(programEeprom(c.loops));
        ASSERT_TRUE(link->waitReadable(2000));
        std::string got = link->readAll();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(uint8_t(got[0]), c.cell) << "the program's read-back";
        sim::State s = target->snapshot();
        EXPECT_EQ(s.prom->bytes[0xB600], c.cell);
        EXPECT_EQ(s.prom->written[0xB600], !c.shortPulse);
        bool logged = false;
        for (const std::string& n : s.notes) logged |= n.find("EEPGM on for") != std::string::npos;
        EXPECT_EQ(logged, c.shortPulse);
        EXPECT_GE(s.partCycles, 7u * c.loops);
    }
}

// Unpaced, a program that only waits for a byte keeps the part's time
// still, even when its loop calls a subroutine (the talkers serve the COP
// so): pushing the same return address again changes nothing.
TEST_F(Core, APartWaitingInALoopThatCallsASubroutineLetsNoTimePass) {
    start(coreOptions("E9"));
    download({
        0x8E, 0x01, 0xFF,        // LDS #$01FF
        0x8D, 0x05,              // loop: BSR cop
        0xF6, 0x10, 0x2E,        // LDAB SCSR
        0x20, 0xF9,              // BRA loop
        0xC6, 0x55,              // cop: LDAB #$55
        0xF7, 0x10, 0x3A,        // STAB COPRST
        0x53,                    // COMB
        0xF7, 0x10, 0x3A,        // STAB COPRST
        0x39,                    // RTS
    });
    ASSERT_TRUE(target->waitUntil([](const sim::State& s) { return s.running && s.instructions > 0; }, 2000));
    usleep(100'000);
    const sim::State before = target->snapshot();
    usleep(300'000);
    const sim::State after = target->snapshot();
    EXPECT_EQ(after.partCycles, before.partCycles) << "the part ran on for "
                                                   << double(after.partCycles - before.partCycles) / 2000 << " ms";
    EXPECT_EQ(after.instructions, before.instructions);
    EXPECT_EQ(after.notes, std::vector<std::string>{});
}

}  // namespace
