// Motorola S-records, as far as the simulator needs them: one S1 record
// made as text, and the data bytes of a file's S1 records read back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// One S1 record as text: "S1", the count (data bytes + 3), the 16-bit
// address, the data and the checksum that makes the bytes from the count on
// add up to FFh. Upper-case hexadecimal, no line end.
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

// The (address, byte) pairs of every S1 record in a file, in file order.
// Other records are passed over; a malformed S1 record or a wrong checksum
// is an error naming the line.
inline bool readS1Records(const std::string& path, std::vector<std::pair<uint16_t, uint8_t>>& out,
                          std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.size() < 2 || (line[0] != 'S' && line[0] != 's') || line[1] != '1') continue;
        std::vector<int> bytes;
        for (size_t i = 2; i < line.size(); i += 2) {
            int hi = hex(line[i]), lo = i + 1 < line.size() ? hex(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) {
                error = path + " line " + std::to_string(lineNo) + ": not a hex digit";
                return false;
            }
            bytes.push_back(hi << 4 | lo);
        }
        unsigned sum = 0;
        for (int b : bytes) sum += unsigned(b);
        if (bytes.size() < 4 || bytes[0] != int(bytes.size()) - 1 || (sum & 0xFF) != 0xFF) {
            error = path + " line " + std::to_string(lineNo) + ": not a valid S1 record";
            return false;
        }
        uint16_t address = uint16_t(bytes[1] << 8 | bytes[2]);
        for (size_t i = 3; i + 1 < bytes.size(); ++i) out.emplace_back(uint16_t(address + (i - 3)), uint8_t(bytes[i]));
    }
    return true;
}

}  // namespace sim
