// GETDATE, SETDATE, GETTIME, SETTIME, ROMDATE.
//
// The clock's registers hold packed BCD, read and written one at a time:
// the register's index to port 70h, then its byte on port 71h. A read turns
// a byte into the decimal number its hexadecimal digits spell (a byte that is
// not BCD reads as its digits up to the first one above 9); a write packs the
// decimal digits of a number as hexadecimal digits and keeps the low byte.
// The update-in-progress flag is not consulted.
#include "util/clock.h"

#include "pc/bda.h"
#include "pc/cmos_clock.h"
#include "pc/machine.h"
#include "util/bios_services.h"
#include "util/day_routines.h"
#include "util/internal/date_text.h"

namespace util {

using namespace detail;

namespace {

pc::Machine& M() { return pc::machine(); }

using Cmos = pc::CmosClock;

bool isAt() {
    int16_t type = 0;
    COMPUTER(type);
    return type == 1;
}

uint8_t readRegister(uint8_t r) {
    M().out(Cmos::kIndexPort, r);
    return M().in(Cmos::kDataPort);
}

void writeRegister(uint8_t r, uint8_t v) {
    M().out(Cmos::kIndexPort, r);
    M().out(Cmos::kDataPort, v);
}

// The hexadecimal digits of b read as a decimal number (59h is 59).
int decimalOf(uint8_t b) {
    int hi = b >> 4, lo = b & 15;
    if (hi > 9) return 0;  // the hexadecimal text starts with a letter: no digits
    if (b < 0x10) return lo > 9 ? 0 : lo;
    return lo > 9 ? hi : hi * 10 + lo;
}

bool isBcd(uint8_t b) { return (b >> 4) <= 9 && (b & 15) <= 9; }

// The decimal digits of n (without sign) as hexadecimal digits, low byte (59 is 59h).
uint8_t bcdOf(int64_t n) {
    uint64_t u = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    return uint8_t((u % 10) | (u / 10 % 10) << 4);
}

// Two characters taken as the hexadecimal digits of a byte ('12' is 12h),
// up to the first character that is not a hexadecimal digit.
uint8_t hexByte(std::string_view two) {
    unsigned v = 0;
    for (char c : two) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + unsigned(d);
    }
    return uint8_t(v);
}

}  // namespace

void GETTIME(std::string& time) {
    if (!isAt()) {
        time = "00:00:00";
        return;
    }
    int s = decimalOf(readRegister(Cmos::kSeconds));
    int mi = decimalOf(readRegister(Cmos::kMinutes));
    int h = decimalOf(readRegister(Cmos::kHours));
    time = twoDigits(h) + ":" + twoDigits(mi) + ":" + twoDigits(s);
}

void SETTIME(const std::string& time) {
    if (!isAt()) return;
    writeRegister(Cmos::kSeconds, hexByte(chars(time, 7, 2)));
    writeRegister(Cmos::kMinutes, hexByte(chars(time, 4, 2)));
    writeRegister(Cmos::kHours, hexByte(chars(time, 1, 2)));
}

void GETDATE(std::string& date, int16_t& weekday) {
    if (!isAt()) {
        date = "00/00/00";
        weekday = -1;
        return;
    }
    int d = decimalOf(readRegister(Cmos::kDay));
    int m = decimalOf(readRegister(Cmos::kMonth));
    int y = decimalOf(readRegister(Cmos::kYear));
    uint8_t c = readRegister(Cmos::kCentury);
    int century = isBcd(c) && decimalOf(c) >= 19 ? decimalOf(c) : y < 80 ? 20 : 19;
    date = twoDigits(m) + "-" + twoDigits(d) + "-" + twoDigits(century) + twoDigits(y);
    weekday = int16_t(readRegister(Cmos::kWeekday) + 1);  // the raw byte, 0 = Sunday
}

void SETDATE(const std::string& date) {
    if (!isAt()) return;
    int64_t m = readNumber(chars(date, 1, 2)), d = readNumber(chars(date, 4, 2)), y = readNumber(chars(date, 7, 4));
    // Day before month, as always; the clock keeps a day the old month lacks.
    writeRegister(Cmos::kDay, bcdOf(d));
    writeRegister(Cmos::kMonth, bcdOf(m));
    // The year's last two digits (year - 1900 packed, low byte, from 1900 on).
    writeRegister(Cmos::kYear, bcdOf(y >= 1900 ? y - 1900 : floorMod(y, 100)));
    if (y >= 1900) writeRegister(Cmos::kCentury, bcdOf(y / 100));
    int16_t wd = weekdayOf(dayNumber(m, d, y));
    writeRegister(Cmos::kWeekday, uint8_t(wd - 1));
}

std::string ROMDATE() {
    std::string s(8, ' ');
    for (uint16_t i = 0; i < 8; ++i) s[i] = char(M().peek(pc::rom::kSegment, uint16_t(pc::rom::kReleaseDate + i)));
    return s;
}

}  // namespace util
