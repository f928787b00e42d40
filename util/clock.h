// The AT's battery clock through its CMOS ports 70h/71h, and the ROM BIOS
// release date.
//
// The clock routines ask COMPUTER first and touch the ports only on an
// AT-class machine (type 1); elsewhere the readers give the fallback texts
// "00:00:00", "00/00/00" (weekday -1) and the setters do nothing.
#pragma once
#include <cstdint>
#include <string>

namespace util {

// 'MM-DD-CCYY' and the weekday 1 (Sunday) to 7. The century comes from the
// clock's century register when that holds a BCD number of 19 or more, else
// it is 20 for two-digit years below 80 and 19 from 80 on.
void GETDATE(std::string& date, int16_t& weekday);
// Sets day, month, year in century, the century (for years from 1900 on)
// and the weekday from a date text 'MM-DD-YYYY'.
void SETDATE(const std::string& date);
void GETTIME(std::string& time);  // 'HH:MM:SS', 24-hour
// Sets seconds, minutes and hours from characters 7-8, 4-5 and 1-2 of 'HH:MM:SS'.
void SETTIME(const std::string& time);
// The 8 bytes of the ROM at F000h:FFF5h ('MM/DD/YY' on compatible machines).
std::string ROMDATE();

}  // namespace util
