// The program's data segment (Machine::kDataSegment), 64 KB:
//
//   0000h-7FFFh  callers' buffers: screen-save buffers and the like
//   8000h-802Ah  FINDFILE's disk transfer area (43 bytes)
//   8100h-82FFh  DOS string scratch: zero-ended texts handed to DOS (512 bytes)
//   8300h-831Bh  BCALL's parameter block (28 bytes)
//   8320h-8321h  BCALL's copy of the caller's status word
//   8400h-84FFh  BCALL's copy of the position block (up to 256 bytes)
//   8500h-85FFh  BCALL's copy of the key buffer (up to 255 bytes)
//   9000h-9FFFh  the data buffer of BTRVSTAT and BCREATE (4096 bytes)
//
// Everything from 8000h up belongs to the library; a caller's buffer stays
// below it.
#pragma once
#include <cstdint>

namespace pc::dseg {

inline constexpr uint16_t kCallerEnd = 0x8000;  // first byte past the callers' buffers

inline constexpr uint16_t kDta = 0x8000;
inline constexpr uint16_t kDtaSize = 43;

inline constexpr uint16_t kDosText = 0x8100;
inline constexpr uint16_t kDosTextSize = 512;

inline constexpr uint16_t kParamBlock = 0x8300;
inline constexpr uint16_t kParamBlockSize = 28;
inline constexpr uint16_t kStatusWord = 0x8320;
inline constexpr uint16_t kPositionBlock = 0x8400;
inline constexpr uint16_t kPositionBlockSize = 256;
inline constexpr uint16_t kKeyBuffer = 0x8500;
inline constexpr uint16_t kKeyBufferSize = 255;

inline constexpr uint16_t kStatBuffer = 0x9000;
inline constexpr uint16_t kStatBufferSize = 4096;

static_assert(kDta + kDtaSize <= kDosText);
static_assert(kDosText + kDosTextSize <= kParamBlock);
static_assert(kParamBlock + kParamBlockSize <= kStatusWord);
static_assert(kPositionBlock + kPositionBlockSize <= kKeyBuffer);
static_assert(kKeyBuffer + kKeyBufferSize <= kStatBuffer);

}  // namespace pc::dseg
