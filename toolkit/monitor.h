// Display state: blanking the display, the cursor's shape, colour attributes.
#pragma once
#include <cstdint>

namespace tk {

void SCRNOFF();
void SCRNON();
void SCRNSET(int16_t modeCtl, int16_t attrCtl);
void CURSOR(int16_t& startLine, int16_t& endLine, int16_t& visible);
int16_t COLRAT(int16_t fg, int16_t bg);

}  // namespace tk
