// MONTHNAM, MONTHABR, DAYNAME, DAYABBR: nine-character fields of two name
// tables, blanks at the end removed.
#include <string_view>

#include "util/day_routines.h"
#include "util/month_names.h"

namespace util {

namespace {

constexpr std::string_view kMonths =
    "January  February March    April    May      June     July     August   SeptemberOctober  November December ";
constexpr std::string_view kWeekdays = "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday";

// Field n (1-based) of a table, or the empty text when there is none.
std::string field(std::string_view table, int n, int count) {
    if (n < 1 || n > count) return {};
    std::string_view f = table.substr(size_t(9 * n - 9), 9);
    return std::string(f.substr(0, f.find_last_not_of(' ') + 1));
}

}  // namespace

std::string MONTHNAM(const int16_t& month) { return field(kMonths, month, 12); }
std::string MONTHABR(const int16_t& month) { return MONTHNAM(month).substr(0, 3); }
std::string DAYNAME(const int16_t& weekday) { return field(kWeekdays, weekday, 7); }
std::string DAYABBR(const int16_t& weekday) { return DAYNAME(weekday).substr(0, 3); }

}  // namespace util
