// Display blanking per adapter, the cursor record and colour attributes.
#include "toolkit/monitor.h"

#include <gtest/gtest.h>

#include <set>

#include "pc/machine.h"
#include "pc/port_trace.h"
#include "pc/video_adapter.h"
#include "toolkit/video.h"

namespace {

using pc::Adapter;

// The attribute keeps the foreground in the low nibble and the background in bits 4-6. A
// foreground of 16-31 also sets the blink bit 128. So 30 on 1 gives 14 + 16 + 128 = 158, and 16 on
// 0 gives 128.
TEST(MonitorTest, ColourPairsMakeAttributeBytes) {
    struct Case {
        int16_t fg, bg, attr;
    } cases[] = {{14, 1, 30}, {7, 0, 7}, {30, 1, 158}, {0, 7, 112}, {15, 7, 127}, {16, 0, 128}, {31, 7, 255}};
    for (auto c : cases) EXPECT_EQ(tk::COLRAT(c.fg, c.bg), c.attr) << c.fg << " on " << c.bg;
}

struct MonitorMachine : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(Adapter::VgaColour, clock, front); }
};

// The BIOS record holds the cursor end line at 0:0460h and the start line at 0:0461h. The start
// comes from the low five bits, and bit 5 set hides the cursor. So 0x26 gives start 6 hidden, and
// 0x3F gives start 31 hidden.
TEST_F(MonitorMachine, CursorReportsTheBiosRecord) {
    struct Case {
        uint8_t endByte, startByte;
        int16_t start, end, visible;
    } cases[] = {{0x07, 0x06, 6, 7, 1}, {0x07, 0x26, 6, 7, 0}, {0x0D, 0x00, 0, 13, 1}, {0x0C, 0x3F, 31, 12, 0}};
    for (auto c : cases) {
        m.poke(0, 0x460, c.endByte);
        m.poke(0, 0x461, c.startByte);
        int16_t s = -1, e = -1, v = -1;
        tk::CURSOR(s, e, v);
        EXPECT_EQ(s, c.start) << int(c.startByte);
        EXPECT_EQ(e, c.end);
        EXPECT_EQ(v, c.visible) << int(c.startByte);
    }
}

struct BlankCase {
    Adapter adapter;
    std::set<uint16_t> written;  // ports SCRNSET writes (besides the detection's own)
};

// CGA blanks through 3D8h and MDA and Hercules through 3B8h. Every EGA and VGA variant uses the
// attribute controller at 3C0h.
TEST_F(MonitorMachine, ScreenOffBlanksEveryAdapterAndScreenOnRestoresIt) {
    const BlankCase cases[] = {
        {Adapter::Cga, {0x3D8}},      {Adapter::Mda, {0x3B8}},     {Adapter::Hercules, {0x3B8}},
        {Adapter::EgaColour, {0x3C0}}, {Adapter::EgaMono, {0x3C0}}, {Adapter::VgaColour, {0x3C0}},
        {Adapter::VgaMono, {0x3C0}},
    };
    for (const auto& c : cases) {
        m.reset(c.adapter, clock, front);
        SCOPED_TRACE(pc::profileOf(c.adapter).name);
        std::set<uint16_t> written;
        auto trace = std::make_unique<pc::PortTrace>(m, [&](uint16_t port, bool write, uint8_t) {
            // Port 3BFh is left out because adapter detection writes it, and the set should hold
            // only the ports that blanking writes.
            if (write && port != 0x3BF) written.insert(port);
        });
        tk::SCRNOFF();
        EXPECT_TRUE(pc::videoAdapter(m).displayBlanked());
        tk::SCRNON();
        EXPECT_FALSE(pc::videoAdapter(m).displayBlanked());
        trace.reset();
        EXPECT_EQ(written, c.written);
    }
}

// On VGA a read of 3DAh resets the attribute controller's index/data toggle. This makes the
// following write to 3C0h count as an index, and the closing read leaves the toggle in a known
// state.
TEST_F(MonitorMachine, VgaColourIndexIsFramedByStatusReads) {
    std::vector<std::pair<uint16_t, bool>> trace;
    tk::SCRNOFF();
    auto watch = std::make_unique<pc::PortTrace>(m, [&](uint16_t port, bool write, uint8_t) {
        if (port == 0x3DA || port == 0x3C0) trace.emplace_back(port, write);
    });
    tk::SCRNON();
    watch.reset();
    // The last three touches: read 3DAh, index to 3C0h, read 3DAh.
    ASSERT_GE(trace.size(), 3u);
    // Only the last three touches are compared; earlier port accesses made by SCRNON are not
    // checked.
    std::vector<std::pair<uint16_t, bool>> tail(trace.end() - 3, trace.end());
    EXPECT_EQ(tail, (std::vector<std::pair<uint16_t, bool>>{{0x3DA, false}, {0x3C0, true}, {0x3DA, false}}));
}

}  // namespace
