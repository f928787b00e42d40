// What the simulated part holds before the first byte: CONFIG as it starts,
// EPROM, EEPROM and RAM contents, each refused with the reason where the
// part has no such cell.
#include <gtest/gtest.h>

#include "sim/target.h"

namespace {

// For each case one option names a cell the part lacks. start must fail with an error containing
// the message, and slavePath stays empty.
TEST(Preload, ACellThePartDoesNotHaveThereIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        const char* part;
        // The captureless lambdas in the table convert to this function pointer.
        void (*set)(sim::Options&);
        const char* message;
    };
    const Case cases[] = {
        {"EPROM at the EEPROM", "E9", [](sim::Options& o) { o.epromStart = {{0xB600, 0x00}}; },
         "$B600 is outside the MC68HC711E9's EPROM ($D000-$FFFF)"},
        {"EPROM on a part without", "E2", [](sim::Options& o) { o.epromStart = {{0xD000, 0x00}}; },
         "$D000: the MC68HC811E2 has no EPROM"},
        {"RAM past its end", "E9", [](sim::Options& o) { o.ramStart = {{0x0200, 0x00}}; },
         "$0200 is outside the MC68HC711E9's RAM ($0000-$01FF)"},
        {"CONFIG on a part without", "D3", [](sim::Options& o) { o.config = 0x0F; },
         "The MC68HC711D3 has no CONFIG cell to set"},
        {"security on a part without", "D3", [](sim::Options& o) { o.secured = true; },
         "The MC68HC711D3 is not taken to have the security option"},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case's name.
        SCOPED_TRACE(c.what);
        sim::Options o;
        o.part = c.part;
        c.set(o);
        sim::Target t(o);
        std::string error;
        EXPECT_FALSE(t.start(error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(t.slavePath(), "") << "nothing is served";
    }
}

// CONFIG 0x1F must be applied first, so that the E2's EEPROM occupies the single half-open range
// [0x1800, 0x2000). Only then can the preloaded bytes at $1800 and $1FFF land in it, while $F800
// stays erased at FF.
TEST(Preload, ConfigPlacesTheEepromBeforeItsCellsAreSet) {
    sim::Options o;
    o.part = "E2";
    o.config = 0x1F;  // EEPROM in the page at $1800
    o.promStart = {{0x1800, 0x42}, {0x1FFF, 0x24}};
    sim::Target t(o);
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    const sim::State s = t.snapshot();
    ASSERT_TRUE(s.prom);
    ASSERT_EQ(s.prom->ranges.size(), 1u);
    EXPECT_EQ(s.prom->ranges[0], (std::pair<uint32_t, uint32_t>{0x1800, 0x2000}));
    EXPECT_EQ(s.prom->bytes[0x1800], 0x42);
    EXPECT_EQ(s.prom->bytes[0x1FFF], 0x24);
    EXPECT_EQ(s.prom->bytes[0xF800], 0xFF) << "nothing where the shipped CONFIG would have it";
}

// CONFIG 0x0D turns the EPROM off, yet its preloaded cells are kept. Unset EPROM cells read FF,
// while unset RAM cells read 00 across the 512 bytes from $0000 to $01FF.
TEST(Preload, EpromAndRamHoldWhatTheyWereGiven) {
    sim::Options o;
    o.part = "E9";
    o.config = 0x0D;  // EPROM switched off: its cells are still there
    o.epromStart = {{0xD000, 0x12}, {0xFFFF, 0x34}};
    o.ramStart = {{0x0000, 0x5A}, {0x01FF, 0xA5}};
    sim::Target t(o);
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    const sim::State s = t.snapshot();
    ASSERT_TRUE(s.prom);
    EXPECT_EQ(s.prom->bytes[0xD000], 0x12);
    EXPECT_EQ(s.prom->bytes[0xFFFF], 0x34);
    EXPECT_EQ(s.prom->bytes[0xD001], 0xFF);
    ASSERT_EQ(s.ram.size(), 512u);
    EXPECT_EQ(s.ram[0x000], 0x5A);
    EXPECT_EQ(s.ram[0x1FF], 0xA5);
    EXPECT_EQ(s.ram[0x100], 0x00);
}

// Runs once with the core and once with the talker double. In both, a secured E2 drops its
// preload: $F800, $FFFF and the CONFIG cell at $103F all read FF, and the last note mentions the
// secured part.
TEST(Preload, ASecuredPartStartsErasedWithTheCoreAndWithTheTalkerDouble) {
    for (bool dbl : {false, true}) {
        SCOPED_TRACE(dbl ? "talker double" : "core");
        sim::Options o;
        o.part = "E2";
        o.nativeTalker = dbl;
        o.secured = true;
        o.promStart = {{0xF800, 0x42}, {0xFFFF, 0x24}};
        sim::Target t(o);
        std::string error;
        ASSERT_TRUE(t.start(error)) << error;
        const sim::State s = t.snapshot();
        ASSERT_TRUE(s.prom);
        EXPECT_EQ(s.prom->bytes[0xF800], 0xFF);
        EXPECT_EQ(s.prom->bytes[0xFFFF], 0xFF);
        EXPECT_EQ(s.prom->bytes[0x103F], 0xFF) << "the CONFIG cell";
        ASSERT_FALSE(s.notes.empty());
        EXPECT_NE(s.notes.back().find("secured part"), std::string::npos) << s.notes.back();
    }
}

}  // namespace
