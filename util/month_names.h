// Module MONTH: English month names, 1 = January; the empty text outside 1-12.
#pragma once
#include <cstdint>
#include <string>

namespace util {

std::string MONTHNAM(const int16_t& month);
std::string MONTHABR(const int16_t& month);  // the first three letters

}  // namespace util
