// Internal to FINDFILE and DIROP: their common frame around DOS calls.
//
// While a frame lives, the critical-error vector (24h) points at the
// toolkit's temporary handler, which keeps the error code (the low byte of DI)
// as the critical-error record and answers fail, so DOS returns to the
// caller with carry set and no prompt is shown. The handler is registered
// with the machine once per reset; the frame puts the old vector back when
// it ends.
#pragma once
#include <cstdint>
#include <string>

#include "pc/types.h"

namespace tk::detail {

class CriticalErrorFrame {
public:
    CriticalErrorFrame();
    ~CriticalErrorFrame();
    CriticalErrorFrame(const CriticalErrorFrame&) = delete;
    CriticalErrorFrame& operator=(const CriticalErrorFrame&) = delete;

    // One DOS call (interrupt 21h) with the record cleared first. The result
    // code: 0, the critical-error code when one was recorded, else 256 + the
    // DOS error in AL when carry is set.
    int16_t call(pc::Regs& r);

private:
    pc::FarPtr saved_;
};

// Puts a text for DOS into the data segment's scratch area, cut at its first
// zero byte (and to the area's size) and ended by one; sets DS:DX to it.
void textForDos(const std::string& s, pc::Regs& r);

}  // namespace tk::detail
