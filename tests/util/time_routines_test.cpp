// Time texts and seconds of the day.
#include "util/time_routines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TimeRoutines, SecondsOfTimeTexts) {
    EXPECT_EQ(util::TIME2SEC("01:02:03"), 3723);
    // 23 * 3600 + 59 * 60 + 59 = 86399, the day's last second.
    EXPECT_EQ(util::TIME2SEC("23:59:59"), 86399);
    EXPECT_EQ(util::TIME2SEC("1:2:03"), 3600 + 3) << "fields by position: '2:' is no minute field";
    EXPECT_EQ(util::TIME2SEC("12:30"), 12 * 3600 + 30 * 60 + 30) << "seconds are the last two characters";
}

// SEC2TIME brings the caller's own variable into 0-86400.
TEST(TimeRoutines, SecondsBecomeATimeAndTheCallersCountIsBroughtIntoTheDay) {
    // in is passed by reference; after holds what SEC2TIME leaves in it.
    struct Case {
        int32_t in;
        const char* text;
        int32_t after;
    } cases[] = {
        {0, "00:00:00", 0},
        {86399, "23:59:59", 86399},
        {86400, "24:00:00", 86400},
        {86401, "00:00:01", 1},
        {3 * 86400 + 61, "00:01:01", 61},
        {-1800, "23:30:00", 84600},  // a negative count is a time before midnight
        {-1, "23:59:59", 86399},
        {-86400, "00:00:00", 0},
        {-86401, "23:59:59", 86399},
        {INT32_MIN, "20:45:52", 74752},
        {INT32_MAX, "03:14:07", 11647},
    };
    for (auto c : cases) {
        int32_t s = c.in;
        EXPECT_EQ(util::SEC2TIME(s), c.text) << c.in;
        EXPECT_EQ(s, c.after) << c.in;
    }
}

// Results are taken mod a day. As with SEC2TIME, an exact 86400 shows as "24:00:00", while 86401
// wraps. TIMEDIFF counts forward from the first time to the second across midnight, so 23:00 to
// 01:00 is two hours.
TEST(TimeRoutines, MovingATimeGoesRoundTheClockBothWays) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {util::ADDHOURS("00:30:00", -1.0f), "23:30:00"},
        {util::ADDHOURS("10:00:00", 1.5f), "11:30:00"},
        {util::ADDHOURS("23:00:00", 1.0f), "24:00:00"},
        {util::ADDHOURS("23:00:00", 2.0f), "01:00:00"},
        {util::ADDMINS("00:00:10", -0.5f), "23:59:40"},
        {util::ADDMINS("12:00:00", 90.0f), "13:30:00"},
        {util::ADDMINS("00:00:00", 0.5f / 60.0f), "00:00:00"},  // half a second: ties go to even
        {util::ADDMINS("00:00:01", 0.5f / 60.0f), "00:00:02"},
        {util::ADDSECS("23:59:59", 2), "00:00:01"},
        {util::ADDSECS("00:00:00", -1), "23:59:59"},
        {util::ADDSECS("00:00:00", INT32_MIN), "20:45:52"},
        {util::ADDSECS("23:59:59", INT32_MAX), "03:14:06"},  // the long sum does not wrap
        {util::TIMEDIFF("23:00:00", "01:00:00"), "02:00:00"},
        {util::TIMEDIFF("10:00:00", "10:00:00"), "00:00:00"},
        {util::TIMEDIFF("01:00:00", "23:00:00"), "22:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    float h = -1.0f;
    int32_t s = -1;
    // The hour and second arguments are lvalues here. The checks below show that neither routine
    // writes back into them.
    util::ADDHOURS("00:30:00", h);
    util::ADDSECS("00:30:00", s);
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(s, -1) << "the moved count is the routine's own";
}

}  // namespace
