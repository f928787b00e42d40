/*
 * Tests for the single machine that pc::machine() returns: 20-bit address wrap, the key queue, the
 * tick counter against the clock, video memory per adapter, the ROM, services fitted at reset and
 * per-machine state. Every test's fixture resets that same machine with a fake clock and a null
 * front end, so each test begins from a freshly reset machine.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/bda.h"
#include "pc/machine.h"

namespace {

struct MachineTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    // A reference to the one shared machine, not a copy; SetUp's reset is what keeps one test's
    // memory, keys and state out of the next.
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front); }
};

TEST_F(MachineTest, AddressesWrapAtTwentyBits) {
    // FFFF0h plus 10h is 100000h, one past 20 bits, so the write lands at 0000:0000 and the read
    // there sees it.
    m.poke(0xFFFF, 0x0010, 0x5A);  // FFFF0h + 10h wraps to 0
    EXPECT_EQ(m.peek(0, 0), 0x5A);
}

// Holds fifteen keys, refuses the sixteenth, gives them back first in first out, and a pop from
// the empty queue fails.
TEST_F(MachineTest, KeyBufferIsAQueueOfFifteenKeys) {
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(m.pushKey(uint8_t('a' + i), 0x1E));
    EXPECT_FALSE(m.pushKey('z', 0x2C)) << "the sixteenth key must be refused";
    uint8_t ch, scan;
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(m.popKey(ch, scan));
        EXPECT_EQ(ch, 'a' + i);
    }
    EXPECT_FALSE(m.popKey(ch, scan));
}

TEST_F(MachineTest, TickCounterFollowsTheClockAndRollsOverAtMidnight) {
    clock.wall = {2026, 1, 1, 23, 59, 59, 0};
    clock.now = 0;
    // SetUp's reset ran before the wall time was set, so this second reset is needed for the tick
    // count to start one second before midnight.
    m.reset(pc::Adapter::VgaColour, clock, front);
    uint32_t before = m.ticks();
    EXPECT_GT(before, pc::bda::kTicksPerDay - 20);
    clock.now += 2'000'000;  // two seconds later: past midnight
    EXPECT_LT(m.ticks(), 40u);
    EXPECT_EQ(pc::bda::peek(m, pc::bda::kMidnightFlag), 1);
}

TEST_F(MachineTest, AbsentVideoMemoryDoesNotHoldAWrite) {
    // On the CGA nothing answers at B000h, so the word read back differs, while B800h keeps it.
    m.reset(pc::Adapter::Cga, clock, front);
    m.pokew(0xB000, 0x0FA0, 0x55AA);
    EXPECT_NE(m.peekw(0xB000, 0x0FA0), 0x55AA);
    m.pokew(0xB800, 0x0FA0, 0x55AA);
    EXPECT_EQ(m.peekw(0xB800, 0x0FA0), 0x55AA);
}

// poke leaves ROM unchanged, setRomByte changes it, and the next reset puts back the standard
// byte.
TEST_F(MachineTest, RomRefusesProgramWritesButATestCanFitAnotherModelByte) {
    ASSERT_EQ(m.peek(pc::rom::kSegment, pc::rom::kModelByte), 0xFC);
    m.poke(pc::rom::kSegment, pc::rom::kModelByte, 0xFB);
    EXPECT_EQ(m.peek(pc::rom::kSegment, pc::rom::kModelByte), 0xFC) << "ROM is read-only to programs";
    m.setRomByte(pc::rom::kModelByte, 0xFB);
    EXPECT_EQ(m.peek(pc::rom::kSegment, pc::rom::kModelByte), 0xFB);
    m.reset(pc::Adapter::VgaColour, clock, front);
    EXPECT_EQ(m.peek(pc::rom::kSegment, pc::rom::kModelByte), 0xFC) << "a reset fits the standard ROM again";
}

// Services fitted by rooms above the machine: each note says which service
// ran and whether the video BIOS (interrupt 10h) was in place by then.
std::string fittedNotes;
// Writes a capital letter if vector 10h already has a nonzero segment when the service runs.
void noteFirst(pc::Machine& m) { fittedNotes += m.vector(0x10).seg ? "A" : "a"; }
void noteSecond(pc::Machine& m) { fittedNotes += m.vector(0x10).seg ? "B" : "b"; }

// noteFirst is registered twice but runs once per reset, in first-registration order, so two
// resets give "AB" twice.
TEST_F(MachineTest, FittedServicesRunAtEveryResetOnceEachInOrderAfterTheBios) {
    pc::Machine::fitAtEveryReset(noteFirst);
    pc::Machine::fitAtEveryReset(noteSecond);
    pc::Machine::fitAtEveryReset(noteFirst);
    fittedNotes.clear();
    m.reset(pc::Adapter::VgaColour, clock, front);
    m.reset(pc::Adapter::Mda, clock, front);
    EXPECT_EQ(fittedNotes, "ABAB");
}

struct RoomState {
    // Keeps the reset count at construction, so the test can show a fresh object was built after
    // the latest reset.
    explicit RoomState(pc::Machine& m) : made(m.resetCount()) {}
    uint64_t made;
    int value = 0;
};

TEST_F(MachineTest, RoomStateIsMadeAtFirstUseAndDroppedAtReset) {
    RoomState& first = m.state<RoomState>();
    first.value = 7;
    EXPECT_EQ(&m.state<RoomState>(), &first) << "one state per machine";
    EXPECT_EQ(m.state<RoomState>().value, 7);
    m.reset(pc::Adapter::VgaColour, clock, front);
    EXPECT_EQ(m.state<RoomState>().value, 0) << "a reset drops the state";
    EXPECT_EQ(m.state<RoomState>().made, m.resetCount());
}

}  // namespace
