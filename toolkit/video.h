// Text-screen primitives that write straight into video memory: strings,
// attribute runs, reading back, framed boxes, block moves, adapter detection.
// Cell of row r, column c on page p: (r-1)*160 + (c-1)*2 + p*4096. No clipping.
#pragma once
#include <cstdint>
#include <string>

namespace tk {

void VWRITE(const std::string& text, int16_t page, int16_t row, int16_t col, int16_t attr);
void VATTR(int16_t page, int16_t row, int16_t col, int16_t attr, int16_t count);
void VREAD(std::string& dest, int16_t page, int16_t row, int16_t col, int16_t count);
void VBOX(int16_t fillAttr, int16_t style, int16_t frameAttr, int16_t page, int16_t row1, int16_t col1,
          int16_t row2, int16_t col2);
// A segment of -1 (FFFFh) stands for the program's data segment.
void BLKMOVE(int16_t srcSeg, int16_t srcOff, int16_t count, int16_t dstSeg, int16_t dstOff);
void VIDEOID(int16_t& mode, int16_t& columns, int16_t& rows, int16_t& egaMemKB, int16_t& adapterFlags);

// Internal: the video segment, chosen on first use and kept.
uint16_t VIDSEG();
// Forgets the kept segment and the no-wait flag, as at program start (tests
// call it after resetting the machine to another adapter profile).
void resetVideoState();
// The no-wait flag (1 once VIDSEG chose B000h).
uint8_t noWaitFlag();

}  // namespace tk
