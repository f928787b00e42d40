/*
 * Checks the emulated CMOS real-time clock through index port 70h and data port 71h. Each test
 * resets the shared machine with a fake clock set to a host wall time, then reads and writes
 * registers the way a program would. The registers count on from the fake clock's counter, where
 * 1'000'000 units make one second. Advancing clock.now is therefore enough to move the date and
 * time.
 */
#include "pc/cmos_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"

namespace {

using C = pc::CmosClock;

struct CmosClockTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();

    // Wall time and now are set before reset, so the freshly reset machine starts its clock from
    // them.
    void startAt(pc::WallTime w) {
        clock.wall = w;
        clock.now = 0;
        m.reset(pc::Adapter::VgaColour, clock, front);
    }
    // Every access selects the register on port 70h first, then moves the byte through port 71h.
    uint8_t reg(uint8_t r) {
        m.out(0x70, r);
        return m.in(0x71);
    }
    void set(uint8_t r, uint8_t v) {
        m.out(0x70, r);
        m.out(0x71, v);
    }
    // "CCYY-MM-DD w HH:MM:SS" straight from the BCD registers.
    std::string shown() {
        char s[40];
        // The registers hold BCD, so printing them in hex shows the decimal digits directly, e.g.
        // 0x21 prints as 21.
        std::snprintf(s, sizeof s, "%02X%02X-%02X-%02X %X %02X:%02X:%02X", reg(C::kCentury), reg(C::kYear),
                      reg(C::kMonth), reg(C::kDay), reg(C::kWeekday), reg(C::kHours), reg(C::kMinutes),
                      reg(C::kSeconds));
        return s;
    }
};

TEST_F(CmosClockTest, StartsFromTheHostWallClockInBcdWithSundayZero) {
    startAt({2026, 12, 13, 21, 5, 9, 0});  // a Sunday
    EXPECT_EQ(shown(), "2026-12-13 0 21:05:09");
    EXPECT_EQ(reg(C::kStatusA) & 0x80, 0) << "never in an update";
    EXPECT_EQ(reg(C::kStatusB) & 0x06, 0x02) << "24-hour, BCD";
    EXPECT_EQ(reg(0x80 | C::kDay), 0x13) << "bit 7 of the index masks NMI, it is not part of the index";
}

// One second before each boundary, then one second later.
TEST_F(CmosClockTest, RunsOnTheMachineClockThroughMonthYearAndCenturyEnds) {
    struct Case {
        pc::WallTime start;
        const char* after;
    } cases[] = {
        {{2026, 4, 30, 23, 59, 59, 0}, "2026-05-01 5 00:00:00"},
        {{2026, 12, 31, 23, 59, 59, 0}, "2027-01-01 5 00:00:00"},
        {{2024, 2, 28, 23, 59, 59, 0}, "2024-02-29 4 00:00:00"},
        {{2100, 2, 28, 23, 59, 59, 0}, "2100-03-01 1 00:00:00"},
        {{2000, 2, 28, 23, 59, 59, 0}, "2000-02-29 2 00:00:00"},
        {{2099, 12, 31, 23, 59, 59, 0}, "2100-01-01 5 00:00:00"},
    };
    for (auto c : cases) {
        startAt(c.start);
        // 999'999 units keep the seconds at 59. The next single unit completes the second and must
        // carry through seconds, minutes, hours, day, month, year and, for the last case, century
        // at once.
        clock.now += 999'999;
        std::string before = shown();
        EXPECT_EQ(before.substr(before.size() - 2), "59") << c.after;
        clock.now += 1;
        EXPECT_EQ(shown(), c.after);
    }
}

TEST_F(CmosClockTest, WritesAreKeptAsWrittenAndTheClockRunsOnFromThem) {
    startAt({2026, 1, 31, 12, 0, 0, 0});
    set(C::kMonth, 0x02);  // 31 February for a moment, as a day-then-month setter may leave it
    // The day stays 31 even though February has fewer days: a register write is neither checked
    // nor corrected.
    EXPECT_EQ(reg(C::kDay), 0x31);
    EXPECT_EQ(reg(C::kMonth), 0x02);
    set(C::kDay, 0x14);
    set(C::kHours, 0x23), set(C::kMinutes, 0x59), set(C::kSeconds, 0x59);
    // From 14 February 23:59:59, one second later gives the 15th with hours wrapping to 00. This
    // shows the clock runs on from the written values, not from the reset time.
    clock.now += 1'000'000;
    EXPECT_EQ(shown().substr(0, 10), "2026-02-15");
    EXPECT_EQ(reg(C::kHours), 0x00);
    set(0x3F, 0xA5);
    EXPECT_EQ(reg(0x3F), 0xA5) << "CMOS RAM keeps what is written";
}

}  // namespace
