// AVERINT, HIGHINT, LOWINT.
#include "util/int_arrays.h"

namespace util {

void AVERINT(const pc::Array<int16_t>& values, int16_t& average) {
    if (values.size() == 0) {
        average = 0;
        return;
    }
    // A wide sum is exact for any array; a single-precision one would round
    // sums beyond 2^24.
    int64_t sum = 0;
    for (int i = values.lbound(); i <= values.ubound(); ++i) sum += values[i];
    int64_t n = int64_t(values.size());
    int64_t q = sum / n;
    if (sum % n != 0 && sum < 0) --q;  // floor, not truncation
    average = int16_t(q);
}

void HIGHINT(const pc::Array<int16_t>& values, int16_t& highest) {
    highest = -32768;
    for (int i = values.lbound(); i <= values.ubound(); ++i)
        if (values[i] > highest) highest = values[i];
}

void LOWINT(const pc::Array<int16_t>& values, int16_t& lowest) {
    lowest = 32767;
    for (int i = values.lbound(); i <= values.ubound(); ++i)
        if (values[i] < lowest) lowest = values[i];
}

}  // namespace util
