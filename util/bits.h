// Single bits of a 16-bit integer (the BITS module). Bits 0-14 are the bits of
// value 2^bit; every bit number of 15 or more means bit 15, the sign bit.
// A negative bit number addresses no bit: BITTEST gives 0 and the others
// give value unchanged.
#pragma once
#include <cstdint>

namespace util {

int16_t BITTEST(int16_t value, int16_t bit);   // -1 when the bit is set, else 0
int16_t BITFLIP(int16_t value, int16_t bit);   // value with the bit inverted
int16_t BITCLEAR(int16_t value, int16_t bit);  // value with the bit cleared
int16_t BITSET(int16_t value, int16_t bit);    // value with the bit set

}  // namespace util
