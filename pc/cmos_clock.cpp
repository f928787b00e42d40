/*
 * Emulates the battery clock's register file. The constructor fills the BCD time registers from
 * the host's wall time and records the monotonic instant they show. Each read or write of a time
 * register first calls catchUp. catchUp adds the whole seconds elapsed since that instant through
 * addSeconds, which calls nextDay once per carried day. Index writes drop bit 7, status D ignores
 * writes, and status A always reads with bit 7 clear.
 */
#include "pc/cmos_clock.h"

namespace pc {

namespace {

// Keeps only the last two decimal digits: 47 gives 0x47, and 123 gives 0x23.
uint8_t toBcd(int v) { return uint8_t((v / 10 % 10) << 4 | v % 10); }
int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A program may write any month byte; one outside 1-12 is given 31 days.
    if (month < 1 || month > 12) return 31;
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// 0 = Sunday, for a Gregorian date (days counted from 1 March of year 0).
int weekdayOf(int year, int month, int day) {
    // Counting from March puts the leap day at the end of the year. For 15 January 2024: y=2023,
    // doy=320, days=19737, and (19737+4)%7=1 is a Monday.
    int y = month <= 2 ? year - 1 : year;
    // Floors the division, so years below 0 fall into the right 400-year era.
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long days = long(era) * 146097 + doe - 719468;  // days since 1970-01-01, a Thursday
    return int(((days + 4) % 7 + 7) % 7);
}

}  // namespace

CmosClock::CmosClock(Machine& m) : m_(m) {
    WallTime w = m.clock().wallTime();
    regs_[kSeconds] = toBcd(w.second);
    regs_[kMinutes] = toBcd(w.minute);
    regs_[kHours] = toBcd(w.hour);
    regs_[kWeekday] = toBcd(weekdayOf(w.year, w.month, w.day));
    regs_[kDay] = toBcd(w.day);
    regs_[kMonth] = toBcd(w.month);
    regs_[kYear] = toBcd(w.year % 100);
    regs_[kCentury] = toBcd(w.year / 100);
    regs_[kStatusA] = 0x26;  // 32.768 kHz time base, 1024 Hz rate
    regs_[kStatusB] = 0x02;  // 24-hour, BCD
    regs_[kStatusD] = 0x80;  // battery good
    // Backs off by the hundredths already past, so the next second ticks over on time.
    currentAtMicros_ = m.clock().monotonicMicros() - int64_t(w.hundredths) * 10000;
}

void CmosClock::catchUp() {
    // Only whole seconds count; the remainder stays pending because currentAtMicros_ advances by
    // the added seconds alone.
    int64_t elapsed = (m_.clock().monotonicMicros() - currentAtMicros_) / 1000000;
    if (elapsed <= 0) return;
    addSeconds(elapsed);
    currentAtMicros_ += elapsed * 1000000;
}

void CmosClock::addSeconds(int64_t n) {
    // Carries in one pass: 59 s plus 125 gives 184, so seconds become 04 and 3 minutes carry.
    int64_t s = fromBcd(regs_[kSeconds]) + n;
    regs_[kSeconds] = toBcd(int(s % 60));
    int64_t mi = fromBcd(regs_[kMinutes]) + s / 60;
    regs_[kMinutes] = toBcd(int(mi % 60));
    int64_t h = fromBcd(regs_[kHours]) + mi / 60;
    regs_[kHours] = toBcd(int(h % 24));
    for (int64_t d = h / 24; d > 0; --d) nextDay();
}

void CmosClock::nextDay() {
    regs_[kWeekday] = toBcd((fromBcd(regs_[kWeekday]) + 1) % 7);
    int day = fromBcd(regs_[kDay]), month = fromBcd(regs_[kMonth]);
    int year = fromBcd(regs_[kYear]), century = fromBcd(regs_[kCentury]);
    // The leap-year test uses the year rebuilt from the century and year registers.
    if (day < daysInMonth(month, century * 100 + year)) {
        regs_[kDay] = toBcd(day + 1);
        return;
    }
    regs_[kDay] = toBcd(1);
    if (month >= 1 && month < 12) {
        regs_[kMonth] = toBcd(month + 1);
        return;
    }
    regs_[kMonth] = toBcd(1);
    if (year < 99) {
        regs_[kYear] = toBcd(year + 1);
        return;
    }
    regs_[kYear] = toBcd(0);
    regs_[kCentury] = toBcd(century + 1);
}

uint8_t CmosClock::read(uint16_t port) {
    if (port == kIndexPort) return Machine::kUnhandledPort;  // the index register is write-only
    if (index_ <= kYear || index_ == kCentury) catchUp();
    if (index_ == kStatusA) return regs_[kStatusA] & 0x7F;  // never in an update
    return regs_[index_];
}

void CmosClock::write(uint16_t port, uint8_t v) {
    if (port == kIndexPort) {
        // Bit 7 is the NMI mask, so it is dropped and the index stays below 128.
        index_ = v & 0x7F;
        return;
    }
    // Catching up first stops time that passed before the write from being added to the value
    // written.
    if (index_ <= kYear || index_ == kCentury) catchUp();
    if (index_ == kStatusD) return;  // read-only
    regs_[index_] = v;
}

void attachCmosClock(Machine& m) { m.attach(CmosClock::kIndexPort, CmosClock::kDataPort, &m.own<CmosClock>(m)); }

}  // namespace pc
