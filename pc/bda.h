// Linear addresses of the BIOS data area fields and firmware bytes the kit uses.
//
//   0:0400  port tables (COM1-4, LPT1-3)      0:0449  video mode
//   0:0410  equipment byte (bits 4-5 video)   0:044A  columns
//   0:0417  keyboard flags                    0:0450  cursor positions, 8 pages
//   0:041A  keyboard buffer head/tail         0:0460  cursor end/start scan line
//   0:041E  keyboard buffer (16 words)        0:0462  active page
//   0:046C  tick count (dword), 0:0470 midnight flag; 0:0463 CRT base port
#pragma once
#include <cstdint>

namespace pc::bda {

constexpr uint32_t kComPorts = 0x400;
constexpr uint32_t kLptPorts = 0x408;
constexpr uint32_t kEquipmentByte = 0x410;
constexpr uint32_t kKeyboardFlags = 0x417;
constexpr uint32_t kKeyboardFlags2 = 0x418;
constexpr uint32_t kKbdHead = 0x41A;      // offset (from 0040h) of the next key to read
constexpr uint32_t kKbdTail = 0x41C;      // offset of the next free slot
constexpr uint32_t kKbdBufferStart = 0x41E;
constexpr uint32_t kKbdBufferEnd = 0x43E; // one past the last slot
constexpr uint32_t kVideoMode = 0x449;
constexpr uint32_t kColumns = 0x44A;
constexpr uint32_t kPageSize = 0x44C;
constexpr uint32_t kCursorPos = 0x450;    // 8 words: low byte column, high byte row (0-based)
constexpr uint32_t kCursorEnd = 0x460;
constexpr uint32_t kCursorStart = 0x461;
constexpr uint32_t kActivePage = 0x462;
constexpr uint32_t kCrtBasePort = 0x463;
constexpr uint32_t kCrtModeCtl = 0x465;
constexpr uint32_t kTickCount = 0x46C;
constexpr uint32_t kMidnightFlag = 0x470;
constexpr uint32_t kRows = 0x484;         // rows - 1 (EGA and later)

constexpr uint32_t kRomReleaseDate = 0xFFFF5;  // F000:FFF5, "MM/DD/YY"
constexpr uint32_t kRomModelByte = 0xFFFFE;    // F000:FFFE

// Ticks per day of the PC timer (1 193 180 / 65 536 Hz over 24 hours).
constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace pc::bda
