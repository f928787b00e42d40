// The DOS services of the model (interrupt 21h) and what DOS sets up in low
// memory: the critical-error vector (24h) with a handler that answers fail,
// the far pointer at 0:051Ah to such a handler, a multiplex interrupt (2Fh)
// with no network requester behind it, and an idle call (7Fh) that returns.
//
// Functions (AH):
//   0Eh select disk DL (0 = A:)         19h current disk into AL
//   1Ah set the disk transfer area      25h set vector AL to DS:DX
//   30h version: AL = major, AH = minor (5.0)
//   35h get vector AL into ES:BX        39h/3Ah/3Bh make/remove/change directory DS:DX
//   47h current directory of drive DL into DS:SI
//   4Eh find first DS:DX, attributes CX 4Fh find next
// The file and directory functions are in dos_file_services.cpp (see dos_files.h).
#pragma once
#include <cstdint>

#include "dos/machine_dos.h"
#include "pc/types.h"

namespace pc {

class Machine;

namespace dos {
inline constexpr uint8_t kInterrupt = 0x21;
inline constexpr uint8_t kCriticalError = 0x24;
inline constexpr uint8_t kMultiplex = 0x2F;
inline constexpr uint8_t kIdleCall = 0x7F;
inline constexpr uint8_t kVersionMajor = 5;
inline constexpr uint8_t kVersionMinor = 0;
// Where DOS keeps a far pointer to a critical-error handler that answers fail.
inline constexpr uint16_t kFailHandlerPtr = 0x051A;
// What a critical-error handler answers in AL.
inline constexpr uint8_t kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3;
}  // namespace dos

}  // namespace pc
