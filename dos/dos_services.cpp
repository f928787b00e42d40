// Interrupt 21h dispatch and the DOS set-up in low memory (see dos.h).
#include "dos/dos.h"
#include "dos/dos_files.h"
#include "pc/machine.h"

namespace pc {

namespace {

using Function = void (*)(Machine&, Regs&);

void setVector(Machine& m, Regs& r) { m.setVector(r.al(), FarPtr{r.ds, r.dx}); }

void getVector(Machine& m, Regs& r) {
    FarPtr v = m.vector(r.al());
    r.es = v.seg;
    r.bx = v.off;
}

void version(Machine&, Regs& r) { r.ax = uint16_t(dos::kVersionMajor | (dos::kVersionMinor << 8)); }

struct Row {
    uint8_t ah;
    Function run;
};
constexpr Row kFunctions[] = {
    {0x0E, dosfn::selectDisk},
    {0x19, dosfn::currentDisk},
    {0x1A, dosfn::setDta},
    {0x25, setVector},
    {0x30, version},
    {0x35, getVector},
    {0x39, dosfn::makeDirectory},
    {0x3A, dosfn::removeDirectory},
    {0x3B, dosfn::changeDirectory},
    {0x47, dosfn::currentDirectory},
    {0x4E, dosfn::findFirst},
    {0x4F, dosfn::findNext},
};

}  // namespace

void installDos(Machine& m) {
    m.setVector(dos::kInterrupt, m.installHandler([&m](Regs& r) {
        for (const Row& f : kFunctions)
            if (f.ah == r.ah()) return f.run(m, r);
        r.setAl(0);  // an unknown function does nothing
    }));
    // The critical-error handler answers fail and shows nothing; 0:051Ah
    // points at one that does the same.
    FarPtr fail = m.installHandler([](Regs& r) { r.setAl(dos::kFail); });
    m.setVector(dos::kCriticalError, fail);
    m.pokew(0, dos::kFailHandlerPtr, fail.off);
    m.pokew(0, uint16_t(dos::kFailHandlerPtr + 2), fail.seg);
    // No network requester answers the multiplex interrupt: AL stays as it was.
    m.setVector(dos::kMultiplex, m.installHandler([](Regs&) {}));
    m.setVector(dos::kIdleCall, m.installHandler([](Regs&) {}));
}

}  // namespace pc
