// BINCHOP and BINCHOPM: one search loop over a choice of compared part.
#include "util/binchop.h"

#include <functional>

namespace util {

namespace {
// part(element) is what is compared with key; matches(element) says whether
// the element is a hit.
void search(const pc::Array<std::string>& list, const std::string& key, int16_t low, int16_t high,
            int16_t& position, const std::function<std::string(const std::string&)>& part,
            const std::function<bool(const std::string&)>& matches) {
    position = -1;
    if (!list.has(low) || !list.has(high)) return;
    if (matches(list[high])) {
        position = high;
        return;
    }
    if (matches(list[low])) {
        position = low;
        return;
    }
    // Every midpoint lies between lo and hi, which stay between low and high.
    // Their sum is taken in 32 bits: in 16 it overflows above 16383.
    int32_t lo = low, hi = high, previous = high;
    for (;;) {
        int32_t mid = (lo + hi) / 2;  // truncates towards zero
        if (mid == previous) {
            position = -1;
            return;
        }
        const std::string& e = list[mid];
        if (matches(e)) {
            position = int16_t(mid);
            return;
        }
        previous = mid;
        if (part(e) > key)
            hi = mid;
        else
            lo = mid;
    }
}
}  // namespace

void BINCHOP(const pc::Array<std::string>& list, const std::string& key, int16_t low, int16_t high,
             int16_t& position) {
    search(
        list, key, low, high, position, [](const std::string& e) { return e; },
        [&key](const std::string& e) { return !e.empty() && e.compare(0, key.size(), key) == 0; });
}

void BINCHOPM(const pc::Array<std::string>& list, const std::string& key, int16_t low, int16_t high,
              int16_t& column, int16_t& position) {
    if (column == 0) column = 1;
    if (column < 0) {
        position = -1;
        return;
    }
    const size_t start = size_t(column) - 1;
    auto field = [start, n = key.size()](const std::string& e) {
        return start < e.size() ? e.substr(start, n) : std::string();
    };
    search(list, key, low, high, position, field, [&](const std::string& e) { return field(e) == key; });
}

}  // namespace util
