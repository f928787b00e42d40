// The display adapter's ports, per profile.
//
//   3B8h / 3D8h  mode control (MDA, Hercules / CGA): bit 3 enables the video signal
//   3BAh / 3DAh  CRT status: bit 0 (retrace) toggles on every read, so wait loops
//                end; bit 7 toggles only on a Hercules card (its vertical sync).
//                Reading it also resets the attribute controller's flip-flop.
//   3BFh         Hercules configuration switch
//   3C0h         EGA/VGA attribute controller: index and data alternate; an index
//                without bit 5 disconnects the palette (the display goes blank)
//
// A colour profile answers at 3Dxh, a monochrome one at 3Bxh; EGA and VGA have
// no mode control register. Unfitted ports read FFh like any unhandled port.
#include "pc/machine.h"

namespace pc {

namespace {

class VideoPorts final : public Device {
public:
    explicit VideoPorts(Machine& m) : m_(m) {}

    uint8_t read(uint16_t port) override {
        switch (port & 0xF) {
        case 0xA: {  // CRT status
            ++reads_;
            flipFlopData_ = false;
            uint8_t v = uint8_t((reads_ & 1) | ((reads_ >> 3) & 1) << 3);
            if (m_.profile().herculesRetrace) v |= uint8_t((reads_ & 1) << 7);
            return v;
        }
        case 0x0: return port == 0x3C0 ? attrIndex_ : 0xFF;
        default: return 0xFF;
        }
    }

    void write(uint16_t port, uint8_t v) override {
        if (port == 0x3C0) {
            if (!flipFlopData_) {
                attrIndex_ = v;
                m_.setPaletteOff((v & 0x20) == 0);
            }
            flipFlopData_ = !flipFlopData_;
        } else if ((port & 0xF) == 0x8 && hasModeControl()) {
            m_.setModeControlVideoOff((v & 0x08) == 0);
        } else if (port == 0x3BF && m_.adapter() == Adapter::Hercules) {
            m_.setHerculesConfig(v);
        }
    }

private:
    bool hasModeControl() const { return !m_.profile().egaInfo; }
    Machine& m_;
    uint32_t reads_ = 0;
    bool flipFlopData_ = false;
    uint8_t attrIndex_ = 0x20;
};

}  // namespace

void attachVideoPorts(Machine& m) {
    const AdapterProfile& p = m.profile();
    auto& dev = m.own<VideoPorts>(m);
    bool mono = p.equipmentVideoBits == 0x30;
    if (mono) m.attach(0x3B8, 0x3BF, &dev);
    else m.attach(0x3D8, 0x3DF, &dev);
    if (p.egaInfo) m.attach(0x3C0, 0x3C0, &dev);
}

}  // namespace pc
