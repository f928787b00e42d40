// Invariants of the table of parts: what every row must satisfy whatever its
// values, so a slip in one number shows here rather than on a board.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "parts/parts.h"

namespace {

struct Range {
    const char* what;
    long first, end;  // [first, end)
};

// The address ranges a part answers at, as its row places them at reset.
std::vector<Range> rangesOf(const parts::PartMap& p) {
    std::vector<Range> r = {{"RAM", p.ramBase, p.ramBase + p.ramSize},
                            {"registers", p.regBase, p.regBase + parts::kRegisterBlockBytes},
                            {"boot ROM", p.bootRomBase, parts::kBootRomEnd + 1L}};
    if (p.eepromSize) r.push_back({"EEPROM", p.eepromBase, p.eepromBase + p.eepromSize});
    if (p.epromSize) r.push_back({"EPROM", p.epromBase, p.epromBase + p.epromSize});
    return r;
}

bool inside(long a, const Range& r) { return a >= r.first && a < r.end; }

TEST(PartFacts, NamesAndShortFormsAreUniqueAndEachFindsItsOwnRow) {
    for (const parts::PartMap& p : parts::kParts) {
        SCOPED_TRACE(std::string(p.name));
        EXPECT_EQ(parts::findPart(p.name), &p);
        EXPECT_EQ(parts::findPart(p.alias), &p);
    }
}

TEST(PartFacts, RamRegistersRomAndPromDoNotOverlapAndFitTheAddressSpace) {
    for (const parts::PartMap& p : parts::kParts) {
        SCOPED_TRACE(std::string(p.name));
        const std::vector<Range> r = rangesOf(p);
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_LT(r[i].first, r[i].end) << r[i].what;
            EXPECT_LE(r[i].end, 0x10000L) << r[i].what;
            for (size_t j = i + 1; j < r.size(); ++j)
                EXPECT_TRUE(r[i].end <= r[j].first || r[j].end <= r[i].first)
                    << r[i].what << " and " << r[j].what << " overlap";
        }
    }
}

TEST(PartFacts, TheLoaderStartsInTheBootRomAndHandsOverWithTheStackAtTheTopOfRam) {
    for (const parts::PartMap& p : parts::kParts) {
        SCOPED_TRACE(std::string(p.name));
        const std::vector<Range> r = rangesOf(p);
        const Range& ram = r[0];
        const Range& rom = r[2];
        EXPECT_TRUE(inside(p.loaderEntry, rom));
        EXPECT_TRUE(inside(parts::kResetVector, rom));
        EXPECT_EQ(p.handOver.sp, ram.end - 1);
        EXPECT_EQ(p.handOver.sccr2, parts::sccr2::TE | parts::sccr2::RE);
        // The twenty three-byte pseudo-vectors (SCI to clock monitor) lie in RAM.
        EXPECT_TRUE(inside(p.pseudoVectors, ram));
        EXPECT_TRUE(inside(p.pseudoVectors + 20 * 3 - 1, ram));
    }
}

TEST(PartFacts, EachPromHasItsProgrammingRulesAndAPartWithoutOneHasNone) {
    for (const parts::PartMap& p : parts::kParts) {
        SCOPED_TRACE(std::string(p.name));
        if (p.epromSize) {
            EXPECT_GE(p.epromRegister, p.regBase);
            EXPECT_LT(p.epromRegister, p.regBase + parts::kRegisterBlockBytes);
            EXPECT_TRUE(std::has_single_bit(p.epromLatch));
            EXPECT_TRUE(std::has_single_bit(p.epromProgram));
            EXPECT_NE(p.epromLatch, p.epromProgram);
            EXPECT_GT(p.epromPulseCycles, 0);
        } else {
            EXPECT_EQ(p.epromRegister | p.epromLatch | p.epromProgram | p.epromPulseCycles, 0);
        }
        int protectedBytes = 0;
        for (int b : p.bprotBlocks) protectedBytes += b;
        if (p.hasBprot)
            EXPECT_EQ(protectedBytes, p.eepromSize) << "BPRT0..BPRT3 together cover the EEPROM";
        else
            EXPECT_EQ(protectedBytes, 0);
        if (p.eepromMovable) {
            // CONFIG bits 7-4 as shipped name the 4 KB page whose upper half holds the EEPROM.
            EXPECT_TRUE(p.hasConfig);
            EXPECT_EQ((p.configShipped >> 4) << 12 | 0x0800, p.eepromBase);
        }
    }
}

}  // namespace
