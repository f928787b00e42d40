// TONE, SPKRON and SPKROFF: PIT channel 2 (ports 42h, 43h) and the speaker
// gate in port 61h. The timer's input clock is 1 193 180 Hz.
#include "toolkit/sound.h"

#include <cmath>

#include "pc/machine.h"

namespace tk {

void TONE(float freq) {
    if (freq == 0) return;
    // A negative or non-numeric frequency has no divisor: nothing changes.
    if (!(freq > 0)) return;
    float d = 1193180.0f / freq;
    // The 16-bit counter cannot go lower than about 18.2 Hz; stay at its lowest pitch.
    if (d > 65535.0f) d = 65535.0f;
    int high = int(d / 256);
    int low = int(std::lround(d - float(high) * 256));
    if (low > 255) low -= 256, ++high;  // rounding up to the next 256
    pc::machine().out(0x42, uint8_t(low));
    pc::machine().out(0x42, uint8_t(high));
}

void SPKRON() {
    pc::machine().out(0x43, 0xB6);
    pc::machine().out(0x61, pc::machine().in(0x61) | 3);
}

void SPKROFF() { pc::machine().out(0x61, pc::machine().in(0x61) & 0xFC); }

}  // namespace tk
