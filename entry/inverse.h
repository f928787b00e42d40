// INVERSE: the user marks a rectangle of the text screen with the cursor keys,
// first one corner (Enter), then the opposite one, while the rectangle between
// them shows in markAttr. A 4 x 35 instruction box with the cursor's position
// keeps to the quarter of the screen opposite the cursor. On return the screen
// is as it was and the area parameters hold the rectangle, top left first.
//
// The area (rows areaTop-areaBottom, columns areaLeft-areaRight) bounds the
// cursor; an edge of 0, below 1 or past the screen, or top after bottom, or
// left after right, makes it the whole screen (as VIDEOID reports it).
//
// Save buffer at saveSeg:0: the area's full-width rows, then 280 bytes for the
// cells under the box; saveSeg 0 uses a buffer of the routine's own.
// Keys: arrows (PgUp, PgDn, Home, End as Up, Down, Left, Right) move; in the
// first phase they wrap at the area's edges, in the second they stop there.
// Every other single key, Esc among them, is ignored. The hardware cursor is
// left hidden. The marking may run under the box, over its cells.
#pragma once
#include <cstdint>

namespace entry {

void INVERSE(const int16_t& videoSeg, int16_t& areaTop, int16_t& areaLeft, int16_t& areaBottom, int16_t& areaRight,
             const int16_t& boxAttr, const int16_t& boxFrameAttr, const int16_t& markAttr, const int16_t& cursorChar,
             const int16_t& cursorAttr, const int16_t& boxStyle, const int16_t& saveSeg, const int16_t& keyParam);

}  // namespace entry
