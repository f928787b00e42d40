// The battery clock through ports 70h/71h under a FakeClock, the fallback
// on machines without it, and the ROM release date.
#include "util/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "pc/bda.h"
#include "pc/cmos_clock.h"
#include "pc/machine.h"
#include "pc/port_trace.h"

namespace {

using C = pc::CmosClock;

struct ClockTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    // The fake wall time and elapsed time are set before reset, so the machine's battery clock
    // starts at that wall time.
    void startAt(pc::WallTime w) {
        clock.wall = w;
        clock.now = 0;
        m.reset(pc::Adapter::VgaColour, clock, front);
    }
    void SetUp() override { startAt({2026, 2, 14, 10, 20, 30, 0}); }  // a Saturday
    // GETDATE writes the weekday field as well, 1 for Sunday to 7 for Saturday; SetUp's Saturday
    // gives 7.
    std::string date() {
        std::string d;
        util::GETDATE(d, weekday);
        return d;
    }
    std::string time() {
        std::string t;
        util::GETTIME(t);
        return t;
    }
    // A register is chosen by writing its index to port 70h, then read or written through port
    // 71h.
    uint8_t reg(uint8_t r) {
        m.out(0x70, r);
        return m.in(0x71);
    }
    void set(uint8_t r, uint8_t v) {
        m.out(0x70, r);
        m.out(0x71, v);
    }
    int16_t weekday = 0;
};

TEST_F(ClockTest, ReadsDateTimeAndWeekdayWithTheCenturyOfTheClock) {
    EXPECT_EQ(time(), "10:20:30");
    EXPECT_EQ(date(), "02-14-2026") << "not 1926";
    EXPECT_EQ(weekday, 7);
}

TEST_F(ClockTest, SetsTimeAndDateEvenToADayTheCurrentMonthLacks) {
    util::SETTIME("23:59:58");
    util::SETDATE("12-31-1999");  // day 31 goes in while the month is still February
    EXPECT_EQ(time(), "23:59:58");
    EXPECT_EQ(date(), "12-31-1999");
    EXPECT_EQ(weekday, 6) << "Friday";
    // The century register holds BCD 19h after the date is set.
    EXPECT_EQ(reg(C::kCentury), 0x19);
    // Adding 2,000,000 to now moves the clock two seconds, carrying 23:59:58 over midnight into
    // the next year and century.
    clock.now += 2'000'000;
    EXPECT_EQ(time(), "00:00:00");
    EXPECT_EQ(date(), "01-01-2000");
    EXPECT_EQ(weekday, 7) << "Saturday";
}

TEST_F(ClockTest, ReadsOnAcrossTheEndOf2099) {
    startAt({2099, 12, 31, 23, 59, 59, 0});
    EXPECT_EQ(date(), "12-31-2099");
    EXPECT_EQ(weekday, 5) << "Thursday";
    clock.now += 1'000'000;
    EXPECT_EQ(date(), "01-01-2100");
    EXPECT_EQ(weekday, 6) << "Friday";
    util::SETDATE("02-28-2100");
    // 86,400,000,000 is one day in the same units, taking 28 February to 1 March.
    clock.now += 86'400'000'000;
    EXPECT_EQ(date(), "03-01-2100") << "2100 is not a leap year";
    EXPECT_EQ(weekday, 2) << "Monday";
}

TEST_F(ClockTest, WithoutAValidCenturyRegisterTwoDigitYearsBelowEightyAreThe2000s) {
    struct Case {
        uint8_t century, year;
        const char* want;
    } cases[] = {
        {0x20, 0x26, "02-14-2026"}, {0x19, 0x26, "02-14-1926"}, {0x21, 0x05, "02-14-2105"},
        {0x00, 0x26, "02-14-2026"}, {0x00, 0x79, "02-14-2079"}, {0x00, 0x80, "02-14-1980"},
        {0x18, 0x26, "02-14-2026"},  // below 19: not a century of this clock
        {0x2A, 0x99, "02-14-1999"},  // not BCD
        {0xFF, 0x05, "02-14-2005"},
    };
    // The century counts only when it is BCD and at least 19h; otherwise (00h, 18h, 2Ah, FFh) a
    // BCD year below 80h is read as 20xx and the rest as 19xx.
    for (auto c : cases) {
        set(C::kCentury, c.century);
        set(C::kYear, c.year);
        EXPECT_EQ(date(), c.want) << std::hex << int(c.century) << " " << int(c.year);
    }
}

TEST_F(ClockTest, RegistersAreWrittenOneAtATimeInTheirOrder) {
    std::vector<std::tuple<uint16_t, uint8_t>> writes;
    {
        pc::PortTrace trace(m, [&](uint16_t port, bool write, uint8_t v) {
            if (write) writes.emplace_back(port, v);
        });
        util::SETTIME("12:34:56");
        util::SETDATE("07-04-2026");  // a Saturday
    }
    // Each value follows its own index write: seconds, minutes, hours, then day, month, year,
    // century 32h, and the weekday register 6 last.
    std::vector<std::tuple<uint16_t, uint8_t>> want = {
        {0x70, 0x00}, {0x71, 0x56}, {0x70, 0x02}, {0x71, 0x34}, {0x70, 0x04}, {0x71, 0x12},
        {0x70, 0x07}, {0x71, 0x04}, {0x70, 0x08}, {0x71, 0x07}, {0x70, 0x09}, {0x71, 0x26},
        {0x70, 0x32}, {0x71, 0x20}, {0x70, 0x06}, {0x71, 0x06},
    };
    EXPECT_EQ(writes, want);
}

TEST_F(ClockTest, WithoutTheBatteryClockTheFallbackTextsAndNoPortAccess) {
    // Model byte FBh is a machine without the battery clock.
    m.setRomByte(pc::rom::kModelByte, 0xFB);
    int accesses = 0;
    pc::PortTrace trace(m, [&](uint16_t, bool, uint8_t) { ++accesses; });
    EXPECT_EQ(time(), "00:00:00");
    EXPECT_EQ(date(), "00/00/00");
    EXPECT_EQ(weekday, -1);
    util::SETTIME("01:02:03");
    util::SETDATE("01-02-2003");
    EXPECT_EQ(accesses, 0);
    // Restoring FCh shows the clock still runs from SetUp's time.
    m.setRomByte(pc::rom::kModelByte, 0xFC);
    EXPECT_EQ(time(), "10:20:30") << "the clock was left alone";
    EXPECT_EQ(date(), "02-14-2026");
}

TEST_F(ClockTest, RomDateIsTheEightBytesBeforeTheModelByte) {
    EXPECT_EQ(util::ROMDATE(), "01/10/84");
    const std::string other = "06/10/85";
    // Eight bytes from kReleaseDate are overwritten, so ROMDATE must read them rather than a fixed
    // text.
    for (uint16_t i = 0; i < 8; ++i) m.setRomByte(uint16_t(pc::rom::kReleaseDate + i), uint8_t(other[i]));
    m.setRomByte(pc::rom::kModelByte, 0xFB);
    EXPECT_EQ(util::ROMDATE(), other) << "on any machine type";
}

}  // namespace
