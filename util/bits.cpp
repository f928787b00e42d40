// BITTEST, BITFLIP, BITCLEAR, BITSET on 16-bit patterns.
#include "util/bits.h"

namespace util {

namespace {
// The mask a bit number addresses; 0 for a negative one.
uint16_t maskOf(int16_t bit) {
    if (bit < 0) return 0;
    return bit >= 15 ? uint16_t(0x8000) : uint16_t(1u << bit);
}
}  // namespace

int16_t BITTEST(int16_t value, int16_t bit) {
    uint16_t m = maskOf(bit);
    return m != 0 && (uint16_t(value) & m) == m ? -1 : 0;
}

int16_t BITFLIP(int16_t value, int16_t bit) { return int16_t(uint16_t(value) ^ maskOf(bit)); }

int16_t BITCLEAR(int16_t value, int16_t bit) { return int16_t(uint16_t(value) & uint16_t(~maskOf(bit))); }

int16_t BITSET(int16_t value, int16_t bit) { return int16_t(uint16_t(value) | maskOf(bit)); }

}  // namespace util
