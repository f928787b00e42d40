// The part facts that no primary source at hand confirms, in one place: the
// table of parts (parts/parts.h) reads them from here, and through it the
// simulated part and the talkers (whose equates the build writes from the
// table). Change a value here once it is confirmed on a part, and both follow.
//
// Unconfirmed without a value of its own: the MC68HC811A2's map, BPROT and
// hand-over, taken to be the MC68HC811E2's (its row in parts/parts.h).
#pragma once
#include <cstdint>
#include <string_view>

namespace parts {

// ---- MC68HC711D3 ------------------------------------------------------------
// Register block: at $0000 (not at $1000 as on the A and E series).
inline constexpr uint16_t kD3RegisterBase = 0x0000;
// First RAM byte, where the bootstrap loader stores the download and jumps.
inline constexpr uint16_t kD3DownloadStart = 0x0040;
// The bootstrap loader's own start (the boot ROM's reset vector).
inline constexpr uint16_t kD3LoaderEntry = 0xBF46;
// EPROM programming register, as an offset into the register block.
inline constexpr uint16_t kD3EpromControlOffset = 0x003B;
// Its bits: the latch (address and data held for programming) and the
// programming voltage on.
inline constexpr uint16_t kD3EpromLatchBit = 0x0020;
inline constexpr uint16_t kD3EpromProgramBit = 0x0001;
// How long the programming voltage stays on for one byte, in E cycles
// (2 ms at E = 2 MHz).
inline constexpr uint16_t kD3EpromPulseCycles = 0x0FA0;
// The boot ROM's first address: it holds PROGRAM and UPLOAD, as on the 711E9.
inline constexpr uint16_t kD3BootRomBase = 0xBF00;
// The state the loader leaves when it jumps to the download: the stack at
// the top of RAM, X at the register block, Y not known.
inline constexpr uint16_t kD3StackTop = 0x00FF;
inline constexpr uint16_t kD3HandOverX = 0x0000;
inline constexpr uint16_t kD3HandOverY = 0x0000;
// The SCI's RAM pseudo-vector; the others follow at 3-byte steps up to $00FD.
inline constexpr uint16_t kD3PseudoVectors = 0x00C4;

// ---- the other parts ----------------------------------------------------------
// The MC68HC811E2's (and 811A2's) BPROT blocks: four of this many bytes each
// from the EEPROM base, BPRT0 first.
inline constexpr uint16_t k811BprotBlockBytes = 0x0200;
// The MC68HC11A1's CONFIG as shipped: ROM off, EEPROM on.
inline constexpr uint16_t kA1ConfigShipped = 0x000D;

// ---- the security option ------------------------------------------------------
// Which parts are built with the security option (CONFIG's NOSEC clear: the
// boot ROM erases EEPROM, CONFIG and RAM before it takes a download): taken
// to be every part whose CONFIG is an EEPROM cell (A1, A2, E2, E9), not the
// D3. By the short form of the part's name (parts::PartMap::alias).
inline constexpr std::string_view kPartsWithSecurityOption[] = {"A1", "A2", "E2", "E9"};
inline constexpr bool hasSecurityOption(std::string_view alias) {
    for (std::string_view p : kPartsWithSecurityOption)
        if (p == alias) return true;
    return false;
}

}  // namespace parts
