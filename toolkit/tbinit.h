// Toolkit start-up: the video segment and the editor's cursor shapes, from the
// equipment byte's start-up video mode. Also the programmer's colour scheme.
#pragma once
#include <cstdint>

namespace tk {

void TBINIT(int16_t& videoSeg, int16_t& ovrCursorTop, int16_t& ovrCursorBottom, int16_t& insCursorTop,
            int16_t& insCursorBottom);

}  // namespace tk
