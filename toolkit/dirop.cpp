// DIROP (see dirop.h).
#include "toolkit/dirop.h"

#include "pc/data_segment.h"
#include "pc/machine.h"
#include "toolkit/internal/dos_frame.h"

namespace tk {

namespace {

// Function 47h writes at most 64 bytes.
constexpr uint16_t kDirectorySize = 64;

// Copies what DOS wrote (the path and its zero byte) into the caller's
// string, no further than the string reaches.
void takeDirectory(std::string& path) {
    pc::Machine& m = pc::machine();
    // The copy stops at DOS's zero byte, at 64 bytes, or at path's current size. path is never
    // resized, so a short string receives only a prefix.
    for (uint16_t i = 0; i < kDirectorySize && i < path.size(); ++i) {
        char c = char(m.peek(m.dataSegment(), uint16_t(pc::dseg::kDosText + i)));
        path[i] = c;
        if (c == 0) break;
    }
}

}  // namespace

void DIROP(int16_t func, int16_t& drive, std::string& path, int16_t& result) {
    // An out-of-range func returns before the frame exists, so the critical-error vector is never
    // touched.
    if (func < 1 || func > 4) {
        result = 257;
        return;
    }
    // The frame lives to the end of the function, covering the final drive query too, and its
    // destructor restores the old vector.
    detail::CriticalErrorFrame frame;
    pc::Regs r;
    result = 0;
    switch (func) {
        case 1:
            if (path.empty()) break;
            r.ax = 0x4700;
            r.dx = uint8_t(drive);
            r.ds = pc::machine().dataSegment();
            r.si = pc::dseg::kDosText;
            result = frame.call(r);
            // path is overwritten only when DOS reports success.
            if (result == 0) takeDirectory(path);
            break;
        case 2:
            if (drive != 0) {
                r.ax = 0x0E00;
                // Function 0Eh counts drives from 0, so the caller's 1 (A:) becomes 0. Its result
                // is not kept in result.
                r.dx = uint8_t(drive - 1);
                frame.call(r);
            }
            if (path.empty()) break;
            // The registers are cleared so nothing left by the drive change reaches the directory
            // call.
            r = {};
            r.ax = 0x3B00;
            detail::textForDos(path, r);
            result = frame.call(r);
            break;
        default:
            if (path.empty()) break;
            r.ax = func == 3 ? 0x3900 : 0x3A00;
            detail::textForDos(path, r);
            result = frame.call(r);
            break;
    }
    r = {};
    r.ax = 0x1900;
    // This query runs for every func 1 to 4, even after an empty path or a failed call. Its AL is
    // 0-based, hence the +1 below, and the high byte of drive is kept.
    frame.call(r);
    drive = int16_t((uint16_t(drive) & 0xFF00) | uint8_t(r.al() + 1));
}

}  // namespace tk
