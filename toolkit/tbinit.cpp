// TBINIT: the video segment and the line editor's two cursor shapes, chosen
// from the equipment byte's start-up video mode by the same rule VIDSEG uses
// (bits 4-5 = 11b: monochrome), so the two always agree.
#include "toolkit/tbinit.h"

#include "pc/bda.h"
#include "pc/machine.h"

namespace tk {

namespace {
struct Display {
    uint16_t seg;
    int16_t ovrTop, ovrBottom, insTop, insBottom;
};
// Monochrome cells have scan lines 0-13, colour cells 0-7.
constexpr Display kMono{0xB000, 0, 13, 5, 13};
constexpr Display kColour{0xB800, 0, 7, 4, 7};
}  // namespace

void TBINIT(int16_t& videoSeg, int16_t& ovrCursorTop, int16_t& ovrCursorBottom, int16_t& insCursorTop,
            int16_t& insCursorBottom) {
    bool mono = (pc::machine().peek(0, uint16_t(pc::bda::kEquipmentByte)) & 0x30) == 0x30;
    const Display& d = mono ? kMono : kColour;
    videoSeg = int16_t(d.seg);
    ovrCursorTop = d.ovrTop;
    ovrCursorBottom = d.ovrBottom;
    insCursorTop = d.insTop;
    insCursorBottom = d.insBottom;
}

}  // namespace tk
