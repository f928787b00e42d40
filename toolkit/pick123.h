// One-line bar menu with hot letters, descriptions, paging and a typed selection.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace tk {

void PICK123(int16_t page, int16_t barRow, int16_t leftCol, int16_t rightCol, int16_t& choice, int16_t normalAttr,
             int16_t hotAttr, int16_t barAttr, int16_t& extCode, int16_t& keyCode, std::string& hotKeys,
             pc::Array<std::string>& items, const pc::Array<int16_t>& hotPos, int16_t inputRow, int16_t inputCol,
             const pc::Array<std::string>& descs, int16_t showDescs, int16_t ovrCursorTop, int16_t ovrCursorBottom,
             int16_t insCursorTop, int16_t insCursorBottom, const pc::Array<int16_t>& keyParams);

// Forgets the first visible item kept between calls, as at program start
// (for tests that run several menus in one process).
void resetPick123State();

}  // namespace tk
