// Display adapter profiles: what the fitted adapter answers. One row per
// Adapter; the PC model's memory path, video ports and video BIOS read them.
#pragma once
#include <cstdint>

#include "pc/types.h"

namespace pc {

struct AdapterProfile {
    Adapter adapter;
    const char* name;
    uint8_t equipmentVideoBits;  // bits 4-5 of the equipment byte (00h-30h)
    bool colourMemory;           // B800h answers the memory test
    bool monoMemory;             // B000h answers (first 4 KB)
    bool herculesMemory;         // 32 KB at B000h (Hercules: after the configuration switch)
    bool herculesRetrace;        // bit 7 of port 3BAh toggles
    uint8_t displayCombination;  // INT 10h/1Ah active display code, 0 = function absent
    bool egaInfo;                // INT 10h/12h BL=10h answers
    uint8_t egaMemoryCode;       // BL returned by 12h/10h (0-3)
    uint8_t videoMode;           // start-up mode (3 colour text, 7 monochrome)

    // A monochrome display: text at B000h, CRT ports at 3Bxh, 14-line cells.
    // Everything in the model that depends on it asks here.
    constexpr bool monochrome() const { return equipmentVideoBits == 0x30; }
    constexpr uint16_t videoSegment() const { return monochrome() ? 0xB000 : 0xB800; }
    constexpr uint16_t crtBasePort() const { return monochrome() ? 0x3B4 : 0x3D4; }
    // The BIOS's normal cursor: the cell's two lowest scan lines.
    constexpr uint8_t cursorStart() const { return monochrome() ? 11 : 6; }
    constexpr uint8_t cursorEnd() const { return monochrome() ? 12 : 7; }
};

const AdapterProfile& profileOf(Adapter a);

}  // namespace pc
