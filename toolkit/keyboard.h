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

// Scan codes of the extended keys the toolkit uses.
namespace key {
constexpr uint8_t F1 = 59, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                  Down = 80, PgDn = 81, Ins = 82, Del = 83, CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117;
inline std::string ext(uint8_t scan) { return std::string(1, '\0') + char(scan); }
}  // namespace key

}  // namespace tk
