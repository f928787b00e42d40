// The frame of the directory services (see internal/dos_frame.h).
#include "toolkit/internal/dos_frame.h"

#include <algorithm>

#include "pc/data_segment.h"
#include "dos/dos.h"
#include "pc/machine.h"

namespace tk::detail {

namespace {

// Shared by the handler and call(): call() zeroes it before each DOS call, and the handler sets it
// when a critical error occurs.
uint16_t criticalRecord = 0;

// The temporary handler's address, registered again after each reset.
pc::FarPtr temporaryHandler(pc::Machine& m) {
    // UINT64_MAX never matches a reset count, so the first use always registers the handler.
    static uint64_t registeredAt = UINT64_MAX;
    static pc::FarPtr at;
    if (registeredAt != m.resetCount()) {
        at = m.installHandler([](pc::Regs& r) {
            criticalRecord = r.di & 0xFF;
            // Answering fail makes DOS return to the caller with carry set instead of prompting.
            r.setAl(pc::dos::kFail);
        });
        registeredAt = m.resetCount();
    }
    return at;
}

}  // namespace

CriticalErrorFrame::CriticalErrorFrame() {
    pc::Machine& m = pc::machine();
    pc::Regs r;
    r.ax = 0x3500 | pc::dos::kCriticalError;
    m.interrupt(pc::dos::kInterrupt, r);
    // Function 35h gives the current vector in ES:BX. It is kept for the destructor.
    saved_ = {r.es, r.bx};
    pc::FarPtr h = temporaryHandler(m);
    r = {};
    r.ax = 0x2500 | pc::dos::kCriticalError;
    r.ds = h.seg;
    r.dx = h.off;
    m.interrupt(pc::dos::kInterrupt, r);
}

CriticalErrorFrame::~CriticalErrorFrame() {
    pc::Regs r;
    r.ax = 0x2500 | pc::dos::kCriticalError;
    r.ds = saved_.seg;
    r.dx = saved_.off;
    pc::machine().interrupt(pc::dos::kInterrupt, r);
}

int16_t CriticalErrorFrame::call(pc::Regs& r) {
    criticalRecord = 0;
    r.carry = false;
    pc::machine().interrupt(pc::dos::kInterrupt, r);
    // A recorded critical error takes precedence over the carry result of the same call.
    if (criticalRecord != 0) return int16_t(criticalRecord);
    // With carry set, AL holds the DOS error: AL 2 gives 258.
    return r.carry ? int16_t(256 + r.al()) : 0;
}

void textForDos(const std::string& s, pc::Regs& r) {
    pc::Machine& m = pc::machine();
    // find gives npos when there is no zero byte, so the minimum falls back to the size. The
    // area's size less one leaves room for the ending zero.
    size_t n = std::min({s.find('\0'), s.size(), size_t(pc::dseg::kDosTextSize - 1)});
    for (size_t i = 0; i < n; ++i) m.poke(m.dataSegment(), uint16_t(pc::dseg::kDosText + i), uint8_t(s[i]));
    m.poke(m.dataSegment(), uint16_t(pc::dseg::kDosText + n), 0);
    r.ds = m.dataSegment();
    r.dx = pc::dseg::kDosText;
}

}  // namespace tk::detail
