// MC68HC711D3 facts that could not be checked against a primary source: the
// register block, the EPROM programming register, its bits and pulse time,
// the boot ROM's extent and loader entry, and the state its loader leaves.
// They are assumptions, kept here and nowhere else: the simulated D3 reads
// them from this file and the build generates the D3 talker's equates from it.
//
// Format (read by a CMake script): one constant per line, exactly
//   inline constexpr uint16_t kName = 0xHHHH;
// with a plain hexadecimal value, no expressions, then at most a comment.
#pragma once
#include <cstdint>

namespace sim::d3 {

inline constexpr uint16_t kRegisterBase = 0x0000;     // 64-byte register block
inline constexpr uint16_t kEpromProgRegister = 0x003B;  // PPROG's place in that block
inline constexpr uint16_t kEpromLatchBit = 0x0020;    // ELAT, as on the 711E9
inline constexpr uint16_t kEpromProgramBit = 0x0001;  // EPGM, as on the 711E9
inline constexpr uint16_t kEpromPulseCycles = 0x0FA0;  // 4000 E cycles = 2 ms, as on the 711E9
inline constexpr uint16_t kBootRomBase = 0xBF00;      // holds PROGRAM and UPLOAD, as on the 711E9
inline constexpr uint16_t kLoaderEntry = 0xBF46;      // the boot ROM's reset vector
inline constexpr uint16_t kDownloadStart = 0x0040;    // first RAM byte and the loader's jump target
inline constexpr uint16_t kStackTop = 0x00FF;         // SP at hand-over: top of RAM
inline constexpr uint16_t kHandOverX = 0x0000;        // X at hand-over: the register block
inline constexpr uint16_t kHandOverY = 0x0000;        // Y at hand-over: not known
inline constexpr uint16_t kPseudoVectors = 0x00C4;    // SCI pseudo-vector; the others follow at 3-byte steps

}  // namespace sim::d3
