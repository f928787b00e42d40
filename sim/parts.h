// The parts the simulated target can be, one row each: how much RAM the
// bootstrap loader fills, whether it also ends a download when the line goes
// idle, and the address of its bootstrap loader (a download that begins with
// JMP to it sends the part back to wait for a new start byte).
//
// The D3's idle ending and its addresses are assumptions (not confirmed for
// the real part); they are kept here and nowhere else.
#pragma once
#include <cstdint>
#include <string_view>

namespace sim {

struct PartModel {
    std::string_view name;   // full part name
    std::string_view alias;  // the short form accepted on the command line
    int ramSize;             // bytes the download may fill
    uint16_t ramBase;        // where the download is stored
    bool endsOnIdle;         // the download also ends after four idle character times
    uint16_t loaderEntry;    // JMP here = back into the bootstrap loader
};

inline constexpr PartModel kParts[] = {
    {"MC68HC11A1", "A1", 256, 0x0000, false, 0xBF40},
    {"MC68HC811A2", "A2", 256, 0x0000, false, 0xBF40},
    {"MC68HC811E2", "E2", 256, 0x0000, false, 0xBF40},
    {"MC68HC711E9", "E9", 512, 0x0000, true, 0xBF54},
    {"MC68HC711D3", "D3", 192, 0x0040, true, 0xBF46},
};

// Finds a part by full name, by its short form ("E9") or by the short form
// with its family digits ("811A2", "711E9"); case does not matter.
const PartModel* findPart(std::string_view name);

}  // namespace sim
