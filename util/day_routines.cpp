// WEEKDAY and DATEDAY.
//
// The weekday comes from the day number of the date: Julian day 0 was a
// Monday, so (day number + 1) MOD 7 + 1 is 1 on Sundays. This follows the
// Gregorian leap-year rule in every century; a count that assumed every
// fourth year to be a leap year would be right only from 1 March 1900 to
// 28 February 2100, where this agrees with it.
#include "util/day_routines.h"

#include "util/internal/date_text.h"

namespace util {

using namespace detail;

int16_t WEEKDAY(const int16_t& month, const int16_t& day, const int16_t& year) {
    return weekdayOf(dayNumber(month, day, year));
}

int16_t DATEDAY(const std::string& date) {
    return weekdayOf(dayNumber(readNumber(date), readNumber(chars(date, 4, 2)), readNumber(chars(date, 7))));
}

}  // namespace util
