// Module TIME: time texts 'HH:MM:SS' and counts of seconds, and the time
// arithmetic built on them.
//
// A time text is read by position: hours from characters 1-2, minutes from
// 4-5, seconds from the text's last two characters. Seconds of the day run
// from 0 to 86400; 86400 itself shows as '24:00:00'.
#pragma once
#include <cstdint>
#include <string>

namespace util {

int32_t TIME2SEC(const std::string& time);
// Brings the caller's count into 0-86400 (subtracting days above, adding
// days below 0) and gives it as a time text.
std::string SEC2TIME(int32_t& seconds);
// The time moved by hours, minutes or seconds, round the clock either way;
// the caller's arguments are not changed.
std::string ADDHOURS(const std::string& time, const float& hours);
std::string ADDMINS(const std::string& time, const float& minutes);
std::string ADDSECS(const std::string& time, const int32_t& seconds);
// The time from first forward to second, past midnight if need be.
std::string TIMEDIFF(const std::string& first, const std::string& second);

}  // namespace util
