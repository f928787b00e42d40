// Module DAY: English weekday names and the weekday of a date.
// Weekday numbers run 1 = Sunday to 7 = Saturday.
#pragma once
#include <cstdint>
#include <string>

namespace util {

std::string DAYNAME(const int16_t& weekday);  // the empty text outside 1-7
std::string DAYABBR(const int16_t& weekday);  // the first three letters
// The weekday of a Gregorian date, any year; out-of-range months and days
// count on from the date they would be (month 0 is December of the year before).
int16_t WEEKDAY(const int16_t& month, const int16_t& day, const int16_t& year);
// The weekday of a date text: month from its start, day from characters 4-5,
// year from character 7 to the end.
int16_t DATEDAY(const std::string& date);

}  // namespace util
