// The BIOS data area (segment 0040h) and the firmware bytes the kit uses.
//
//   40:00  port tables (COM1-4, LPT1-3)       40:49  video mode
//   40:10  equipment word (bits 4-5 video)    40:4A  columns
//   40:17  keyboard flags                     40:50  cursor positions, 8 pages
//   40:1A  keyboard buffer head/tail          40:60  cursor end/start scan line
//   40:1E  keyboard buffer (16 words)         40:62  active page
//   40:63  CRT base port                      40:6C  tick count (dword), 40:70 midnight flag
//
// Fields are named by their offset in segment 40h and read and written only
// through the accessors below, so every caller spells a field the same way.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace pc::bda {

constexpr uint16_t kSegment = 0x40;

constexpr uint16_t kComPorts = 0x00;        // 4 words
constexpr uint16_t kLptPorts = 0x08;        // 4 words (LPT1-4)
constexpr uint16_t kEquipment = 0x10;       // word
constexpr uint16_t kKeyboardFlags = 0x17;
constexpr uint16_t kKeyboardFlags2 = 0x18;
constexpr uint16_t kKbdHead = 0x1A;         // offset (in segment 40h) of the next key to read
constexpr uint16_t kKbdTail = 0x1C;         // offset of the next free slot
constexpr uint16_t kKbdBufferStart = 0x1E;
constexpr uint16_t kKbdBufferEnd = 0x3E;    // one past the last slot
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;         // word
constexpr uint16_t kPageSize = 0x4C;        // word
constexpr uint16_t kCursorPos = 0x50;       // 8 words: low byte column, high byte row (0-based)
constexpr uint16_t kCursorEnd = 0x60;
constexpr uint16_t kCursorStart = 0x61;     // bit 5 set: cursor hidden
constexpr uint16_t kActivePage = 0x62;
constexpr uint16_t kCrtBasePort = 0x63;     // word
constexpr uint16_t kCrtModeCtl = 0x65;
constexpr uint16_t kTickCount = 0x6C;       // dword
constexpr uint16_t kMidnightFlag = 0x70;
constexpr uint16_t kRows = 0x84;            // rows - 1 (EGA and later)

// Equipment word bits 4-5: the start-up video mode (11b = monochrome 80 x 25).
constexpr uint8_t kEquipmentVideoMask = 0x30;
constexpr uint8_t kEquipmentVideoMono = 0x30;
constexpr uint8_t kCursorHidden = 0x20;     // in kCursorStart

// Ticks per day of the PC timer (1 193 180 / 65 536 Hz over 24 hours).
constexpr uint32_t kTicksPerDay = 0x1800B0;

// The linear address of a field (for the machine's own bookkeeping).
constexpr uint32_t linear(uint16_t field) { return uint32_t(kSegment) * 16 + field; }

inline uint8_t peek(Machine& m, uint16_t field) { return m.peek(kSegment, field); }
inline uint16_t peekw(Machine& m, uint16_t field) { return m.peekw(kSegment, field); }
inline void poke(Machine& m, uint16_t field, uint8_t v) { m.poke(kSegment, field, v); }
inline void pokew(Machine& m, uint16_t field, uint16_t v) { m.pokew(kSegment, field, v); }

// Page 0's cursor, 0-based (row, column).
inline uint8_t cursorRow(Machine& m, int page = 0) { return peek(m, uint16_t(kCursorPos + 2 * (page & 7) + 1)); }
inline uint8_t cursorCol(Machine& m, int page = 0) { return peek(m, uint16_t(kCursorPos + 2 * (page & 7))); }

}  // namespace pc::bda

// Firmware bytes in the ROM at F000h.
namespace pc::rom {

constexpr uint16_t kSegment = 0xF000;
constexpr uint16_t kReleaseDate = 0xFFF5;   // "MM/DD/YY"
constexpr uint16_t kModelByte = 0xFFFE;

}  // namespace pc::rom
