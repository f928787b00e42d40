// The AT's battery clock (an MC146818-style RTC with its CMOS RAM) on ports
// 70h (register index; bit 7 masks NMI and is not part of the index) and 71h
// (the register's data).
//
//   00h seconds  02h minutes  04h hours (24-hour)  06h weekday, 0-6 from Sunday
//   07h day      08h month    09h year in century  32h century
//   0Ah status A (update in progress, bit 7, always clear)   0Bh status B (24-hour, BCD)
//   0Ch status C (no interrupt flags)                         0Dh status D (bit 7: battery good)
//
// Time registers hold packed BCD. At reset they take the host's wall-clock
// date and time; from then on they run on the machine's clock, carrying
// through month, year and century ends (Gregorian leap years). A write stores
// the byte exactly as written, even a day the month does not have, so a
// program can set day and month in either order; the host's clock is never
// changed. Other registers are plain CMOS RAM.
#pragma once
#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace pc {

class CmosClock final : public Device {
public:
    static constexpr uint16_t kIndexPort = 0x70, kDataPort = 0x71;
    enum Register : uint8_t {
        kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kWeekday = 0x06, kDay = 0x07,
        kMonth = 0x08, kYear = 0x09, kStatusA = 0x0A, kStatusB = 0x0B, kStatusC = 0x0C,
        kStatusD = 0x0D, kCentury = 0x32,
    };

    explicit CmosClock(Machine& m);
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

private:
    void catchUp();  // brings the time registers up to the machine's clock
    void addSeconds(int64_t n);
    void nextDay();
    Machine& m_;
    uint8_t index_ = 0;
    std::array<uint8_t, 128> regs_{};
    int64_t currentAtMicros_ = 0;  // the machine's clock time the time registers show
};

}  // namespace pc
