// Interrupt 10h, the video BIOS: the functions the toolkit uses, answered as
// the profile's adapter would. A function the adapter's BIOS lacks returns
// with the registers unchanged (that is how callers detect its absence).
//
//   AH=01h  set cursor shape (CH start | 20h hidden, CL end), kept at 0:0460h
//   AH=02h  set cursor position of page BH to row DH, column DL (0-based)
//   AH=03h  get cursor position (DH, DL) and shape (CH, CL) of page BH
//   AH=0Fh  current mode AL, columns AH, active page BH
//   AH=11h AL=30h  EGA/VGA: character generator info, DL = rows - 1, CX = scan lines
//   AH=12h BL=10h  EGA/VGA: BH = 1 in a monochrome mode, BL = memory code, CX = switches
//   AH=1Ah AL=00h  VGA: AL = 1Ah, BL = active display code, BH = alternate (none)
#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

namespace {

using Handler = void (*)(Machine&, Regs&);

void setCursorShape(Machine& m, Regs& r) {
    bda::poke(m, bda::kCursorStart, r.ch());
    bda::poke(m, bda::kCursorEnd, r.cl());
}

void setCursorPos(Machine& m, Regs& r) {
    if (r.bh() > 7) return;
    bda::poke(m, uint16_t(bda::kCursorPos + r.bh() * 2), r.dl());
    bda::poke(m, uint16_t(bda::kCursorPos + r.bh() * 2 + 1), r.dh());
}

void getCursor(Machine& m, Regs& r) {
    uint8_t page = r.bh() & 7;
    r.setDl(bda::cursorCol(m, page));
    r.setDh(bda::cursorRow(m, page));
    r.setCh(bda::peek(m, bda::kCursorStart));
    r.setCl(bda::peek(m, bda::kCursorEnd));
}

void getMode(Machine& m, Regs& r) {
    r.setAl(bda::peek(m, bda::kVideoMode));
    r.setAh(bda::peek(m, bda::kColumns));
    r.setBh(bda::peek(m, bda::kActivePage));
}

void charGenerator(Machine& m, Regs& r) {
    if (!m.profile().egaInfo || r.al() != 0x30) return;
    r.setDl(bda::peek(m, bda::kRows));
    bool vga = m.profile().displayCombination != 0;
    r.cx = vga ? 16 : 14;
    r.es = 0xC000;  // the font table pointer: in the adapter's ROM
    r.bp = 0;
}

void alternateSelect(Machine& m, Regs& r) {
    if (!m.profile().egaInfo || r.bl() != 0x10) return;
    r.setBh(m.profile().monochrome() ? 1 : 0);
    r.setBl(m.profile().egaMemoryCode);
    r.cx = m.profile().monochrome() ? 0x000B : 0x0009;  // feature bits 0; switches: enhanced colour / monochrome display
}

void displayCombination(Machine& m, Regs& r) {
    uint8_t code = m.profile().displayCombination;
    if (code == 0 || r.al() != 0x00) return;
    r.setAl(0x1A);
    r.setBl(code);
    r.setBh(0);
}

struct Function {
    uint8_t ah;
    Handler handler;
};
constexpr Function kFunctions[] = {
    {0x01, setCursorShape}, {0x02, setCursorPos},    {0x03, getCursor},         {0x0F, getMode},
    {0x11, charGenerator},  {0x12, alternateSelect}, {0x1A, displayCombination},
};

}  // namespace

void installVideoBios(Machine& m) {
    m.setVector(0x10, m.installHandler([&m](Regs& r) {
        for (const auto& f : kFunctions)
            if (f.ah == r.ah()) return f.handler(m, r);
    }));
}

}  // namespace pc
