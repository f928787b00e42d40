// Display state: SCRNOFF / SCRNON / SCRNSET blank and restore the display of
// every adapter VIDEOID finds; CURSOR reports the BIOS's cursor record;
// COLRAT builds an attribute byte from a colour pair.
#include "toolkit/monitor.h"

#include "pc/bda.h"
#include "pc/machine.h"
#include "toolkit/video.h"

namespace tk {

namespace {
pc::Machine& M() { return pc::machine(); }

// What VIDEOID found on the last SCRNSET (the module's own variables).
int16_t gMode, gColumns, gRows, gEgaMemKB, gAdapterFlags;

// Reading the status port sets the attribute controller to expect an index.
void attributeIndex(uint16_t statusPort, int16_t attrCtl) {
    M().in(statusPort);
    M().out(0x3C0, uint8_t(attrCtl));
    M().in(statusPort);
}
}  // namespace

void SCRNSET(int16_t modeCtl, int16_t attrCtl) {
    VIDEOID(gMode, gColumns, gRows, gEgaMemKB, gAdapterFlags);
    int f = gAdapterFlags;
    if (f & 1) M().out(0x3D8, uint8_t(modeCtl));
    if (f & 2) M().out(0x3B8, uint8_t(modeCtl));
    if (f & (4 | 16)) attributeIndex(0x3DA, attrCtl);
    if (f & (8 | 32)) attributeIndex(0x3BA, attrCtl);
}

void SCRNOFF() { SCRNSET(1, 0); }
void SCRNON() { SCRNSET(41, 32); }

void CURSOR(int16_t& startLine, int16_t& endLine, int16_t& visible) {
    endLine = pc::bda::peek(M(), pc::bda::kCursorEnd);
    uint8_t b = pc::bda::peek(M(), pc::bda::kCursorStart);
    startLine = int16_t(b & 0x1F);
    visible = (b & pc::bda::kCursorHidden) ? 0 : 1;
}

int16_t COLRAT(int16_t fg, int16_t bg) {
    int f = fg, g = bg;
    if (f > 15) f -= 16, g += 8;  // the blinking colours 16-31
    return int16_t(g * 16 + f);
}

}  // namespace tk
