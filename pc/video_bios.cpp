// Interrupt 10h, the video BIOS. (Minimal first version.)
#include "pc/machine.h"

namespace pc {

void installVideoBios(Machine& m) {
    m.setVector(0x10, m.installHandler([](Regs&) {}));
}

}  // namespace pc
