// Direct video output: VWRITE, VATTR, VREAD, BLKMOVE and the internal VIDSEG.
//
// The video segment is chosen once, on the first VWRITE/VATTR/VREAD/VBOX, from
// the equipment byte (bits 4-5 = 11b: B000h and no retrace waits; else B800h)
// and kept; 00FFh marks it as not yet known. Offsets are 16-bit and wrap
// inside the segment, and every access goes through the PC model's memory, so
// no page, row, column or count can reach outside it.
#include "toolkit/video.h"

#include <algorithm>

#include "pc/bda.h"
#include "pc/machine.h"
#include "toolkit/internal/startup_video.h"
#include "toolkit/internal/video_access.h"

namespace tk {

namespace {
constexpr uint16_t kUnknown = 0x00FF, kMono = detail::kMonoSegment, kColour = detail::kColourSegment;
uint16_t gSegment = kUnknown;
uint8_t gNoWait = 0;

pc::Machine& M() { return pc::machine(); }

// Cell offset of row, col on page, in 16-bit arithmetic as the hardware sees it.
uint16_t cellOffset(int16_t page, int16_t row, int16_t col) {
    return uint16_t((int32_t(row) - 1) * 160 + (int32_t(col) - 1) * 2 + int32_t(page) * 4096);
}
bool validPage(int16_t page) { return uint16_t(page) <= 3; }
// VWRITE, VATTR and VREAD wait on a colour segment unless the flag says not to.
bool textWait(uint16_t seg) { return seg != kMono && gNoWait == 0; }
}  // namespace

namespace detail {

bool noWait() { return gNoWait != 0; }

void retraceWait() {
    uint16_t port = uint16_t(pc::bda::peekw(M(), pc::bda::kCrtBasePort) + 6);
    for (int i = 0; i < kMaxStatusReads && (M().in(port) & 1); ++i) {
    }
    // Interrupts would be disabled from here until the access is made.
    for (int i = 0; i < kMaxStatusReads && !(M().in(port) & 1); ++i) {
    }
}

void storeWord(uint16_t seg, uint16_t off, uint16_t w, bool wait) {
    if (wait) retraceWait();
    M().pokew(seg, off, w);
}
uint16_t loadWord(uint16_t seg, uint16_t off, bool wait) {
    if (wait) retraceWait();
    return M().peekw(seg, off);
}
void storeByte(uint16_t seg, uint16_t off, uint8_t b, bool wait) {
    if (wait) retraceWait();
    M().poke(seg, off, b);
}
uint8_t loadByte(uint16_t seg, uint16_t off, bool wait) {
    if (wait) retraceWait();
    return M().peek(seg, off);
}

}  // namespace detail

uint16_t VIDSEG() {
    if (gSegment != kUnknown) return gSegment;
    if (detail::startsMonochrome()) {
        gSegment = kMono;
        gNoWait = 1;
    } else {
        gSegment = kColour;
    }
    return gSegment;
}

void resetVideoState() {
    gSegment = kUnknown;
    gNoWait = 0;
}

uint8_t noWaitFlag() { return gNoWait; }

void VWRITE(const std::string& text, int16_t page, int16_t row, int16_t col, int16_t attr) {
    if (!validPage(page)) return;
    uint16_t off = cellOffset(page, row, col);
    uint16_t seg = VIDSEG();
    if (text.empty()) return;
    bool wait = textWait(seg);
    uint16_t hi = uint16_t(uint8_t(attr) << 8);
    for (unsigned char ch : text) {
        detail::storeWord(seg, off, uint16_t(hi | ch), wait);
        off = uint16_t(off + 2);
    }
}

void VATTR(int16_t page, int16_t row, int16_t col, int16_t attr, int16_t count) {
    if (!validPage(page) || count == 0) return;
    uint16_t off = uint16_t(cellOffset(page, row, col) + 1);
    uint16_t seg = VIDSEG();
    bool wait = textWait(seg);
    for (uint32_t n = uint16_t(count); n > 0; --n) {
        detail::storeByte(seg, off, uint8_t(attr), wait);
        off = uint16_t(off + 2);
    }
}

void VREAD(std::string& dest, int16_t page, int16_t row, int16_t col, int16_t count) {
    if (!validPage(page)) return;
    uint16_t off = cellOffset(page, row, col);
    uint16_t seg = VIDSEG();
    size_t n = std::min<size_t>(dest.size(), uint16_t(count));
    bool wait = textWait(seg);
    for (size_t i = 0; i < n; ++i) {
        dest[i] = char(uint8_t(detail::loadWord(seg, off, wait)));
        off = uint16_t(off + 2);
    }
}

void BLKMOVE(int16_t srcSeg, int16_t srcOff, int16_t count, int16_t dstSeg, int16_t dstOff) {
    uint16_t ss = srcSeg == -1 ? M().dataSegment() : uint16_t(srcSeg);
    uint16_t ds = dstSeg == -1 ? M().dataSegment() : uint16_t(dstSeg);
    uint16_t so = uint16_t(srcOff), dOff = uint16_t(dstOff);
    uint32_t n = uint16_t(count);
    if (n == 0) return;
    bool wait = (ss == kColour || ds == kColour) && gNoWait == 0;
    // Overlap within one segment towards higher offsets: copy from the end down.
    bool backwards = ss == ds && so <= dOff;
    int step = 1;
    if (backwards) {
        so = uint16_t(so + n - 1);
        dOff = uint16_t(dOff + n - 1);
        step = -1;
    }
    for (; n > 0; --n) {
        // One wait per byte moved (the move of a byte is the one access).
        uint8_t b = detail::loadByte(ss, so, wait);
        detail::storeByte(ds, dOff, b, false);
        so = uint16_t(so + step);
        dOff = uint16_t(dOff + step);
    }
}

}  // namespace tk
