// FSINPUT: a data-entry form of fields at fixed screen positions, each
// edited in turn with the masked line editor; the keys that end an edit move
// to the next or previous field, the nearest field above or below, the
// form's first or last field, or (F1 to F10) out of the form.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace entry {

// Fields are elements 1 to count of the arrays. A field takes part when its
// row (1-25) and column (1-80) are on the screen, its mask has a position
// that can be edited and every array holds its index. current 0 starts at
// field 1; on return current is the field whose edit ended with a function
// key, and exitKey holds that key (code 0 + scan code). A form with no field
// taking part returns at once with exitKey empty, reading no key.
void FSINPUT(const int16_t& count, pc::Array<std::string>& values, const pc::Array<int16_t>& rows,
             const pc::Array<int16_t>& cols, const pc::Array<std::string>& masks, int16_t& current,
             int16_t& cursorPos, std::string& exitKey, const pc::Array<int16_t>& keyParams);

}  // namespace entry
