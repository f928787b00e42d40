// Reading and writing the number fields of date and time texts, shared by the
// date, time, weekday and clock routines.
//
// A field is read the way the routines' callers wrote numbers: leading blanks
// skipped, an optional sign, then decimal digits up to the first character
// that is not one; a field without digits is 0. Nothing is validated. Fields
// are whole numbers (a decimal point ends the number like any other
// character), read into 64 bits so that no text can overflow the arithmetic.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace util::detail {

// The number at the start of s.
int64_t readNumber(std::string_view s);

// Characters [from, from + count) of s, 1-based like the texts' own
// positions; whatever of them exists (possibly nothing).
std::string_view chars(std::string_view s, size_t from, size_t count = std::string_view::npos);

// The two-digit form: the digits of n without sign after "00", last two
// characters (7 gives "07", 123 gives "23").
std::string twoDigits(int64_t n);

// The four-character year form: the last four characters of the year's
// decimal text with its leading blank or minus sign (1990 gives "1990",
// 999 gives " 999", 5 gives " 5").
std::string yearForm(int64_t y);

// Floor division and the remainder that goes with it (divisor > 0).
constexpr int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && (a < 0)); }
constexpr int64_t floorMod(int64_t a, int64_t b) { return a - b * floorDiv(a, b); }

// The day number of a month, day and year as read from a date text.
int64_t dayNumber(int64_t m, int64_t d, int64_t y);

// Gregorian leap year.
constexpr bool isLeap(int64_t y) { return floorMod(y, 4) == 0 && (floorMod(y, 100) != 0 || floorMod(y, 400) == 0); }

// The weekday 1 (Sunday) to 7 (Saturday) of a day number.
constexpr int16_t weekdayOf(int64_t dayNum) { return int16_t(floorMod(dayNum + 1, 7) + 1); }

}  // namespace util::detail
