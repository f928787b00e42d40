// Start-up: the video segment and cursor shapes follow the equipment byte.
#include "toolkit/tbinit.h"

#include <gtest/gtest.h>

#include "pc/bda.h"
#include "pc/machine.h"
#include "toolkit/video.h"

namespace {

// Each case pairs an adapter (and optionally forced equipment video bits) with the segment and the
// overwrite and insert cursor shapes TBINIT should report.
struct Case {
    const char* what;
    pc::Adapter adapter;
    int equipmentBits;  // -1: as the profile sets them
    uint16_t seg;
    int16_t ovrTop, ovrBottom, insTop, insBottom;
};

// Monochrome settings report segment B000h and the 0-13 and 5-13 shapes. Colour settings report
// B800h and 0-7 and 4-7. Bits 11b choose monochrome even on a colour card.
constexpr Case kCases[] = {
    {"MDA", pc::Adapter::Mda, -1, 0xB000, 0, 13, 5, 13},
    {"Hercules", pc::Adapter::Hercules, -1, 0xB000, 0, 13, 5, 13},
    {"VGA monochrome", pc::Adapter::VgaMono, -1, 0xB000, 0, 13, 5, 13},
    {"CGA", pc::Adapter::Cga, -1, 0xB800, 0, 7, 4, 7},
    {"VGA colour", pc::Adapter::VgaColour, -1, 0xB800, 0, 7, 4, 7},
    {"bits 10b (80-column colour)", pc::Adapter::VgaColour, 0x20, 0xB800, 0, 7, 4, 7},
    {"bits 01b (40-column colour)", pc::Adapter::VgaColour, 0x10, 0xB800, 0, 7, 4, 7},
    {"bits 11b on a colour card", pc::Adapter::VgaColour, 0x30, 0xB000, 0, 13, 5, 13},
};

TEST(TbinitTest, SegmentAndCursorShapesFollowTheStartUpVideoMode) {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    for (const Case& c : kCases) {
        m.reset(c.adapter, clock, front);
        // Clears the toolkit's cached video choice as well as the machine, so each case is judged
        // from its own equipment byte.
        tk::resetVideoState();
        // Replaces only the video field of the equipment byte and keeps the other bits the profile
        // set.
        if (c.equipmentBits >= 0)
            pc::bda::poke(m, pc::bda::kEquipment,
                          uint8_t((pc::bda::peek(m, pc::bda::kEquipment) & ~pc::bda::kEquipmentVideoMask) | c.equipmentBits));
        // -1 in every output makes an output TBINIT leaves unwritten fail its comparison.
        int16_t seg = -1, a = -1, b = -1, i1 = -1, i2 = -1;
        tk::TBINIT(seg, a, b, i1, i2);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(uint16_t(seg), c.seg);
        EXPECT_EQ(a, c.ovrTop);
        EXPECT_EQ(b, c.ovrBottom);
        EXPECT_EQ(i1, c.insTop);
        EXPECT_EQ(i2, c.insBottom);
        EXPECT_EQ(tk::VIDSEG(), c.seg) << "the video services choose the same segment";
    }
}

}  // namespace
