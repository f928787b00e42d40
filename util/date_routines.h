// Module DATE: date texts 'MM-DD-YYYY' and day numbers (Julian day numbers
// of the Gregorian calendar: 1 January 2000 is 2451545), and the date
// arithmetic built on them.
//
// A date text is read by position: month from characters 1-2, day from 4-5,
// year from 7-10; characters 3 and 6 are not examined ('MM/DD/YYYY' reads the
// same). Texts produced here use '-' and the four-character year form, which
// keeps a leading blank below year 1000 (' 999').
#pragma once
#include <cstdint>
#include <string>

namespace util {

int32_t DATE2NUM(const std::string& date);
std::string NUM2DATE(const int32_t& day);
// Day number of first minus day number of second.
int32_t DATEDIFF(const std::string& first, const std::string& second);
std::string DATEADD(const std::string& date, const int32_t& days);
// Calendar months forward or back; a day past the new month's end becomes
// its last day (Gregorian leap years).
std::string ADDMONTH(const std::string& date, const int32_t& months);
// The same month and day so many years on; 29 February becomes the 28th in
// a year that is not a leap year.
std::string ADDYEAR(const std::string& date, const int32_t& years);

}  // namespace util
