/*
 * Answers the adapter's ports and decides which video addresses respond. attachVideoAdapter builds
 * one adapter from the machine profile and maps 3Bxh or 3Dxh, 3C0h on EGA/VGA, and B0000h-BFFFFh
 * to it.
 */
#include "pc/video_adapter.h"

namespace pc {

uint8_t VideoAdapter::read(uint16_t port) {
    switch (port & 0xF) {
    case 0xA: {  // CRT status
        ++reads_;
        flipFlopData_ = false;
        // Bit 0 flips on each read and bit 3 every eighth: read 1 gives 01h, read 8 gives 08h.
        uint8_t v = uint8_t((reads_ & 1) | ((reads_ >> 3) & 1) << 3);
        if (p_.herculesRetrace) v |= uint8_t((reads_ & 1) << 7);
        return v;
    }
    case 0x0: return port == 0x3C0 ? attrIndex_ : Machine::kUnhandledPort;
    default: return Machine::kUnhandledPort;
    }
}

void VideoAdapter::write(uint16_t port, uint8_t v) {
    if (port == 0x3C0) {
        // Only the index write of each pair is kept; the data write just flips back to index.
        if (!flipFlopData_) {
            attrIndex_ = v;
            paletteOff_ = (v & 0x20) == 0;
            dirty_ = true;
        }
        flipFlopData_ = !flipFlopData_;
    } else if ((port & 0xF) == 0x8 && hasModeControl()) {
        modeCtlVideoOff_ = (v & 0x08) == 0;
        dirty_ = true;
    } else if (port == 0x3BF && p_.adapter == Adapter::Hercules) {
        herculesConfig_ = v;
    }
}

bool VideoAdapter::answers(uint32_t a) const {
    if (a >= 0xB8000) return p_.colourMemory;
    if (a < 0xB1000) return p_.monoMemory;
    // B1000h-B7FFFh needs Hercules memory, and on a retrace profile also bit 0 of the
    // configuration switch.
    return p_.herculesMemory && (!p_.herculesRetrace || (herculesConfig_ & 1));
}

void attachVideoAdapter(Machine& m) {
    const AdapterProfile& p = m.profile();
    auto& dev = m.own<VideoAdapter>(p);
    if (p.monochrome()) m.attach(0x3B8, 0x3BF, &dev);
    else m.attach(0x3D8, 0x3DF, &dev);
    if (p.egaInfo) m.attach(0x3C0, 0x3C0, &dev);
    m.mapMemory(VideoAdapter::kMemoryFirst, VideoAdapter::kMemoryLast, &dev);
}

}  // namespace pc
