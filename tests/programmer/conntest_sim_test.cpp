// The connection test over a real pseudo-terminal against the simulated part:
// the bytes on the wire for both kinds of part, and every failure report.
#include "sim_support.h"

namespace {

using progtest::SimTest;

struct PartWire {
    const char* part;
    char key;
    std::vector<uint8_t> wire;
    int16_t confirmed;  // echoes awaited and matched
};

std::vector<uint8_t> filled(std::vector<uint8_t> head, size_t total) {
    head.resize(total, 0x00);
    return head;
}

TEST_F(SimTest, ConnectionTestSendsTheJumpAndFillsOnlyThePartsThatNeedIt) {
    const PartWire cases[] = {
        {"A1", '1', filled({0xFF, 0x7E, 0xBF, 0x40}, 257), 255},
        {"A2", 'A', filled({0xFF, 0x7E, 0xBF, 0x40}, 257), 255},
        {"E2", 'E', filled({0xFF, 0x7E, 0xBF, 0x40}, 257), 255},
        {"E9", '9', {0xFF, 0x7E, 0xBF, 0x54}, 3},
        {"D3", 'D', {0xFF, 0x7E, 0xBF, 0x46}, 3},
    };
    for (const PartWire& c : cases) {
        SCOPED_TRACE(c.part);
        start(realPart(c.part), c.key);  // the part's core runs the jump
        keys.enter();
        ASSERT_EQ(call(prog::CONNTEST), -1);
        EXPECT_EQ(prog::state().confirmed, c.confirmed);
        // Let the line go idle long enough for an idle-ending part to act.
        ASSERT_TRUE(target->waitUntil([](const sim::State& s) { return s.jumpBacks == 1; }, 3000));
        sim::State s = target->snapshot();
        EXPECT_EQ(s.receivedBytes(), c.wire);
        EXPECT_EQ(s.speedsSeen(), std::vector<int>{1200});
        EXPECT_EQ(s.phase, sim::Phase::WaitingForStart) << "the part is back in its loader";
        EXPECT_EQ(row(11), "Verifying connection to HC11");
        EXPECT_EQ(row(13), "         Please Wait");
        EXPECT_EQ(row(15), "The HC11 is responding correctly.");
        EXPECT_EQ(row(16), "Hit Enter to continue ?");
        EXPECT_FALSE(hostLink->isOpen());
        target.reset();
    }
}

struct ConnFault {
    const char* what;
    std::vector<sim::Fault> faults;
    const char* keys;                 // the answer to "Hit Return to End", if asked
    std::vector<std::string> report;  // rows 14 on
};

TEST_F(SimTest, ConnectionTestReportsEachFailedStep) {
    using F = sim::Fault;
    const ConnFault cases[] = {
        {"no target", {{F::NoEchoFrom, sim::Phase::Downloading, 1}}, "",
         {"HC11 NOT RESPONDING TO VALUE", "Connection step 1 (JMP) failed."}},
        {"a stray byte before the first echo is passed over", {{F::StrayBefore, sim::Phase::Downloading, 1}}, "\r",
         {"", "The HC11 is responding correctly.", "Hit Enter to continue ?"}},
        {"the echo and a stray byte together: the echo decides", {{F::TwoAtOnce, sim::Phase::Downloading, 1}}, "\r",
         {"", "The HC11 is responding correctly.", "Hit Enter to continue ?"}},
        {"one wrong echo at 7E is passed over, then nothing comes",
         {{F::WrongEchoAt, sim::Phase::Downloading, 1}}, "",
         {"HC11 NOT RESPONDING TO VALUE", "Connection step 1 (JMP) failed."}},
        {"a second wrong byte at 7E",
         {{F::StrayBefore, sim::Phase::Downloading, 1}, {F::WrongEchoAt, sim::Phase::Downloading, 1, 0, 0x11}}, "\r",
         {"Value Returned Wrong", "Value Sent =  126", "Value Received from HC11 = 17",
          "Hit Return to End?", "Connection step 1 (JMP) failed."}},
        {"wrong echo at jumpHi", {{F::WrongEchoAt, sim::Phase::Downloading, 2}}, "\r",
         {"Value Returned Wrong", "Value Sent =  191", "Value Received from HC11 = 64",
          "Hit Return to End?", "Connection step 2 BF failed."}},
        {"wrong echo at jumpLo", {{F::WrongEchoAt, sim::Phase::Downloading, 3, 0, 0x41}}, "\r",
         {"Value Returned Wrong", "Value Sent =  64", "Value Received from HC11 = 65",
          "Hit Return to End?", "Connection step 3 40 failed."}},
        {"no echo in the fill", {{F::NoEchoFrom, sim::Phase::Downloading, 10}}, "",
         {"HC11 NOT RESPONDING TO VALUE", "Connection step  10  (00) failed.     Step  10"}},
    };
    for (const ConnFault& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Options o = part("A1");
        o.faults = c.faults;
        // A stray byte comes well ahead of its echo, so that a busy host still
        // reads the two apart (together, the stray would decide).
        o.strayGapUs = 200'000;
        start(o, '1');
        for (const char* k = c.keys; *k; ++k) *k == '\r' ? (void)keys.enter() : (void)keys.text(std::string(1, *k));
        bool passes = c.report.size() == 3 && c.report[1] == "The HC11 is responding correctly.";
        EXPECT_EQ(call(prog::CONNTEST), passes ? -1 : 1);
        std::vector<std::string> report = rows(14, 13 + int(c.report.size()));
        // The answer typed at a prompt stays on its row.
        for (std::string& r : report)
            if (r.rfind("Hit Return to End?", 0) == 0 || r.rfind("Hit Enter to continue ?", 0) == 0)
                r = r.substr(0, r.find('?') + 1);
        EXPECT_EQ(report, c.report);
        EXPECT_FALSE(hostLink->isOpen()) << "the port is closed on every way out";
        target.reset();
    }
}

}  // namespace
