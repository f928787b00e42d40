// The HC11 parts the kit serves, one row each: the memory map, the register
// block, the PROM and how it is programmed, the bootstrap loader's download
// and its hand-over, and the boot ROM's vectors. The simulated part, the
// programmer's part table (by a test) and the talkers (through generated
// equates) all take their facts from here.
//
// Sources: the M68HC11 reference manual and the bootstrap-mode application
// note. What could not be checked against a primary source is named in
// parts/unconfirmed.h, which the rows read.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "parts/registers.h"
#include "parts/unconfirmed.h"

namespace parts {

inline constexpr long kEClockHz = 2'000'000;  // E = crystal / 4, with the 8 MHz crystal
inline constexpr int kEepromPulseCycles = 20'000;  // EEPGM on for at least 10 ms
inline constexpr int kE9EpromPulseCycles = 4'000;  // EPGM on for at least 2 ms

// The machine state the boot ROM leaves when it jumps to the download.
struct HandOver {
    uint8_t baud;   // BAUD: $33 after a start byte at 1200 baud
    uint8_t sccr2;  // $0C: transmitter and receiver enabled
    uint16_t sp, x, y;
    uint8_t ccr;    // S, X and I still set from reset
};

struct PartMap {
    std::string_view name;   // full part name
    std::string_view alias;  // the short form accepted on the command line

    // RAM. The bootstrap download is stored from ramBase, where the loader
    // jumps when it ends; it fills at most ramSize bytes.
    uint16_t ramBase;
    int ramSize;
    // How the download ends: after four idle character times or with RAM
    // full (a download of 0 to ramSize bytes), else after exactly ramSize
    // bytes (a shorter program must be padded).
    bool endsOnIdle;

    uint16_t regBase;  // the register block (parts/registers.h)

    // EEPROM; size 0: none. Movable: CONFIG bits 7-4 choose its 4 KB page at reset.
    uint16_t eepromBase;
    int eepromSize;
    bool eepromMovable;
    bool hasBprot;                     // BPROT at register $35: reset value $1F
    std::array<int, 4> bprotBlocks;    // bytes protected by BPRT0..BPRT3, from the EEPROM base
    bool hasConfig;                    // CONFIG at register $3F is an EEPROM cell
    uint8_t configShipped;             // its contents as delivered

    // EPROM; size 0: none. Programmed through a latch bit and a program bit.
    uint16_t epromBase;
    int epromSize;
    uint16_t epromRegister;  // absolute address of the register holding the two bits
    uint8_t epromLatch, epromProgram;
    int epromPulseCycles;

    // The boot ROM, $xxxx-$BFFF: its reset vector ($BFFE) is the loader's
    // entry, and the address a program jumps to for the loader to start
    // over; its other vectors ($BFD6-$BFFD) point at three-byte RAM
    // pseudo-vectors, SCI first, each routine three bytes after the last.
    uint16_t bootRomBase;
    uint16_t loaderEntry;
    uint16_t pseudoVectors;
    HandOver handOver;
};

inline constexpr uint16_t kBootRomEnd = 0xBFFF;
inline constexpr uint16_t kResetVector = 0xBFFE;

inline constexpr std::array<int, 4> kBprot512 = {32, 64, 128, 288};  // $B600, $B620, $B660, $B6E0
inline constexpr std::array<int, 4> kBprot2K = {k811BprotBlockBytes, k811BprotBlockBytes, k811BprotBlockBytes,
                                                k811BprotBlockBytes};
inline constexpr std::array<int, 4> kNoBprot = {0, 0, 0, 0};

// Hand-over from a 256-byte part's loader: stack at the top of RAM, X at the registers.
inline constexpr HandOver kHandOver256 = {0x33, 0x0C, 0x00FF, 0x1000, 0x0100, 0xD0};

inline constexpr PartMap kParts[] = {
    // A1: the A8 with its ROM disabled; no BPROT.
    {"MC68HC11A1", "A1", 0x0000, 256, false, 0x1000, 0xB600, 512, false, false, kNoBprot, true,
     uint8_t(kA1ConfigShipped), 0, 0, 0, 0, 0, 0, 0xBF40, 0xBF40, 0x00C4, kHandOver256},
    // 811A2: as the 811E2 (parts/unconfirmed.h).
    {"MC68HC811A2", "A2", 0x0000, 256, false, 0x1000, 0xF800, 2048, true, true, kBprot2K, true, 0xFF,
     0, 0, 0, 0, 0, 0, 0xBF40, 0xBF40, 0x00C4, kHandOver256},
    // 811E2: EEPROM at $F800 as shipped (CONFIG erased).
    {"MC68HC811E2", "E2", 0x0000, 256, false, 0x1000, 0xF800, 2048, true, true, kBprot2K, true, 0xFF,
     0, 0, 0, 0, 0, 0, 0xBF40, 0xBF40, 0x00C4, kHandOver256},
    // 711E9: boot ROM from $BF00 with PROGRAM and UPLOAD; the loader starts at $BF54.
    // X and Y at hand-over are what its PROGRAM utility expects ($1068 = 4200, $D000).
    {"MC68HC711E9", "E9", 0x0000, 512, true, 0x1000, 0xB600, 512, false, true, kBprot512, true, 0x0F,
     0xD000, 0x3000, 0x1000 + reg::PPROG, 0x20, pprog::EEPGM, kE9EpromPulseCycles, 0xBF00, 0xBF54, 0x00C4,
     {0x33, 0x0C, 0x01FF, 0x1068, 0xD000, 0xD0}},
    // 711D3: every assumption in parts/unconfirmed.h.
    {"MC68HC711D3", "D3", kD3DownloadStart, 192, true, kD3RegisterBase, 0, 0, false, false, kNoBprot, false, 0xFF,
     0xF000, 0x1000, uint16_t(kD3RegisterBase + kD3EpromControlOffset), uint8_t(kD3EpromLatchBit),
     uint8_t(kD3EpromProgramBit), kD3EpromPulseCycles, kD3BootRomBase, kD3LoaderEntry, kD3PseudoVectors,
     {0x33, 0x0C, kD3StackTop, kD3HandOverX, kD3HandOverY, 0xD0}},
};

// Where the EEPROM of `part` sits with CONFIG = `config`: a movable EEPROM
// takes the upper half of the 4 KB page that CONFIG bits 7-4 choose; any
// other stays at its base.
constexpr uint16_t eepromBaseFor(const PartMap& part, uint8_t config) {
    return part.eepromMovable ? uint16_t((config >> 4) << 12 | (part.eepromBase & 0x0FFF)) : part.eepromBase;
}

// Finds a part by full name, by its short form ("E9") or by the short form
// with its family digits ("811A2", "711E9"); case does not matter.
const PartMap* findPart(std::string_view name);

}  // namespace parts
