// The display adapter: its ports and its say over video memory, per profile.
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
//
// Video memory B0000h-BFFFFh answers as the profile says: B800h on colour
// cards, the first 4 KB at B000h on monochrome ones, all 32 KB at B000h on
// the EGA/VGA monochrome profiles and, once its configuration switch is set,
// on the Hercules card. Absent memory reads FFh and drops writes.
//
// The adapter keeps the display state the front ends read: whether the
// display is blanked, and whether video memory changed since the last render.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace pc {

class VideoAdapter final : public Device, public MemoryWindow {
public:
    static constexpr uint32_t kMemoryFirst = 0xB0000, kMemoryLast = 0xBFFFF;

    explicit VideoAdapter(const AdapterProfile& p) : p_(p) {}

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    bool answers(uint32_t linear) const override;
    void changed(uint32_t) override { dirty_ = true; }

    // Mode control or palette off: nothing shows.
    bool displayBlanked() const { return modeCtlVideoOff_ || paletteOff_; }
    uint8_t herculesConfig() const { return herculesConfig_; }

    // Set when video memory or the blanking changes; cleared by the front end after a render.
    bool dirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }

private:
    bool hasModeControl() const { return !p_.egaInfo; }
    const AdapterProfile& p_;
    uint32_t reads_ = 0;
    bool flipFlopData_ = false;
    uint8_t attrIndex_ = 0x20;
    bool modeCtlVideoOff_ = false, paletteOff_ = false;
    uint8_t herculesConfig_ = 0;
    bool dirty_ = true;
};

// The machine's display adapter (fitted on every profile).
inline VideoAdapter& videoAdapter(Machine& m) { return *m.device<VideoAdapter>(); }

}  // namespace pc
