// The 64-byte register block as every part the kit serves lays it out: the
// offsets from the block's base (parts::PartMap::regBase) and the bits the
// kit uses. A part's own programming bits (the EPROM latch and program bits)
// are in its row of parts/parts.h.
#pragma once
#include <cstdint>

namespace parts {

inline constexpr int kRegisterBlockBytes = 0x40;

// Offsets in the register block.
namespace reg {
inline constexpr uint8_t TCNT = 0x0E, TMSK2 = 0x24, TFLG2 = 0x25, BAUD = 0x2B, SCCR1 = 0x2C, SCCR2 = 0x2D,
                         SCSR = 0x2E, SCDR = 0x2F, BPROT = 0x35, OPTION = 0x39, COPRST = 0x3A, PPROG = 0x3B,
                         HPRIO = 0x3C, INIT = 0x3D, CONFIG = 0x3F;
}
namespace scsr {
inline constexpr uint8_t TDRE = 0x80, TC = 0x40, RDRF = 0x20, IDLE = 0x10, OR = 0x08, NF = 0x04, FE = 0x02;
}
namespace sccr2 {
inline constexpr uint8_t TIE = 0x80, TCIE = 0x40, RIE = 0x20, ILIE = 0x10, TE = 0x08, RE = 0x04;
}
// PPROG's EEPROM bits (the E9's EPROM shares the register and bit 0).
namespace pprog {
inline constexpr uint8_t BYTE = 0x10, ROW = 0x08, ERASE = 0x04, EELAT = 0x02, EEPGM = 0x01;
}
// CONFIG's NOSEC bit: clear, it secures a part built with the security option.
inline constexpr uint8_t kConfigNosec = 0x08;

}  // namespace parts
