// One Motorola S1 record as text: "S1", the count (data bytes + 3), the
// 16-bit address, the data and the checksum that makes the bytes from the
// count on add up to FFh. Upper-case hexadecimal, no line end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

inline std::string s1Record(uint16_t address, const uint8_t* data, size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s = "S1";
    unsigned sum = 0;
    auto put = [&](uint8_t b) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
        sum += b;
    };
    put(uint8_t(count + 3));
    put(uint8_t(address >> 8));
    put(uint8_t(address));
    for (size_t i = 0; i < count; ++i) put(data[i]);
    put(uint8_t(~sum));
    return s;
}

}  // namespace sim
