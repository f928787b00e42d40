// Keys as strings ("" none, one character, or code 0 + scan code), the error
// buzz and tick delays.
#pragma once
#include <cstdint>
#include <string>

namespace tk {

void INKEYX(std::string& key, int16_t keyParam);
void KBCLEAR();
void ERRBUZZ();
void TICKDELY(double ticks);

namespace key {
// The key string of an extended key: code 0 + its scan code (pc/scancode.h).
inline std::string ext(uint8_t scan) { return std::string(1, '\0') + char(scan); }
}  // namespace key

}  // namespace tk
