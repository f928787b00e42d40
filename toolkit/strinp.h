// Masked line editor: edits one field in place at the console cursor.
#pragma once
#include <cstdint>
#include <string>

namespace tk {

void STRINP(std::string& text, std::string& mask, int16_t& cursorPos, int16_t ovrCursorTop, int16_t ovrCursorBottom,
            int16_t insCursorTop, int16_t insCursorBottom, std::string& exitKey, int16_t keyParam);

}  // namespace tk
