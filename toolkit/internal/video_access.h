// Internal to the video services: the kept video segment, the no-wait flag
// and single accesses to video memory with the retrace wait.
//
// A waiting access reads the CRT status port (BIOS word 0:0463h + 6) until
// bit 0 is 0 (a retrace under way ends), then until it is 1 (the next retrace
// starts), then makes its one access. The model's status bit toggles on every
// read, so these loops end at once; a port that never toggles (nothing fitted
// there) would hang real hardware, so each loop gives up after kMaxStatusReads.
#pragma once
#include <cstdint>

namespace tk::detail {

constexpr int kMaxStatusReads = 65536;

bool noWait();
void retraceWait();
void storeWord(uint16_t seg, uint16_t off, uint16_t w, bool wait);
uint16_t loadWord(uint16_t seg, uint16_t off, bool wait);
void storeByte(uint16_t seg, uint16_t off, uint8_t b, bool wait);
uint8_t loadByte(uint16_t seg, uint16_t off, bool wait);

}  // namespace tk::detail
