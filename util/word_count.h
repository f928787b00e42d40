// Counting blank-separated words (COUNT) in a text or (COUNTA) over a string
// array. The count follows a fixed scan: after each blank the next character
// is skipped unexamined, and a blank in the last position adds nothing, so
// 'a b' and 'a  b' count 2 while 'a   b' and ' a' count 3 and 2.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace util {

void COUNT(const std::string& text, int16_t& count);
// Empty elements add nothing; the others add their COUNT.
void COUNTA(const pc::Array<std::string>& texts, int16_t& count);

}  // namespace util
