// Month and weekday names, and the weekday of a date.
#include "util/day_routines.h"

#include <gtest/gtest.h>

#include "util/month_names.h"

namespace {

// Names are indexed from 1; every index outside 1..12 or 1..7, including the int16_t extremes,
// gives the empty string.
TEST(Names, MonthsAndWeekdaysInFullAndInThreeLetters) {
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int16_t m = 1; m <= 12; ++m) {
        EXPECT_EQ(util::MONTHNAM(m), months[m - 1]);
        // The abbreviation is always the first three letters of the full name.
        EXPECT_EQ(util::MONTHABR(m), std::string(months[m - 1]).substr(0, 3));
    }
    const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int16_t d = 1; d <= 7; ++d) {
        EXPECT_EQ(util::DAYNAME(d), days[d - 1]);
        EXPECT_EQ(util::DAYABBR(d), std::string(days[d - 1]).substr(0, 3));
    }
    EXPECT_EQ(util::MONTHNAM(5), "May");
    EXPECT_EQ(util::DAYABBR(4), "Wed");
    for (int16_t bad : {0, 13, -1, INT16_MIN, INT16_MAX}) {
        EXPECT_EQ(util::MONTHNAM(bad), "") << bad;
        EXPECT_EQ(util::MONTHABR(bad), "") << bad;
    }
    for (int16_t bad : {0, 8, -1}) {
        EXPECT_EQ(util::DAYNAME(bad), "") << bad;
        EXPECT_EQ(util::DAYABBR(bad), "") << bad;
    }
}

// WEEKDAY counts 1 for Sunday to 7 for Saturday, as Saturday 1 January 2000 gives 7. Months 0 and
// 13 roll into the neighbouring years instead of being refused.
TEST(Weekday, GregorianWeekdaysInEveryCentury) {
    struct Case {
        int16_t m, d, y, want;
    } cases[] = {
        {1, 1, 2000, 7},    {5, 15, 1990, 3},  {3, 1, 1900, 5},  {2, 28, 2100, 1},
        {3, 1, 2100, 2},    // Monday: 2100 has no 29 February
        {2, 28, 1900, 4},   {3, 1, 1800, 7},   // Saturday, not the Friday a four-year rule would give
        {10, 15, 1582, 6},  {1, 1, 1, 2},      {12, 31, 9999, 6},
        {0, 1, 2000, 4},    // month 0 is December 1999: Wednesday 1 December
        {13, 1, 1999, 7},   // month 13 is January 2000
    };
    for (auto c : cases) EXPECT_EQ(util::WEEKDAY(c.m, c.d, c.y), c.want) << c.m << "-" << c.d << "-" << c.y;
}

TEST(Weekday, DateTextsReadTheMonthFromTheStartAndTheYearToTheEnd) {
    // DATEDAY agrees with WEEKDAY on well-formed texts: 01-01-2000 gives 7 through both.
    EXPECT_EQ(util::DATEDAY("01-01-2000"), 7);
    EXPECT_EQ(util::DATEDAY("5/15/1990"), util::WEEKDAY(5, 5, 990)) << "day from characters 4-5 ('5/'), year from 7 ('990')";
    EXPECT_EQ(util::DATEDAY("05-15-1990"), 3);
    EXPECT_EQ(util::DATEDAY("12-31-9999"), 6);
}

}  // namespace
