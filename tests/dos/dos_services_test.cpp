/*
 * Checks DOS interrupt services on a headless machine reset to a colour VGA adapter, a fake clock
 * and a null front end, and checks the mapping of host errno values to DOS outcomes. Each test
 * calls a vector through the fixture and reads back the registers the handler left.
 */
#include <gtest/gtest.h>

#include "dos/dos.h"
#include "pc/machine.h"

namespace {

// pc::machine() gives every test the same machine, so SetUp resets it; otherwise vectors and
// handlers from an earlier test would carry over.
struct DosServicesTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front); }

    // AX is set last, so it overrides any AX the caller put in r; the returned copy holds the
    // handler's results.
    pc::Regs call(uint8_t intr, uint16_t ax, pc::Regs r = {}) {
        r.ax = ax;
        m.interrupt(intr, r);
        return r;
    }
};

TEST_F(DosServicesTest, VersionIsFivePointZero) {
    pc::Regs r = call(0x21, 0x3000);
    EXPECT_EQ(r.al(), 5);
    EXPECT_EQ(r.ah(), 0);
}

TEST_F(DosServicesTest, SetVectorThenGetVectorGivesItBack) {
    pc::Regs set;
    set.ds = 0x1234;
    set.dx = 0x0033;
    call(0x21, 0x257B, set);
    pc::Regs got = call(0x21, 0x357B);
    EXPECT_EQ(got.es, 0x1234);
    EXPECT_EQ(got.bx, 0x0033);
}

TEST_F(DosServicesTest, CriticalErrorHandlerAndTheOneAt051AhAnswerFail) {
    EXPECT_EQ(call(0x24, 0x0000).al(), pc::dos::kFail);
    // The handler's far pointer lies in segment 0, with the offset first and the segment two bytes
    // on. Hooking it to vector 60h checks that it answers fail from whichever vector reaches it.
    pc::FarPtr p{m.peekw(0, pc::dos::kFailHandlerPtr + 2), m.peekw(0, pc::dos::kFailHandlerPtr)};
    m.setVector(0x60, p);
    EXPECT_EQ(call(0x60, 0x0000).al(), pc::dos::kFail);
}

TEST_F(DosServicesTest, MultiplexLeavesAlAloneWithNoRequester) {
    EXPECT_EQ(call(0x2F, 0xAB00).ax, 0xAB00);
}

TEST_F(DosServicesTest, HandlerAtAChosenAddressAnswersItsVectorUntilReset) {
    int calls = 0;
    m.installHandlerAt({0x1000, 0x0033}, [&](pc::Regs& r) { ++calls, r.bx = 7; });
    m.setVector(0x7B, {0x1000, 0x0033});
    EXPECT_EQ(call(0x7B, 0).bx, 7);
    m.reset(pc::Adapter::VgaColour, clock, front);
    m.setVector(0x7B, {0x1000, 0x0033});
    EXPECT_EQ(call(0x7B, 0).bx, 0) << "reset forgets the handler";
    EXPECT_EQ(calls, 1);
}

TEST(HostErrors, LinuxErrorsBecomeDosOutcomes) {
    struct Case {
        int err;
        pc::FsStatus::Kind kind;
        uint8_t code;
    } cases[] = {
        {ENOENT, pc::FsStatus::DosError, 2}, {ENOTDIR, pc::FsStatus::DosError, 3},
        {EACCES, pc::FsStatus::DosError, 5}, {ENOTEMPTY, pc::FsStatus::DosError, 5},
        {EIO, pc::FsStatus::Critical, 12},
    };
    for (const Case& c : cases) {
        pc::FsStatus s = pc::statusOfErrno(c.err);
        EXPECT_EQ(s.kind, c.kind) << "errno " << c.err;
        EXPECT_EQ(s.code, c.code) << "errno " << c.err;
    }
}

}  // namespace
