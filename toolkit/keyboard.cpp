// INKEYX, KBCLEAR, ERRBUZZ and TICKDELY.
//
// Keys come from the BIOS keyboard buffer, the model's one key queue. An
// empty poll gives the machine an idle turn, so a caller's wait loop sleeps
// after a run of empty polls while a single poll still returns at once.
// ERRBUZZ's two tones and TICKDELY's wait are timed by the clock, not by
// counting loop turns.
#include "toolkit/keyboard.h"

#include "pc/bda.h"
#include "pc/machine.h"

namespace tk {

namespace {
pc::Machine& M() { return pc::machine(); }

constexpr uint16_t kBuzzHigh = 0x0533, kBuzzLow = 0x0633;  // 1331 (about 896 Hz), then 1587 (752 Hz)
constexpr int64_t kBuzzToneMicros = 30'000;                 // each tone

void loadDivisor(uint16_t d) {
    M().out(0x42, uint8_t(d));
    M().out(0x42, uint8_t(d >> 8));
}

// The BIOS tick counter at 0:046Ch, read byte by byte as a program would.
uint32_t readTicks() {
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t |= uint32_t(pc::bda::peek(M(), uint16_t(pc::bda::kTickCount + i))) << (8 * i);
    return t;
}
}  // namespace

void INKEYX(std::string& key, int16_t /*keyParam*/) {
    uint8_t ch, scan;
    if (!M().popKey(ch, scan)) {
        key.clear();
        M().idle();
        return;
    }
    // Code 0 (or E0h from the enhanced keyboard's grey keys) with a scan code is an extended key.
    if (ch == 0 || (ch == 0xE0 && scan != 0)) key = std::string(1, '\0') + char(scan);
    else key = std::string(1, char(ch));
}

void KBCLEAR() {
    std::string key;
    do INKEYX(key, 0);
    while (!key.empty());
}

void ERRBUZZ() {
    M().out(0x43, 0xB6);
    loadDivisor(kBuzzHigh);
    uint8_t kept = M().in(0x61);
    M().out(0x61, kept | 3);
    M().clock().sleepMicros(kBuzzToneMicros);
    loadDivisor(kBuzzLow);
    M().clock().sleepMicros(kBuzzToneMicros);
    M().out(0x61, kept);
}

void TICKDELY(double ticks) {
    if (!(ticks > 0)) return;  // 0, negative or not a number: no wait
    // Elapsed ticks are summed reading to reading; a reading below the last
    // one means the counter was reset at midnight, and a day is added back.
    uint32_t last = readTicks();
    double elapsed = 0;
    for (;;) {
        uint32_t now = readTicks();
        elapsed += now >= last ? double(now - last) : double(now) + pc::bda::kTicksPerDay - last;
        last = now;
        if (elapsed >= ticks) return;
        M().idle();
    }
}

}  // namespace tk
