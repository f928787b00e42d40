// VIDEOID: which display adapters are fitted and the current video mode.
//
// adapterFlags adds up: 1 colour memory at B800h, 2 monochrome memory at
// B000h, 4 EGA colour, 8 EGA monochrome, 16 VGA colour, 32 VGA monochrome,
// 64 Hercules, 128 colour start-up mode in the equipment byte. The BIOS is
// asked through interrupt 10h; a function it lacks leaves its bits clear.
#include "pc/machine.h"
#include "toolkit/internal/startup_video.h"
#include "toolkit/video.h"

namespace tk {

namespace {

pc::Machine& M() { return pc::machine(); }

// Writes 55AAh over the word, reads it back and puts the old word back.
bool memoryAnswers(uint16_t seg, uint16_t off) {
    uint16_t kept = M().peekw(seg, off);
    M().pokew(seg, off, 0x55AA);
    bool holds = M().peekw(seg, off) == 0x55AA;
    M().pokew(seg, off, kept);
    return holds;
}

pc::Regs videoBios(uint16_t ax, uint16_t bx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    M().interrupt(0x10, r);
    return r;
}

// Bit 7 of 3BAh is the Hercules card's vertical sync; other monochrome cards hold it still.
bool herculesRetraceToggles() {
    uint8_t first = M().in(0x3BA) & 0x80;
    for (int i = 0; i < 256 * 64; ++i)
        if ((M().in(0x3BA) & 0x80) != first) return true;
    return false;
}

}  // namespace

void VIDEOID(int16_t& mode, int16_t& columns, int16_t& rows, int16_t& egaMemKB, int16_t& adapterFlags) {
    int flags = detail::startsMonochrome() ? 0 : 128;
    int rowCount = 0;

    pc::Regs dcc = videoBios(0x1A00);
    if (dcc.al() == 0x1A && (dcc.bl() == 7 || dcc.bl() == 8)) flags += 16;

    pc::Regs ega = videoBios(0x1200, 0x0010);
    if (ega.bl() != 0x10) {
        if (ega.bh() != 0) flags += (flags & 16) ? 16 : 8;
        else if (!(flags & 16)) flags += 4;
        egaMemKB = int16_t((ega.bl() + 1) * 64);
        rowCount = videoBios(0x1130).dl() + 1;
    }

    if (!(flags & (8 | 32)) && memoryAnswers(0xB000, 0x0FA0)) flags += 2;
    if (!(flags & (4 | 16)) && memoryAnswers(0xB800, 0x0FA0)) flags += 1;

    pc::Regs cur = videoBios(0x0F00);
    mode = cur.al();
    columns = cur.ah();

    if (!(flags & (8 | 32)) && herculesRetraceToggles()) {
        bool holds = memoryAnswers(0xB000, 0x7FFE);
        if (!holds) {
            M().out(0x3BF, 1);  // the configuration switch; not set back
            holds = memoryAnswers(0xB000, 0x7FFE);
        }
        if (holds) flags += 64;
    }

    if (rowCount == 0 && (mode < 4 || mode == 7)) rowCount = 25;
    rows = int16_t(rowCount);
    adapterFlags = int16_t(flags);
}

}  // namespace tk
