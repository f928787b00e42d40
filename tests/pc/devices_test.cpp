// Video ports, status registers and video BIOS answers, per adapter profile.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "pc/bda.h"
#include "pc/machine.h"
#include "pc/port_trace.h"
#include "pc/speaker.h"
#include "pc/video_adapter.h"

namespace {

using pc::Adapter;

// Expected behaviour of one adapter. Each -1 field means that BIOS function is absent for the
// adapter, and the test then checks the call leaves its input register as it was.
struct Profile {
    Adapter adapter;
    uint16_t statusPort;     // the CRT status register of the fitted adapter
    bool herculesBit7;       // bit 7 of 3BAh toggles
    int biosRows;            // 11h/30h DL + 1, or -1 when the function is absent
    int egaMono;             // 12h/BL=10h BH, or -1 when the function is absent
    int displayCode;         // 1Ah/00h BL, or -1 when the function is absent
    uint8_t mode;            // 0Fh AL
};

// One entry per adapter. Colour adapters report on 3DAh and monochrome ones on 3BAh, and only the
// VGA entries answer function 1Ah.
constexpr Profile kProfiles[] = {
    {Adapter::Cga, 0x3DA, false, -1, -1, -1, 3},      {Adapter::Mda, 0x3BA, false, -1, -1, -1, 7},
    {Adapter::Hercules, 0x3BA, true, -1, -1, -1, 7},   {Adapter::EgaColour, 0x3DA, false, 25, 0, -1, 3},
    {Adapter::EgaMono, 0x3BA, false, 25, 1, -1, 7},    {Adapter::VgaColour, 0x3DA, false, 25, 0, 8, 3},
    {Adapter::VgaMono, 0x3BA, false, 25, 1, 7, 7},
};

struct DevicesTest : ::testing::TestWithParam<Profile> {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(GetParam().adapter, clock, front); }
    // Calls video interrupt 10h with AX and BX loaded and returns the registers as the handler
    // left them. This lets an absent function be recognised by its unchanged inputs.
    pc::Regs int10(uint16_t ax, uint16_t bx = 0) {
        pc::Regs r;
        r.ax = ax, r.bx = bx;
        m.interrupt(0x10, r);
        return r;
    }
};

TEST_P(DevicesTest, StatusPortTogglesTheRetraceBitOnEveryRead) {
    const Profile& p = GetParam();
    // The BIOS data area holds the CRT controller base port, and the status register is six above
    // it, e.g. 3D4h + 6 = 3DAh.
    EXPECT_EQ(pc::bda::peekw(m, pc::bda::kCrtBasePort) + 6, p.statusPort) << "the BIOS names the fitted controller";
    // Two reads in a row must differ in bit 0, and in bit 7 only on Hercules.
    uint8_t a = m.in(p.statusPort), b = m.in(p.statusPort);
    EXPECT_EQ((a ^ b) & 1, 1);
    EXPECT_EQ(((a ^ b) >> 7) & 1, p.herculesBit7 ? 1 : 0);
    uint16_t other = p.statusPort == 0x3DA ? 0x3BA : 0x3DA;
    EXPECT_EQ(m.in(other), 0xFF) << "the other adapter's status port is not fitted";
}

TEST_P(DevicesTest, VideoBiosAnswersAsTheAdapter) {
    const Profile& p = GetParam();
    pc::Regs mode = int10(0x0F00);
    EXPECT_EQ(mode.al(), p.mode);
    EXPECT_EQ(mode.ah(), 80);

    // Function 11h/30h returns DL as rows minus one, so 24 means 25 rows. Without the function, DX
    // stays 0 as passed in.
    pc::Regs font = int10(0x1130);
    if (p.biosRows < 0) EXPECT_EQ(font.dx, 0) << "absent: registers unchanged";
    else EXPECT_EQ(font.dl() + 1, p.biosRows);

    // Function 12h with BL=10h returns BH 0 for colour and 1 for monochrome, and a BL of at most
    // 3. An adapter without it leaves BL at 10h.
    pc::Regs ega = int10(0x1200, 0x0010);
    if (p.egaMono < 0) EXPECT_EQ(ega.bl(), 0x10);
    else {
        EXPECT_EQ(ega.bh(), p.egaMono);
        EXPECT_LE(ega.bl(), 3);
    }

    // Function 1Ah/00h signals support by returning 1Ah in AL, with the display code in BL.
    pc::Regs dcc = int10(0x1A00);
    if (p.displayCode < 0) EXPECT_NE(dcc.al(), 0x1A);
    else {
        EXPECT_EQ(dcc.al(), 0x1A);
        EXPECT_EQ(dcc.bl(), p.displayCode);
    }
}

TEST_P(DevicesTest, CursorFunctionsKeepTheBiosDataArea) {
    pc::Regs set;
    set.ax = 0x0100, set.cx = 0x2607;
    m.interrupt(0x10, set);
    // DX 0A05h places page 0's cursor at row 0Ah, column 05h, and function 03h must report both
    // that and the shape back.
    set.ax = 0x0200, set.bx = 0, set.dx = 0x0A05;
    m.interrupt(0x10, set);
    EXPECT_EQ(pc::bda::peek(m, pc::bda::kCursorStart), 0x26);
    EXPECT_EQ(pc::bda::peek(m, pc::bda::kCursorEnd), 0x07);
    pc::Regs get = int10(0x0300);
    EXPECT_EQ(get.dx, 0x0A05);
    EXPECT_EQ(get.cx, 0x2607);
}

// Each test name is the first three letters of the profile name plus its index. The index keeps
// names distinct where the prefixes match, as with the two EGA entries.
INSTANTIATE_TEST_SUITE_P(Profiles, DevicesTest, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return std::string(pc::profileOf(info.param.adapter).name).substr(0, 3) +
                                                       std::to_string(info.index); });

// This fixture does not reset in SetUp, because each test picks its own adapter and resets the
// shared machine itself.
struct PortsTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
};

TEST_F(PortsTest, ModeControlVideoBitBlanksTheDisplayOnCgaAndMda) {
    for (auto [a, port] : {std::pair{Adapter::Cga, 0x3D8}, std::pair{Adapter::Mda, 0x3B8}}) {
        m.reset(a, clock, front);
        // 01h leaves bit 3 of the mode control register clear and blanks the display. 29h has bit
        // 3 set and shows it again.
        m.out(uint16_t(port), 0x01);
        EXPECT_TRUE(pc::videoAdapter(m).displayBlanked()) << port;
        m.out(uint16_t(port), 0x29);
        EXPECT_FALSE(pc::videoAdapter(m).displayBlanked()) << port;
    }
}

TEST_F(PortsTest, AttributeControllerIndexWithoutBit5BlanksUntilReconnected) {
    m.reset(Adapter::VgaColour, clock, front);
    // Reading 3DAh resets the attribute controller flip-flop, so the next 3C0h write is an index.
    // An index with bit 5 clear blanks the display.
    m.in(0x3DA);
    m.out(0x3C0, 0x00);
    EXPECT_TRUE(pc::videoAdapter(m).displayBlanked());
    m.out(0x3C0, 0x00);  // a data write: the palette stays off
    EXPECT_TRUE(pc::videoAdapter(m).displayBlanked());
    m.out(0x3C0, 0x20);  // next index: connected again
    EXPECT_FALSE(pc::videoAdapter(m).displayBlanked());
    m.out(0x3C0, 0x00);  // data
    m.in(0x3DA);         // reset to index
    m.out(0x3C0, 0x00);
    EXPECT_TRUE(pc::videoAdapter(m).displayBlanked()) << "reading the status port must reset the flip-flop to index";
}

TEST_F(PortsTest, HerculesSwitchEnablesTheUpperTextMemory) {
    m.reset(Adapter::Hercules, clock, front);
    // Offset 7FFEh lies beyond the 4 KB a plain monochrome card has. On Hercules it only keeps
    // data after 1 is written to port 3BFh.
    m.pokew(0xB000, 0x7FFE, 0x55AA);
    EXPECT_NE(m.peekw(0xB000, 0x7FFE), 0x55AA);
    m.out(0x3BF, 1);
    m.pokew(0xB000, 0x7FFE, 0x55AA);
    EXPECT_EQ(m.peekw(0xB000, 0x7FFE), 0x55AA);
    m.reset(Adapter::Mda, clock, front);
    m.out(0x3BF, 1);
    m.pokew(0xB000, 0x7FFE, 0x55AA);
    EXPECT_NE(m.peekw(0xB000, 0x7FFE), 0x55AA) << "a plain monochrome card has 4 KB";
}

TEST_F(PortsTest, SerialAndPrinterStatusLookIdleAndReady) {
    m.reset(Adapter::VgaColour, clock, front);
    // The first two COM base ports are read from the BIOS data area rather than assumed.
    for (uint16_t base : {pc::bda::peekw(m, pc::bda::kComPorts), pc::bda::peekw(m, pc::bda::kComPorts + 2)}) {
        EXPECT_EQ(m.in(uint16_t(base + 5)), 0x60) << std::hex << base;  // transmitter empty, no data
        EXPECT_EQ(m.in(uint16_t(base + 2)) & 1, 1) << std::hex << base;  // no interrupt pending
        // The line control register at base + 3 must return what was written to it.
        m.out(uint16_t(base + 3), 0x03);
        EXPECT_EQ(m.in(uint16_t(base + 3)), 0x03);
    }
    uint16_t lpt = pc::bda::peekw(m, pc::bda::kLptPorts);
    EXPECT_EQ(lpt, 0x378);
    // The printer status register sits one above the data port.
    uint8_t st = m.in(uint16_t(lpt + 1));
    EXPECT_TRUE(st & 0x80) << "not busy";
    EXPECT_TRUE(st & 0x10) << "selected";
    EXPECT_TRUE(st & 0x08) << "no error";
    EXPECT_FALSE(st & 0x20) << "paper present";
}

// The trace sees every access with what it read, unhandled ports included,
// passes writes on, and leaves the bus as it was when it goes.
TEST_F(PortsTest, PortTraceWatchesTheBusOnlyWhileItLives) {
    m.reset(Adapter::VgaColour, clock, front);
    std::vector<std::tuple<uint16_t, bool, uint8_t>> seen;
    {
        // The trace exists only inside this block. The read made after the block must not reach
        // the callback.
        pc::PortTrace trace(m, [&](uint16_t port, bool write, uint8_t v) { seen.emplace_back(port, write, v); });
        m.out(0x3FB, 0x03);
        EXPECT_EQ(m.in(0x3FB), 0x03) << "writes reach the device behind the trace";
        EXPECT_EQ(m.in(0x0123), 0xFF);
    }
    m.in(0x3FB);
    EXPECT_EQ(seen, (std::vector<std::tuple<uint16_t, bool, uint8_t>>{
                        {0x3FB, true, 0x03}, {0x3FB, false, 0x03}, {0x0123, false, 0xFF}}));
}

// A program that beeps for hours keeps only the latest tones.
TEST_F(PortsTest, SpeakerKeepsABoundedRecordOfTheLatestTones) {
    m.reset(Adapter::VgaColour, clock, front);
    // B6h sets PIT channel 2 up for a 16-bit divisor sent low byte then high. Setting the low two
    // bits of port 61h connects it to the speaker.
    m.out(0x43, 0xB6);
    m.out(0x61, 3);
    const size_t n = pc::Speaker::kToneRecord + 10;
    for (size_t i = 0; i < n; ++i) {
        // Each pass writes divisor i and advances the clock, so every divisor is a separate tone.
        // Only the last kToneRecord remain, from n - kToneRecord to n - 1.
        m.out(0x42, uint8_t(i));
        m.out(0x42, uint8_t(i >> 8));
        clock.now += 1000;
    }
    const auto& tones = pc::speaker(m).tones();
    ASSERT_EQ(tones.size(), pc::Speaker::kToneRecord);
    EXPECT_EQ(tones.back().divisor, n - 1);
    EXPECT_EQ(tones.front().divisor, n - pc::Speaker::kToneRecord);
}

}  // namespace
