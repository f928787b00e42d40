// The mean, largest and smallest element of an integer array, over every
// element from the lower to the upper bound.
#pragma once
#include <cstdint>

#include "pc/array.h"

namespace util {

// The exact mean rounded down towards minus infinity (-1.5 gives -2); 0 for
// an array with no elements.
void AVERINT(const pc::Array<int16_t>& values, int16_t& average);
// -32768 / 32767 for an array with no elements.
void HIGHINT(const pc::Array<int16_t>& values, int16_t& highest);
void LOWINT(const pc::Array<int16_t>& values, int16_t& lowest);

}  // namespace util
