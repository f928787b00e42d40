// Date texts and day numbers: the routines' own examples, the Gregorian leap
// rule in ADDMONTH and ADDYEAR, and every day of years 1 to 9999 against the
// standard library's calendar.
#include "util/date_routines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "util/day_routines.h"

namespace {

TEST(DateRoutines, DayNumbersOfKnownDates) {
    struct Case {
        const char* date;
        int32_t num;
        const char* text;  // NUM2DATE of num
    } cases[] = {
        {"01-01-2000", 2451545, "01-01-2000"},
        {"03-01-1900", 2415080, "03-01-1900"},
        {"01-01-0001", 1721426, "01-01- 1"},      // the year form keeps its leading blank, unpadded
        {"07-04-0999", 2086122, "07-04- 999"},
        {"01/01/2000", 2451545, "01-01-2000"},    // the separators are not examined
    };
    for (auto c : cases) {
        EXPECT_EQ(util::DATE2NUM(c.date), c.num) << c.date;
        EXPECT_EQ(util::NUM2DATE(c.num), c.text) << c.num;
    }
    EXPECT_EQ(util::DATE2NUM("03-01-1900") - util::DATE2NUM("02-28-1900"), 1) << "1900 is not a leap year";
}

TEST(DateRoutines, FieldsAreReadByPositionWithBlanksSkippedAndNoDigitsAsZero) {
    // ' 1- 2-  99' is month 1, day 2, year 99; 'xx-yy-zzzz' is month 0, day 0, year 0.
    EXPECT_EQ(util::DATE2NUM(" 1- 2-  99"), util::DATE2NUM("01-02-0099"));
    EXPECT_EQ(util::DATE2NUM("xx-yy-zzzz"), util::DATE2NUM("00-00-0000"));
    EXPECT_EQ(util::DATE2NUM("12-31-1999 and more"), util::DATE2NUM("12-31-1999"));
    EXPECT_EQ(util::DATE2NUM(""), util::DATE2NUM("00-00-0000")) << "a short text reads its missing fields as 0";
}

TEST(DateRoutines, ArithmeticOnDates) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {util::DATEADD("02-28-1992", 1), "02-29-1992"},
        {util::DATEADD("02-28-1990", 1), "03-01-1990"},
        {util::DATEADD("01-01-2000", -1), "12-31-1999"},
        {util::ADDMONTH("01-31-1990", 1), "02-28-1990"},
        {util::ADDMONTH("05-15-1990", -5), "12-15-1989"},
        {util::ADDMONTH("05-15-1990", 19), "12-15-1991"},
        {util::ADDMONTH("05-15-1990", -17), "12-15-1988"},
        {util::ADDMONTH("05-15-1990", 0), "05-15-1990"},
        {util::ADDMONTH("01-31-1992", 1), "02-29-1992"},
        {util::ADDMONTH("01-31-2000", 1), "02-29-2000"},
        {util::ADDMONTH("01-31-2100", 1), "02-28-2100"},  // not a leap year: divisible by 100, not by 400
        {util::ADDMONTH("03-31-1900", -1), "02-28-1900"},
        {util::ADDMONTH("03-31-2026", 1), "04-30-2026"},
        {util::ADDMONTH("01-15-0999", 0), "01-15- 999"},
        {util::ADDYEAR("02-29-1992", 1), "02-28-1993"},
        {util::ADDYEAR("02-29-1992", 4), "02-29-1996"},
        {util::ADDYEAR("02-29-2096", 4), "02-28-2100"},
        {util::ADDYEAR("02-29-1996", 4), "02-29-2000"},
        {util::ADDYEAR("03-31-1990", -1000), "03-31- 990"},
        {util::ADDYEAR("02-28-1993", 1), "02-28-1994"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(util::DATEDIFF("01-01-2001", "01-01-2000"), 366);
    EXPECT_EQ(util::DATEDIFF("01-01-2000", "01-01-2001"), -366);
}

// For every day of years 1 to 9999: the text is the calendar date, it reads
// back as the same number, neighbours are one day apart, and the weekday is
// the calendar's.
TEST(DateRoutines, EveryDayOfYearsOneToNineThousandNineHundredNinetyNineRoundTrips) {
    using namespace std::chrono;
    constexpr int32_t kUnixEpoch = 2440588;  // day number of 1 January 1970
    const int32_t first = util::DATE2NUM("01-01-0001"), last = util::DATE2NUM("12-31-9999");
    ASSERT_EQ(first, 1721426);
    ASSERT_EQ(last - first + 1, 3652059) << "days in 9999 Gregorian years";
    std::string text = util::NUM2DATE(first);
    int failures = 0;
    for (int32_t n = first; n <= last && failures < 5; ++n) {
        year_month_day ymd{sys_days{days{n - kUnixEpoch}}};
        int y = int(ymd.year());
        char want[16];
        std::snprintf(want, sizeof want, "%02u-%02u-%s", unsigned(ymd.month()), unsigned(ymd.day()),
                      (y < 1000 ? " " + std::to_string(y) : std::to_string(y)).c_str());
        int16_t wd = int16_t(weekday{ymd}.c_encoding() + 1);
        bool ok = text == want && util::DATE2NUM(text) == n && util::DATEDAY(text) == wd &&
                  util::WEEKDAY(int16_t(unsigned(ymd.month())), int16_t(unsigned(ymd.day())), int16_t(y)) == wd;
        std::string next;
        if (n < last) {
            next = util::DATEADD(text, 1);
            ok = ok && next == util::NUM2DATE(n + 1) && util::DATEDIFF(next, text) == 1;
        }
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << n << ": text '" << text << "' want '" << want << "', reads back "
                          << util::DATE2NUM(text) << ", weekday " << util::DATEDAY(text) << " want " << wd
                          << ", next '" << next << "'";
        }
        text = next;
    }
}

}  // namespace
