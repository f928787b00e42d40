#include "pc/adapter.h"

namespace pc {

namespace {
// One row per adapter. Memory columns say which text memory answers a write:
// colour B800h, the first 4 KB at B000h, and all 32 KB at B000h (on the
// Hercules card only after its configuration switch).
constexpr AdapterProfile kProfiles[] = {
    //  adapter            name            equip colour mono   herc   hRetr  DCC  egaInfo mem mode
    {Adapter::Cga,       "CGA",            0x20, true,  false, false, false, 0, false, 0, 3},
    {Adapter::Mda,       "MDA",            0x30, false, true,  false, false, 0, false, 0, 7},
    {Adapter::Hercules,  "Hercules",       0x30, false, true,  true,  true,  0, false, 0, 7},
    {Adapter::EgaColour, "EGA colour",     0x20, true,  false, false, false, 0, true,  3, 3},
    {Adapter::EgaMono,   "EGA monochrome", 0x30, false, true,  true,  false, 0, true,  3, 7},
    {Adapter::VgaColour, "VGA colour",     0x20, true,  false, false, false, 8, true,  3, 3},
    {Adapter::VgaMono,   "VGA monochrome", 0x30, false, true,  true,  false, 7, true,  3, 7},
};
}  // namespace

const AdapterProfile& profileOf(Adapter a) {
    for (const auto& p : kProfiles)
        if (p.adapter == a) return p;
    return kProfiles[5];
}

}  // namespace pc
