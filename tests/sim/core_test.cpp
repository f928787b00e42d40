// The HC11 core against the reference manual: per-group tables of single
// instructions (operands, result, flags, E cycles), the interrupt and wait
// sequences, and every form our assembler emits run with the cycles its
// listing prints while every other opcode of the four pages traps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "as/driver.h"
#include "as/mnemonics.h"
#include "sim/core.h"
#include "sim/opcodes.h"

namespace {

using namespace sim::flag;

// 64 KB of RAM. Each vector at $FFC0 + n points at $E000 + n, so the PC
// after an interrupt names the vector taken. Reads are counted per address.
class RamBus : public sim::Bus {
public:
    std::array<uint8_t, 65536> mem{};
    std::array<uint32_t, 65536> reads{};
    RamBus() {
        for (unsigned n = 0; n < 0x40; n += 2) {
            mem[0xFFC0 + n] = 0xE0;
            mem[0xFFC0 + n + 1] = static_cast<uint8_t>(n);
        }
    }
    uint8_t read(uint16_t a) override {
        ++reads[a];
        return mem[a];
    }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
    void load(uint16_t at, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) mem[at++] = b;
    }
    uint16_t word(uint16_t a) const { return static_cast<uint16_t>(mem[a] << 8 | mem[static_cast<uint16_t>(a + 1)]); }
};

constexpr uint16_t kOrigin = 0x0100;         // where every case's code sits
constexpr uint8_t kSXI = S | X | I;          // the condition codes after reset
constexpr uint16_t kVectorTarget = 0xE000;   // + vector offset, see RamBus

struct Regs {
    uint8_t a = 0, b = 0;
    uint16_t x = 0, y = 0, sp = 0x01FF;
    uint8_t ccr = kSXI;
};

using Mem = std::vector<std::pair<uint16_t, uint8_t>>;

struct Case {
    const char* name;
    std::vector<uint8_t> code;
    Regs in;
    Mem memIn;
    Regs out;
    uint16_t pc;     // after the instruction
    Mem memOut;
    int cycles;
};

// gtest names a failing case by this instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%02X", v);
    return buf;
}

class CoreInstruction : public ::testing::TestWithParam<Case> {};

TEST_P(CoreInstruction, GivesTheManualsResultFlagsAndCycles) {
    const Case& c = GetParam();
    RamBus bus;
    bus.load(kOrigin, c.code);
    for (auto [a, v] : c.memIn) bus.mem[a] = v;
    sim::Core core(bus);
    core.s.a = c.in.a;
    core.s.b = c.in.b;
    core.s.x = c.in.x;
    core.s.y = c.in.y;
    core.s.sp = c.in.sp;
    core.s.ccr = c.in.ccr;
    core.s.pc = kOrigin;

    EXPECT_EQ(core.step(), c.cycles);
    EXPECT_EQ(core.cycles, static_cast<uint64_t>(c.cycles));
    EXPECT_EQ(core.s.a, c.out.a) << "A";
    EXPECT_EQ(core.s.b, c.out.b) << "B";
    EXPECT_EQ(core.s.x, c.out.x) << "X";
    EXPECT_EQ(core.s.y, c.out.y) << "Y";
    EXPECT_EQ(core.s.sp, c.out.sp) << "SP";
    EXPECT_EQ(core.s.pc, c.pc) << "PC";
    EXPECT_EQ(core.s.ccr, c.out.ccr) << "CCR " << hex(core.s.ccr) << ", expected " << hex(c.out.ccr);
    for (auto [a, v] : c.memOut) EXPECT_EQ(bus.mem[a], v) << "memory at " << hex(a);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

#define CORE_CASES(group, table) \
    INSTANTIATE_TEST_SUITE_P(group, CoreInstruction, ::testing::ValuesIn(table), caseName)

const std::vector<Case> kLoadsAndStores = {
    {"LdaaImmediateNegativeSetsNAndClearsV", {0x86, 0x80}, {.ccr = kSXI | Z | V | C}, {},
     {.a = 0x80, .ccr = kSXI | N | C}, 0x0102, {}, 2},
    {"LdaaImmediateZeroSetsZ", {0x86, 0x00}, {.a = 5, .ccr = kSXI | N}, {}, {.ccr = kSXI | Z}, 0x0102, {}, 2},
    {"LdabDirect", {0xD6, 0x40}, {}, {{0x40, 0x7F}}, {.b = 0x7F}, 0x0102, {}, 3},
    {"LdaaExtended", {0xB6, 0x12, 0x34}, {}, {{0x1234, 0x55}}, {.a = 0x55}, 0x0103, {}, 4},
    {"LdaaIndexedX", {0xA6, 0x05}, {.x = 0x2000}, {{0x2005, 0xAA}}, {.a = 0xAA, .x = 0x2000, .ccr = kSXI | N},
     0x0102, {}, 4},
    {"LdaaIndexedYHasAnUnsignedOffset", {0x18, 0xA6, 0xFF}, {.y = 0x2000}, {{0x20FF, 0x01}},
     {.a = 0x01, .y = 0x2000}, 0x0103, {}, 5},
    {"LddImmediate", {0xCC, 0x80, 0x00}, {}, {}, {.a = 0x80, .b = 0x00, .ccr = kSXI | N}, 0x0103, {}, 3},
    {"LdxExtendedZeroSetsZ", {0xFE, 0x12, 0x34}, {.x = 0xFFFF}, {}, {.ccr = kSXI | Z}, 0x0103, {}, 5},
    {"LdyIndexedXThroughPrefix1A", {0x1A, 0xEE, 0x02}, {.x = 0x2000}, {{0x2002, 0x12}, {0x2003, 0x34}},
     {.x = 0x2000, .y = 0x1234}, 0x0103, {}, 6},
    {"LdxIndexedYThroughPrefixCD", {0xCD, 0xEE, 0x00}, {.y = 0x3000}, {{0x3000, 0xBE}, {0x3001, 0xEF}},
     {.x = 0xBEEF, .y = 0x3000, .ccr = kSXI | N}, 0x0103, {}, 6},
    {"LdsImmediate", {0x8E, 0x01, 0xFF}, {.sp = 0}, {}, {.sp = 0x01FF}, 0x0103, {}, 3},
    {"LdyImmediateThroughPrefix18", {0x18, 0xCE, 0x80, 0x01}, {}, {}, {.y = 0x8001, .ccr = kSXI | N}, 0x0104, {},
     4},
    {"StaaDirectOfZeroSetsZ", {0x97, 0x40}, {.a = 0}, {{0x40, 0x55}}, {.ccr = kSXI | Z}, 0x0102, {{0x40, 0x00}},
     3},
    {"StdExtendedHighByteFirst", {0xFD, 0x12, 0x34}, {.a = 0x81, .b = 0x02, .ccr = kSXI | V},
     {}, {.a = 0x81, .b = 0x02, .ccr = kSXI | N}, 0x0103, {{0x1234, 0x81}, {0x1235, 0x02}}, 5},
    {"StxIndexedYThroughPrefixCD", {0xCD, 0xEF, 0x04}, {.x = 0x1234, .y = 0x3000}, {},
     {.x = 0x1234, .y = 0x3000}, 0x0103, {{0x3004, 0x12}, {0x3005, 0x34}}, 6},
    {"StyIndexedXThroughPrefix1A", {0x1A, 0xEF, 0x00}, {.x = 0x2000, .y = 0x8000}, {},
     {.x = 0x2000, .y = 0x8000, .ccr = kSXI | N}, 0x0103, {{0x2000, 0x80}, {0x2001, 0x00}}, 6},
    {"StsDirect", {0x9F, 0x40}, {}, {}, {}, 0x0102, {{0x40, 0x01}, {0x41, 0xFF}}, 4},
    {"StyExtended", {0x18, 0xFF, 0x12, 0x34}, {.y = 0x0102}, {}, {.y = 0x0102}, 0x0104,
     {{0x1234, 0x01}, {0x1235, 0x02}}, 6},
    {"StabIndexedY", {0x18, 0xE7, 0x01}, {.b = 0x77, .y = 0x3000}, {}, {.b = 0x77, .y = 0x3000}, 0x0103,
     {{0x3001, 0x77}}, 5},
    {"TabCopiesAAndClearsV", {0x16}, {.a = 0x80, .ccr = kSXI | V}, {}, {.a = 0x80, .b = 0x80, .ccr = kSXI | N},
     0x0101, {}, 2},
    {"TbaOfZeroSetsZ", {0x17}, {.a = 5}, {}, {.ccr = kSXI | Z}, 0x0101, {}, 2},
    // A 16-bit operand at $FFFF takes its low byte from $0000.
    {"LddExtendedAtFfffWrapsToZero", {0xFC, 0xFF, 0xFF}, {}, {{0xFFFF, 0x12}, {0x0000, 0x34}},
     {.a = 0x12, .b = 0x34}, 0x0103, {}, 5},
    {"LdsExtendedAtFfffWrapsToZero", {0xBE, 0xFF, 0xFF}, {}, {{0xFFFF, 0x01}, {0x0000, 0x80}}, {.sp = 0x0180},
     0x0103, {}, 5},
    {"LdxIndexedXAtFfffWrapsToZero", {0xEE, 0x00}, {.x = 0xFFFF}, {{0xFFFF, 0x80}, {0x0000, 0x01}},
     {.x = 0x8001, .ccr = kSXI | N}, 0x0102, {}, 5},
    {"LdyIndexedYAtFfffWrapsToZero", {0x18, 0xEE, 0x0F}, {.y = 0xFFF0}, {{0xFFFF, 0x56}, {0x0000, 0x78}},
     {.y = 0x5678}, 0x0103, {}, 6},
};
CORE_CASES(LoadsAndStores, kLoadsAndStores);

const std::vector<Case> kArithmetic = {
    {"AddaCarryOutOfBit3SetsH", {0x8B, 0x08}, {.a = 0x08}, {}, {.a = 0x10, .ccr = kSXI | H}, 0x0102, {}, 2},
    {"AddaSignedOverflowSetsV", {0x8B, 0x01}, {.a = 0x7F}, {}, {.a = 0x80, .ccr = kSXI | H | N | V}, 0x0102, {},
     2},
    {"AddaUnsignedCarrySetsC", {0x8B, 0x01}, {.a = 0xFF}, {}, {.a = 0x00, .ccr = kSXI | H | Z | C}, 0x0102, {}, 2},
    {"AddaWithoutHalfCarryClearsH", {0x8B, 0x10}, {.a = 0x10, .ccr = kSXI | H}, {}, {.a = 0x20}, 0x0102, {}, 2},
    {"AdcaAddsTheCarry", {0x89, 0x20}, {.a = 0x10, .ccr = kSXI | C}, {}, {.a = 0x31}, 0x0102, {}, 2},
    {"AbaAddsBToAWithH", {0x1B}, {.a = 0x0F, .b = 0x01}, {}, {.a = 0x10, .b = 0x01, .ccr = kSXI | H}, 0x0101, {},
     2},
    {"AddbDirectBothNegativeOverflows", {0xDB, 0x40}, {.b = 0x80}, {{0x40, 0x80}},
     {.b = 0x00, .ccr = kSXI | Z | V | C}, 0x0102, {}, 3},
    {"AdcbIndexedYTakesFive", {0x18, 0xE9, 0x00}, {.b = 0x01, .y = 0x3000, .ccr = kSXI | C}, {{0x3000, 0x01}},
     {.b = 0x03, .y = 0x3000}, 0x0103, {}, 5},
    {"SubaSignedOverflowSetsV", {0x80, 0x01}, {.a = 0x80}, {}, {.a = 0x7F, .ccr = kSXI | V}, 0x0102, {}, 2},
    {"SubaBorrowSetsC", {0x80, 0x01}, {.a = 0x00}, {}, {.a = 0xFF, .ccr = kSXI | N | C}, 0x0102, {}, 2},
    {"SbcaSubtractsTheCarry", {0x82, 0x01}, {.a = 0x03, .ccr = kSXI | C}, {}, {.a = 0x01}, 0x0102, {}, 2},
    {"SbcbBorrowsThroughZero", {0xC2, 0x00}, {.b = 0x00, .ccr = kSXI | C}, {}, {.b = 0xFF, .ccr = kSXI | N | C},
     0x0102, {}, 2},
    {"CmpaEqualSetsZAndKeepsA", {0x81, 0x42}, {.a = 0x42, .ccr = kSXI | C}, {}, {.a = 0x42, .ccr = kSXI | Z},
     0x0102, {}, 2},
    {"CbaComparesAWithB", {0x11}, {.a = 1, .b = 2}, {}, {.a = 1, .b = 2, .ccr = kSXI | N | C}, 0x0101, {}, 2},
    {"SbaSubtractsBFromA", {0x10}, {.a = 5, .b = 3}, {}, {.a = 2, .b = 3}, 0x0101, {}, 2},
    {"AdddSignedOverflowSetsV", {0xC3, 0x00, 0x01}, {.a = 0x7F, .b = 0xFF}, {},
     {.a = 0x80, .b = 0x00, .ccr = kSXI | N | V}, 0x0103, {}, 4},
    {"AdddCarrySetsCAndZ", {0xC3, 0x00, 0x01}, {.a = 0xFF, .b = 0xFF}, {}, {.ccr = kSXI | Z | C}, 0x0103, {}, 4},
    {"AdddExtendedTakesSix", {0xF3, 0x12, 0x34}, {.a = 0x01, .b = 0x80}, {{0x1234, 0x00}, {0x1235, 0x80}},
     {.a = 0x02, .b = 0x00}, 0x0103, {}, 6},
    {"SubdIndexedYSignedOverflow", {0x18, 0xA3, 0x00}, {.a = 0x80, .y = 0x3000}, {{0x3001, 0x01}},
     {.a = 0x7F, .b = 0xFF, .y = 0x3000, .ccr = kSXI | V}, 0x0103, {}, 7},
    {"CpdImmediateThroughPrefix1A", {0x1A, 0x83, 0x12, 0x34}, {.a = 0x12, .b = 0x34}, {},
     {.a = 0x12, .b = 0x34, .ccr = kSXI | Z}, 0x0104, {}, 5},
    {"CpdIndexedYThroughPrefixCD", {0xCD, 0xA3, 0x00}, {.y = 0x3000}, {{0x3001, 0x01}},
     {.y = 0x3000, .ccr = kSXI | N | C}, 0x0103, {}, 7},
    {"CpdExtendedAtFfffComparesWithTheWordWrappedToZero", {0x1A, 0xB3, 0xFF, 0xFF}, {.a = 0x12, .b = 0x34},
     {{0xFFFF, 0x12}, {0x0000, 0x34}}, {.a = 0x12, .b = 0x34, .ccr = kSXI | Z}, 0x0104, {}, 7},
    {"CpxIndexedXAtFfffComparesWithTheWordWrappedToZero", {0xAC, 0xA5}, {.x = 0xFF5A},
     {{0xFFFF, 0xFF}, {0x0000, 0x5A}}, {.x = 0xFF5A, .ccr = kSXI | Z}, 0x0102, {}, 6},
    {"CpxImmediateTakesFour", {0x8C, 0x10, 0x00}, {.x = 0x0FFF}, {}, {.x = 0x0FFF, .ccr = kSXI | N | C}, 0x0103,
     {}, 4},
    {"CpyImmediateOverflowsFromZero", {0x18, 0x8C, 0x80, 0x00}, {}, {}, {.ccr = kSXI | N | V | C}, 0x0104, {}, 5},
    {"CpyIndexedXThroughPrefix1A", {0x1A, 0xAC, 0x00}, {.x = 0x2000, .y = 0x0005}, {{0x2001, 0x05}},
     {.x = 0x2000, .y = 0x0005, .ccr = kSXI | Z}, 0x0103, {}, 7},
    {"NegaOf80SetsNVAndC", {0x40}, {.a = 0x80}, {}, {.a = 0x80, .ccr = kSXI | N | V | C}, 0x0101, {}, 2},
    {"NegaOfZeroClearsC", {0x40}, {.a = 0, .ccr = kSXI | C}, {}, {.ccr = kSXI | Z}, 0x0101, {}, 2},
    {"NegExtendedTakesSix", {0x70, 0x12, 0x34}, {}, {{0x1234, 0x01}}, {.ccr = kSXI | N | C}, 0x0103,
     {{0x1234, 0xFF}}, 6},
    {"IncaIntoTheSignBitSetsVAndKeepsC", {0x4C}, {.a = 0x7F, .ccr = kSXI | C}, {},
     {.a = 0x80, .ccr = kSXI | N | V | C}, 0x0101, {}, 2},
    {"DecaFrom80SetsV", {0x4A}, {.a = 0x80}, {}, {.a = 0x7F, .ccr = kSXI | V}, 0x0101, {}, 2},
    {"DecbToZeroSetsZ", {0x5A}, {.b = 1}, {}, {.ccr = kSXI | Z}, 0x0101, {}, 2},
    {"IncExtendedWrapsToZero", {0x7C, 0x12, 0x34}, {}, {{0x1234, 0xFF}}, {.ccr = kSXI | Z}, 0x0103,
     {{0x1234, 0x00}}, 6},
    {"DecIndexedYTakesSeven", {0x18, 0x6A, 0x01}, {.y = 0x3000}, {{0x3001, 0x00}}, {.y = 0x3000, .ccr = kSXI | N},
     0x0103, {{0x3001, 0xFF}}, 7},
    {"ComaSetsCAndClearsV", {0x43}, {.a = 0x0F, .ccr = kSXI | V}, {}, {.a = 0xF0, .ccr = kSXI | N | C}, 0x0101, {},
     2},
    {"ComIndexedX", {0x63, 0x00}, {.x = 0x2000}, {{0x2000, 0xFF}}, {.x = 0x2000, .ccr = kSXI | Z | C}, 0x0102,
     {{0x2000, 0x00}}, 6},
    {"ClrExtendedClearsNVC", {0x7F, 0x12, 0x34}, {.ccr = kSXI | N | V | C}, {{0x1234, 0x55}}, {.ccr = kSXI | Z},
     0x0103, {{0x1234, 0x00}}, 6},
    {"ClrbSetsZ", {0x5F}, {.b = 0x80, .ccr = kSXI | N}, {}, {.ccr = kSXI | Z}, 0x0101, {}, 2},
    {"TstIndexedYTakesSeven", {0x18, 0x6D, 0x00}, {.y = 0x3000, .ccr = kSXI | V | C}, {{0x3000, 0x80}},
     {.y = 0x3000, .ccr = kSXI | N}, 0x0103, {}, 7},
    {"TstIndexedXTakesSix", {0x6D, 0x00}, {.x = 0x2000}, {{0x2000, 0x00}}, {.x = 0x2000, .ccr = kSXI | Z}, 0x0102,
     {}, 6},
    {"TstaClearsC", {0x4D}, {.a = 1, .ccr = kSXI | C}, {}, {.a = 1}, 0x0101, {}, 2},
    {"InxWrapsToZeroAndSetsZ", {0x08}, {.x = 0xFFFF}, {}, {.ccr = kSXI | Z}, 0x0101, {}, 3},
    {"DexClearsZAndNothingElse", {0x09}, {.x = 2, .ccr = kSXI | Z | N}, {}, {.x = 1, .ccr = kSXI | N}, 0x0101, {},
     3},
    {"InyTakesFour", {0x18, 0x08}, {}, {}, {.y = 1}, 0x0102, {}, 4},
    {"DeyToZeroSetsZ", {0x18, 0x09}, {.y = 1}, {}, {.ccr = kSXI | Z}, 0x0102, {}, 4},
    {"InsLeavesTheFlags", {0x31}, {.ccr = kSXI | Z}, {}, {.sp = 0x0200, .ccr = kSXI | Z}, 0x0101, {}, 3},
    {"DesLeavesTheFlags", {0x34}, {.sp = 0}, {}, {.sp = 0xFFFF}, 0x0101, {}, 3},
    {"AbxAddsBUnsigned", {0x3A}, {.b = 0xFF, .x = 0x1000}, {}, {.b = 0xFF, .x = 0x10FF}, 0x0101, {}, 3},
    {"AbyWrapsAndLeavesTheFlags", {0x18, 0x3A}, {.b = 0x02, .y = 0xFFFF}, {}, {.b = 0x02, .y = 0x0001}, 0x0102, {},
     4},
};
CORE_CASES(Arithmetic, kArithmetic);

const std::vector<Case> kShiftsAndRotates = {
    {"AslaShiftsBit7IntoC", {0x48}, {.a = 0x81}, {}, {.a = 0x02, .ccr = kSXI | V | C}, 0x0101, {}, 2},
    {"AsraKeepsTheSign", {0x47}, {.a = 0x81}, {}, {.a = 0xC0, .ccr = kSXI | N | C}, 0x0101, {}, 2},
    {"LsraToZeroSetsZCAndV", {0x44}, {.a = 0x01}, {}, {.ccr = kSXI | Z | V | C}, 0x0101, {}, 2},
    {"RolaShiftsTheCarryIn", {0x49}, {.a = 0x80, .ccr = kSXI | C}, {}, {.a = 0x01, .ccr = kSXI | V | C}, 0x0101,
     {}, 2},
    {"RoraShiftsTheCarryIn", {0x46}, {.a = 0x01, .ccr = kSXI | C}, {}, {.a = 0x80, .ccr = kSXI | N | C}, 0x0101,
     {}, 2},
    {"RolbWithoutCarrySetsV", {0x59}, {.b = 0x40}, {}, {.b = 0x80, .ccr = kSXI | N | V}, 0x0101, {}, 2},
    {"AsldIntoTheSignBit", {0x05}, {.a = 0x40}, {}, {.a = 0x80, .ccr = kSXI | N | V}, 0x0101, {}, 3},
    {"AsldCarriesOutBit15", {0x05}, {.a = 0x80, .b = 0x01}, {}, {.a = 0x00, .b = 0x02, .ccr = kSXI | V | C},
     0x0101, {}, 3},
    {"LsrdToZero", {0x04}, {.b = 0x01, .ccr = kSXI | N}, {}, {.ccr = kSXI | Z | V | C}, 0x0101, {}, 3},
    {"LsrdAcrossTheBytes", {0x04}, {.a = 0x01}, {}, {.a = 0x00, .b = 0x80}, 0x0101, {}, 3},
    {"RolIndexedYTakesSeven", {0x18, 0x69, 0x00}, {.y = 0x3000}, {{0x3000, 0x80}},
     {.y = 0x3000, .ccr = kSXI | Z | V | C}, 0x0103, {{0x3000, 0x00}}, 7},
    {"RorIndexedXTakesSix", {0x66, 0x00}, {.x = 0x2000, .ccr = kSXI | C}, {{0x2000, 0x01}},
     {.x = 0x2000, .ccr = kSXI | N | C}, 0x0102, {{0x2000, 0x80}}, 6},
    {"RorIndexedYTakesSeven", {0x18, 0x66, 0x00}, {.y = 0x3000}, {{0x3000, 0x02}}, {.y = 0x3000}, 0x0103,
     {{0x3000, 0x01}}, 7},
    {"AslExtended", {0x78, 0x12, 0x34}, {}, {{0x1234, 0x40}}, {.ccr = kSXI | N | V}, 0x0103, {{0x1234, 0x80}}, 6},
    {"LsrIndexedY", {0x18, 0x64, 0x00}, {.y = 0x3000}, {{0x3000, 0x02}}, {.y = 0x3000}, 0x0103, {{0x3000, 0x01}},
     7},
    {"AsrExtendedKeepsTheSignAndSetsV", {0x77, 0x12, 0x34}, {}, {{0x1234, 0x80}}, {.ccr = kSXI | N | V}, 0x0103, {{0x1234, 0xC0}}, 6},
};
CORE_CASES(ShiftsAndRotates, kShiftsAndRotates);

// A forward branch of $10 from $0100: taken lands at $0112, not taken at $0102.
Case branchCase(const char* name, uint8_t opcode, uint8_t flags, bool taken) {
    return {name, {opcode, 0x10}, {.ccr = static_cast<uint8_t>(kSXI | flags)}, {},
            {.ccr = static_cast<uint8_t>(kSXI | flags)}, static_cast<uint16_t>(taken ? 0x0112 : 0x0102), {}, 3};
}

const std::vector<Case> kBranches = {
    branchCase("BraTaken", 0x20, 0, true),
    branchCase("BrnNeverTaken", 0x21, N | Z | V | C, false),
    branchCase("BhiTakenWithCAndZClear", 0x22, 0, true),
    branchCase("BhiNotTakenWithZ", 0x22, Z, false),
    branchCase("BhiNotTakenWithC", 0x22, C, false),
    branchCase("BlsTakenWithC", 0x23, C, true),
    branchCase("BlsTakenWithZ", 0x23, Z, true),
    branchCase("BlsNotTakenWithCAndZClear", 0x23, N | V, false),
    branchCase("BccTakenWithCClear", 0x24, N | Z | V, true),
    branchCase("BccNotTakenWithC", 0x24, C, false),
    branchCase("BcsTakenWithC", 0x25, C, true),
    branchCase("BcsNotTakenWithCClear", 0x25, 0, false),
    branchCase("BneTakenWithZClear", 0x26, C, true),
    branchCase("BneNotTakenWithZ", 0x26, Z, false),
    branchCase("BeqTakenWithZ", 0x27, Z, true),
    branchCase("BeqNotTakenWithZClear", 0x27, N, false),
    branchCase("BvcTakenWithVClear", 0x28, 0, true),
    branchCase("BvcNotTakenWithV", 0x28, V, false),
    branchCase("BvsTakenWithV", 0x29, V, true),
    branchCase("BvsNotTakenWithVClear", 0x29, C, false),
    branchCase("BplTakenWithNClear", 0x2A, Z, true),
    branchCase("BplNotTakenWithN", 0x2A, N, false),
    branchCase("BmiTakenWithN", 0x2B, N, true),
    branchCase("BmiNotTakenWithNClear", 0x2B, 0, false),
    branchCase("BgeTakenWithNEqualV", 0x2C, N | V, true),
    branchCase("BgeNotTakenWithNNotV", 0x2C, N, false),
    branchCase("BltTakenWithVNotN", 0x2D, V, true),
    branchCase("BltNotTakenWithNEqualV", 0x2D, 0, false),
    branchCase("BgtTakenWithZClearAndNEqualV", 0x2E, N | V, true),
    branchCase("BgtNotTakenWithZ", 0x2E, Z, false),
    branchCase("BgtNotTakenWithNNotV", 0x2E, V, false),
    branchCase("BleTakenWithZ", 0x2F, Z, true),
    branchCase("BleTakenWithNNotV", 0x2F, N, true),
    branchCase("BleNotTakenWithZClearAndNEqualV", 0x2F, 0, false),
    {"BraBackwardToItself", {0x20, 0xFE}, {}, {}, {}, 0x0100, {}, 3},
    {"BsrPushesTheReturnAddress", {0x8D, 0x10}, {}, {}, {.sp = 0x01FD}, 0x0112, {{0x01FF, 0x02}, {0x01FE, 0x01}},
     6},
};
CORE_CASES(Branches, kBranches);

const std::vector<Case> kBitOperations = {
    {"BsetDirectSetsTheMaskBits", {0x14, 0x40, 0xF0}, {.ccr = kSXI | V}, {{0x40, 0x0F}}, {.ccr = kSXI | N}, 0x0103,
     {{0x40, 0xFF}}, 6},
    {"BclrIndexedXToZeroSetsZ", {0x1D, 0x04, 0xFF}, {.x = 0x2000}, {{0x2004, 0x5A}},
     {.x = 0x2000, .ccr = kSXI | Z}, 0x0103, {{0x2004, 0x00}}, 7},
    {"BclrDirectClearsOnlyTheMaskBits", {0x15, 0x40, 0x81}, {}, {{0x40, 0xFF}}, {}, 0x0103, {{0x40, 0x7E}}, 6},
    {"BsetIndexedYTakesEight", {0x18, 0x1C, 0x04, 0x01}, {.y = 0x3000, .ccr = kSXI | V}, {},
     {.y = 0x3000}, 0x0104, {{0x3004, 0x01}}, 8},
    {"BrsetDirectTakenWhenEveryMaskBitIsSet", {0x12, 0x40, 0x81, 0x10}, {.ccr = kSXI | N | C}, {{0x40, 0xC1}},
     {.ccr = kSXI | N | C}, 0x0114, {}, 6},
    {"BrsetDirectNotTakenWhenAMaskBitIsClear", {0x12, 0x40, 0x81, 0x10}, {}, {{0x40, 0x80}}, {}, 0x0104, {}, 6},
    {"BrclrIndexedXTakenBackwardWhenTheMaskBitsAreClear", {0x1F, 0x00, 0x81, 0xF0}, {.x = 0x2000},
     {{0x2000, 0x7E}}, {.x = 0x2000}, 0x00F4, {}, 7},
    {"BrclrIndexedYNotTakenWhenAMaskBitIsSet", {0x18, 0x1F, 0x00, 0x01, 0x10}, {.y = 0x3000}, {{0x3000, 0x01}},
     {.y = 0x3000}, 0x0105, {}, 8},
    {"BrsetIndexedYTaken", {0x18, 0x1E, 0x00, 0x01, 0x02}, {.y = 0x3000}, {{0x3000, 0x01}}, {.y = 0x3000}, 0x0107,
     {}, 8},
    {"BrclrDirectWithAnEmptyMaskIsAlwaysTaken", {0x13, 0x40, 0x00, 0x10}, {}, {{0x40, 0xFF}}, {}, 0x0114, {}, 6},
    // The offset is signed in every form: $80 and up branch backward.
    {"BrsetDirectTakenBackward", {0x12, 0x40, 0x01, 0xF0}, {}, {{0x40, 0x01}}, {}, 0x00F4, {}, 6},
    {"BrclrDirectTakenBackward", {0x13, 0x40, 0x01, 0xFE}, {}, {{0x40, 0x00}}, {}, 0x0102, {}, 6},
    {"BrsetIndexedXTakenBackwardByTheLongestOffset", {0x1E, 0x00, 0x01, 0x80}, {.x = 0x2000}, {{0x2000, 0x01}},
     {.x = 0x2000}, 0x0084, {}, 7},
    {"BrsetIndexedYTakenBackwardToItself", {0x18, 0x1E, 0x00, 0x01, 0xFB}, {.y = 0x3000}, {{0x3000, 0x01}},
     {.y = 0x3000}, 0x0100, {}, 8},
    {"BrclrIndexedYTakenBackward", {0x18, 0x1F, 0x00, 0x80, 0xFF}, {.y = 0x3000}, {{0x3000, 0x7F}},
     {.y = 0x3000}, 0x0104, {}, 8},
    {"BitaTestsWithoutChangingA", {0x85, 0x0F}, {.a = 0xF0, .ccr = kSXI | V}, {}, {.a = 0xF0, .ccr = kSXI | Z},
     0x0102, {}, 2},
    {"AndaImmediate", {0x84, 0xF0}, {.a = 0x9F}, {}, {.a = 0x90, .ccr = kSXI | N}, 0x0102, {}, 2},
    {"OraaDirect", {0x9A, 0x40}, {.a = 0x01}, {{0x40, 0x80}}, {.a = 0x81, .ccr = kSXI | N}, 0x0102, {}, 3},
    {"EorbIndexedYToZero", {0x18, 0xE8, 0x00}, {.b = 0xFF, .y = 0x3000}, {{0x3000, 0xFF}},
     {.y = 0x3000, .ccr = kSXI | Z}, 0x0103, {}, 5},
};
CORE_CASES(BitOperations, kBitOperations);

const std::vector<Case> kMultiplyDivideDecimal = {
    {"MulFfTimesFf", {0x3D}, {.a = 0xFF, .b = 0xFF, .ccr = kSXI | C}, {}, {.a = 0xFE, .b = 0x01}, 0x0101, {}, 10},
    {"MulSetsCFromBit7OfB", {0x3D}, {.a = 0x10, .b = 0x08, .ccr = kSXI | Z}, {},
     {.a = 0x00, .b = 0x80, .ccr = kSXI | Z | C}, 0x0101, {}, 10},
    {"IdivQuotientToXRemainderToD", {0x02}, {.a = 0x03, .b = 0xE8, .x = 7, .ccr = kSXI | N | V | C}, {},
     {.a = 0, .b = 6, .x = 142, .ccr = kSXI | N}, 0x0101, {}, 41},
    {"IdivQuotientZeroSetsZ", {0x02}, {.b = 5, .x = 7}, {}, {.b = 5, .x = 0, .ccr = kSXI | Z}, 0x0101, {}, 41},
    {"IdivByZeroSetsCAndQuotientFfff", {0x02}, {.a = 0x12, .b = 0x34, .x = 0}, {},
     {.a = 0x12, .b = 0x34, .x = 0xFFFF, .ccr = kSXI | C}, 0x0101, {}, 41},
    {"FdivHalf", {0x03}, {.a = 0x20, .x = 0x4000}, {}, {.a = 0, .b = 0, .x = 0x8000}, 0x0101, {}, 41},
    {"FdivThirdLeavesARemainder", {0x03}, {.b = 0x01, .x = 0x0003}, {}, {.a = 0, .b = 1, .x = 0x5555}, 0x0101, {},
     41},
    {"FdivOverflowsWhenXIsNotAboveD", {0x03}, {.a = 0x40, .x = 0x4000}, {},
     {.a = 0x40, .x = 0xFFFF, .ccr = kSXI | V}, 0x0101, {}, 41},
    {"FdivByZeroSetsVAndC", {0x03}, {.x = 0}, {}, {.x = 0xFFFF, .ccr = kSXI | V | C}, 0x0101, {}, 41},
    {"FdivQuotientZeroSetsZ", {0x03}, {.x = 0x8000, .ccr = kSXI | N}, {}, {.x = 0, .ccr = kSXI | N | Z}, 0x0101, {},
     41},
    {"DaaAfterAHalfCarry", {0x19}, {.a = 0x11, .ccr = kSXI | H}, {}, {.a = 0x17, .ccr = kSXI | H}, 0x0101, {}, 2},
    {"DaaLowDigitAboveNine", {0x19}, {.a = 0x0F}, {}, {.a = 0x15}, 0x0101, {}, 2},
    {"DaaHighDigitAboveNineSetsC", {0x19}, {.a = 0xA0}, {}, {.a = 0x00, .ccr = kSXI | Z | C}, 0x0101, {}, 2},
    {"DaaBothDigitsAdjustedCarriesOut", {0x19}, {.a = 0x9A}, {}, {.a = 0x00, .ccr = kSXI | Z | C}, 0x0101, {}, 2},
    {"DaaKeepsACarryIn", {0x19}, {.a = 0x20, .ccr = kSXI | C}, {}, {.a = 0x80, .ccr = kSXI | N | C}, 0x0101, {}, 2},
    {"DaaOfAValidBcdByteChangesNothing", {0x19}, {.a = 0x42, .ccr = kSXI | V}, {}, {.a = 0x42}, 0x0101, {}, 2},
};
CORE_CASES(MultiplyDivideDecimal, kMultiplyDivideDecimal);

const std::vector<Case> kStackAndJumps = {
    {"PshaStoresThenDecrements", {0x36}, {.a = 0xAB}, {}, {.a = 0xAB, .sp = 0x01FE}, 0x0101, {{0x01FF, 0xAB}}, 3},
    {"PulbIncrementsThenLoads", {0x33}, {.sp = 0x01FE, .ccr = kSXI | Z}, {{0x01FF, 0xCD}},
     {.b = 0xCD, .ccr = kSXI | Z}, 0x0101, {}, 4},
    {"PshxLowByteFirst", {0x3C}, {.x = 0x1234}, {}, {.x = 0x1234, .sp = 0x01FD}, 0x0101,
     {{0x01FF, 0x34}, {0x01FE, 0x12}}, 4},
    {"PshyTakesFive", {0x18, 0x3C}, {.y = 0xABCD}, {}, {.y = 0xABCD, .sp = 0x01FD}, 0x0102,
     {{0x01FF, 0xCD}, {0x01FE, 0xAB}}, 5},
    {"PulxHighByteFirst", {0x38}, {.sp = 0x01FD}, {{0x01FE, 0x12}, {0x01FF, 0x34}}, {.x = 0x1234}, 0x0101, {}, 5},
    {"PulyTakesSix", {0x18, 0x38}, {.sp = 0x01FD}, {{0x01FE, 0x56}, {0x01FF, 0x78}}, {.y = 0x5678}, 0x0102, {}, 6},
    {"TsxIsSpPlusOne", {0x30}, {.sp = 0x01FD}, {}, {.x = 0x01FE, .sp = 0x01FD}, 0x0101, {}, 3},
    {"TxsIsXMinusOne", {0x35}, {.x = 0x0200, .sp = 0}, {}, {.x = 0x0200}, 0x0101, {}, 3},
    {"TsyTakesFour", {0x18, 0x30}, {}, {}, {.y = 0x0200}, 0x0102, {}, 4},
    {"TysTakesFour", {0x18, 0x35}, {.y = 0x0100}, {}, {.y = 0x0100, .sp = 0x00FF}, 0x0102, {}, 4},
    {"XgdxSwapsDAndX", {0x8F}, {.a = 0x12, .b = 0x34, .x = 0xABCD}, {}, {.a = 0xAB, .b = 0xCD, .x = 0x1234}, 0x0101,
     {}, 3},
    {"XgdySwapsDAndY", {0x18, 0x8F}, {.a = 0x12, .b = 0x34, .y = 0xABCD}, {},
     {.a = 0xAB, .b = 0xCD, .y = 0x1234}, 0x0102, {}, 4},
    {"JsrDirectTakesFive", {0x9D, 0x40}, {}, {}, {.sp = 0x01FD}, 0x0040, {{0x01FF, 0x02}, {0x01FE, 0x01}}, 5},
    {"JsrExtendedTakesSix", {0xBD, 0x12, 0x34}, {}, {}, {.sp = 0x01FD}, 0x1234, {{0x01FF, 0x03}, {0x01FE, 0x01}},
     6},
    {"JsrIndexedXTakesSix", {0xAD, 0x10}, {.x = 0x2000}, {}, {.x = 0x2000, .sp = 0x01FD}, 0x2010,
     {{0x01FF, 0x02}, {0x01FE, 0x01}}, 6},
    {"JsrIndexedYTakesSeven", {0x18, 0xAD, 0x10}, {.y = 0x3000}, {}, {.y = 0x3000, .sp = 0x01FD}, 0x3010,
     {{0x01FF, 0x03}, {0x01FE, 0x01}}, 7},
    {"RtsPullsTheReturnAddress", {0x39}, {.sp = 0x01FD}, {{0x01FE, 0x12}, {0x01FF, 0x34}}, {}, 0x1234, {}, 5},
    {"JmpExtendedTakesThree", {0x7E, 0x12, 0x34}, {}, {}, {}, 0x1234, {}, 3},
    {"JmpIndexedXTakesThree", {0x6E, 0x08}, {.x = 0x2000}, {}, {.x = 0x2000}, 0x2008, {}, 3},
    {"JmpIndexedYTakesFour", {0x18, 0x6E, 0x08}, {.y = 0x3000}, {}, {.y = 0x3000}, 0x3008, {}, 4},
};
CORE_CASES(StackAndJumps, kStackAndJumps);

// The SWI frame from $01FF down: PCL PCH IYL IYH IXL IXH A B CCR.
const Mem kFrame = {{0x01FF, 0x01}, {0x01FE, 0x01}, {0x01FD, 0x44}, {0x01FC, 0x33}, {0x01FB, 0x22},
                    {0x01FA, 0x11}, {0x01F9, 0xAA}, {0x01F8, 0xBB}, {0x01F7, 0xC9}};

Mem frameWithCcr(uint8_t ccr) {
    Mem m = kFrame;
    m.back().second = ccr;
    return m;
}

const std::vector<Case> kTrapsAndConditionCodes = {
    {"SwiStacksTheFrameSetsIAndVectors", {0x3F}, {.a = 0xAA, .b = 0xBB, .x = 0x1122, .y = 0x3344, .ccr = S | X | N | C},
     {}, {.a = 0xAA, .b = 0xBB, .x = 0x1122, .y = 0x3344, .sp = 0x01F6, .ccr = S | X | I | N | C},
     kVectorTarget + sim::vectors::Swi, kFrame, 14},
    {"RtiRestoresTheFrameAndMayClearX", {0x3B}, {.sp = 0x01F6, .ccr = X | I}, frameWithCcr(N | C),
     {.a = 0xAA, .b = 0xBB, .x = 0x1122, .y = 0x3344, .ccr = N | C}, 0x0101, {}, 12},
    {"RtiCannotSetXOnceClear", {0x3B}, {.sp = 0x01F6, .ccr = 0}, frameWithCcr(0xFF),
     {.a = 0xAA, .b = 0xBB, .x = 0x1122, .y = 0x3344, .ccr = 0xBF}, 0x0101, {}, 12},
    {"TapClearsX", {0x06}, {.a = 0x00}, {}, {.a = 0x00, .ccr = 0x00}, 0x0101, {}, 2},
    {"TapCannotSetXOnceClear", {0x06}, {.a = 0xFF, .ccr = 0}, {}, {.a = 0xFF, .ccr = 0xBF}, 0x0101, {}, 2},
    {"TapKeepsXWhenSetAndAskedFor", {0x06}, {.a = X | C}, {}, {.a = X | C, .ccr = X | C}, 0x0101, {}, 2},
    {"TpaCopiesTheFlags", {0x07}, {.ccr = kSXI | Z | C}, {}, {.a = kSXI | Z | C, .ccr = kSXI | Z | C}, 0x0101, {}, 2},
    {"CliClearsI", {0x0E}, {}, {}, {.ccr = S | X}, 0x0101, {}, 2},
    {"SeiSetsI", {0x0F}, {.ccr = 0}, {}, {.ccr = I}, 0x0101, {}, 2},
    {"ClcClearsC", {0x0C}, {.ccr = kSXI | C | V}, {}, {.ccr = kSXI | V}, 0x0101, {}, 2},
    {"SecSetsC", {0x0D}, {}, {}, {.ccr = kSXI | C}, 0x0101, {}, 2},
    {"ClvClearsV", {0x0A}, {.ccr = kSXI | C | V}, {}, {.ccr = kSXI | C}, 0x0101, {}, 2},
    {"SevSetsV", {0x0B}, {}, {}, {.ccr = kSXI | V}, 0x0101, {}, 2},
    {"StopWithSSetIsANop", {0xCF}, {}, {}, {}, 0x0101, {}, 2},
    {"NopTakesTwo", {0x01}, {}, {}, {}, 0x0101, {}, 2},
    {"UndefinedOpcodeTrapsWithItsOwnAddressStacked", {0x41}, {.ccr = S | N}, {},
     {.sp = 0x01F6, .ccr = S | I | N}, kVectorTarget + sim::vectors::IllegalOpcode,
     {{0x01FF, 0x00}, {0x01FE, 0x01}, {0x01F7, S | N}}, 14},
    {"UndefinedOpcodeAfterPrefix18StacksThePrefixAddress", {0x18, 0x86, 0x00}, {}, {},
     {.sp = 0x01F6}, kVectorTarget + sim::vectors::IllegalOpcode, {{0x01FF, 0x00}, {0x01FE, 0x01}}, 15},
    {"UndefinedOpcodeAfterPrefix1ATraps", {0x1A, 0xA6, 0x00}, {}, {}, {.sp = 0x01F6},
     kVectorTarget + sim::vectors::IllegalOpcode, {{0x01FF, 0x00}, {0x01FE, 0x01}}, 15},
    {"APrefixAfterPrefixCDTraps", {0xCD, 0x18, 0x08}, {}, {}, {.sp = 0x01F6},
     kVectorTarget + sim::vectors::IllegalOpcode, {{0x01FF, 0x00}, {0x01FE, 0x01}}, 15},
    {"TheTestOpcodeTrapsOutsideTestMode", {0x00}, {}, {}, {.sp = 0x01F6},
     kVectorTarget + sim::vectors::IllegalOpcode, {{0x01FF, 0x00}, {0x01FE, 0x01}}, 14},
};
CORE_CASES(TrapsAndConditionCodes, kTrapsAndConditionCodes);

// A core on a RamBus with code at $0100 and SP = $01FF.
class CoreFixture : public ::testing::Test {
protected:
    RamBus bus;
    sim::Core core{bus};
    void start(const std::vector<uint8_t>& code, uint8_t ccr) {
        bus.load(kOrigin, code);
        core.s.pc = kOrigin;
        core.s.sp = 0x01FF;
        core.s.ccr = ccr;
    }
};

TEST_F(CoreFixture, WaiStacksTheFrameIdlesAndTakesIrqWithoutStackingAgain) {
    start({0x0E, 0x3E, 0x01}, kSXI);  // CLI; WAI; NOP
    core.s.a = 0x5A;
    EXPECT_EQ(core.step(), 2);
    EXPECT_EQ(core.step(), 14);
    EXPECT_TRUE(core.waiting());
    EXPECT_EQ(core.s.sp, 0x01F6);
    EXPECT_EQ(bus.word(0x01FE), 0x0102) << "WAI stacks the address after itself";
    EXPECT_EQ(bus.mem[0x01F9], 0x5A);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(core.step(), 1) << "idle cycle " << i;
    EXPECT_EQ(core.s.pc, 0x0102);

    core.setIrq(true);
    EXPECT_EQ(core.step(), sim::Core::kInterruptFromWaitCycles);
    EXPECT_FALSE(core.waiting());
    EXPECT_EQ(core.s.pc, kVectorTarget + sim::vectors::Irq);
    EXPECT_EQ(core.s.sp, 0x01F6) << "no second frame";
    EXPECT_EQ(core.s.ccr, S | X | I);
    EXPECT_EQ(core.cycles, uint64_t{2 + 14 + 3 + sim::Core::kInterruptFromWaitCycles});
}

TEST_F(CoreFixture, WaiIgnoresAMaskedIrqAndWakesOnXirqWithXClear) {
    start({0x3E}, S | I);  // WAI with I set, X clear
    EXPECT_EQ(core.step(), 14);
    core.setIrq(true);
    EXPECT_EQ(core.step(), 1);
    EXPECT_TRUE(core.waiting());
    core.setXirq(true);
    EXPECT_EQ(core.step(), sim::Core::kInterruptFromWaitCycles);
    EXPECT_EQ(core.s.pc, kVectorTarget + sim::vectors::Xirq);
    EXPECT_EQ(core.s.ccr, S | X | I);
    EXPECT_EQ(core.s.sp, 0x01F6);
}

TEST_F(CoreFixture, IrqWhileRunningStacksTheFrameAndSetsI) {
    start({0x01}, S);
    core.s.x = 0x1234;
    core.setIrq(true);
    EXPECT_EQ(core.step(), sim::Core::kInterruptCycles);
    EXPECT_EQ(core.s.pc, kVectorTarget + sim::vectors::Irq);
    EXPECT_EQ(core.s.ccr, S | I) << "X untouched by IRQ";
    EXPECT_EQ(core.s.sp, 0x01F6);
    EXPECT_EQ(bus.word(0x01FE), kOrigin) << "the interrupted instruction's address";
    EXPECT_EQ(bus.word(0x01FA), 0x1234);
    EXPECT_EQ(bus.mem[0x01F7], S) << "the CCR before I was set";
    // The line is still held but I now masks it: the handler runs.
    bus.mem[kVectorTarget + sim::vectors::Irq] = 0x01;
    EXPECT_EQ(core.step(), 2);
    EXPECT_EQ(core.s.pc, kVectorTarget + sim::vectors::Irq + 1);
}

TEST_F(CoreFixture, AMaskedIrqLetsTheInstructionRun) {
    start({0x4C}, kSXI);
    core.setIrq(true);
    EXPECT_EQ(core.step(), 2);
    EXPECT_EQ(core.s.a, 1);
    EXPECT_EQ(core.s.sp, 0x01FF);
}

TEST_F(CoreFixture, XirqWinsOverIrqAndSetsXAndI) {
    start({0x01}, S);
    core.setIrq(true);
    core.setXirq(true);
    EXPECT_EQ(core.step(), sim::Core::kInterruptCycles);
    EXPECT_EQ(core.s.pc, kVectorTarget + sim::vectors::Xirq);
    EXPECT_EQ(core.s.ccr, S | X | I);
    EXPECT_EQ(bus.mem[0x01F7], S);
}

TEST_F(CoreFixture, XirqIsMaskedByX) {
    start({0x01}, S | X);
    core.setXirq(true);
    EXPECT_EQ(core.step(), 2);
    EXPECT_EQ(core.s.pc, kOrigin + 1);
}

TEST_F(CoreFixture, StopWithSClearStopsUntilAMaskedXirqThenGoesOn) {
    start({0xCF, 0x4C}, X | I);  // STOP; INCA
    EXPECT_EQ(core.step(), 2);
    EXPECT_TRUE(core.stopped());
    core.setIrq(true);  // masked by I: no way out
    for (int i = 0; i < 3; ++i) EXPECT_EQ(core.step(), 1);
    EXPECT_TRUE(core.stopped());
    core.setXirq(true);
    EXPECT_EQ(core.step(), 2) << "runs INCA at once, no interrupt";
    EXPECT_FALSE(core.stopped());
    EXPECT_EQ(core.s.a, 1);
    EXPECT_EQ(core.s.sp, 0x01FF);
}

TEST_F(CoreFixture, StopIsLeftThroughAnUnmaskedIrq) {
    start({0xCF, 0x01}, X);
    EXPECT_EQ(core.step(), 2);
    EXPECT_EQ(core.step(), 1);
    core.setIrq(true);
    EXPECT_EQ(core.step(), sim::Core::kInterruptCycles);
    EXPECT_FALSE(core.stopped());
    EXPECT_EQ(core.s.pc, kVectorTarget + sim::vectors::Irq);
    EXPECT_EQ(bus.word(0x01FE), 0x0101) << "returns after STOP";
}

TEST_F(CoreFixture, StopWithSSetNeverStops) {
    start({0xCF}, kSXI);
    EXPECT_EQ(core.step(), 2);
    EXPECT_FALSE(core.stopped());
}

TEST_F(CoreFixture, ResetLoadsTheVectorFromTheBaseAndSetsSXI) {
    core.vectorBase = 0xBFC0;
    bus.mem[0xBFFE] = 0xBF;
    bus.mem[0xBFFF] = 0x40;
    start({0x3E}, N);
    EXPECT_EQ(core.step(), 14);
    ASSERT_TRUE(core.waiting());
    core.reset();
    EXPECT_EQ(core.s.pc, 0xBF40);
    EXPECT_EQ(core.s.ccr, S | X | I | N);
    EXPECT_FALSE(core.waiting());
}

TEST_F(CoreFixture, InterruptVectorsFollowTheVectorBase) {
    core.vectorBase = 0xBFC0;
    bus.mem[0xBFF6] = 0x00;  // SWI pseudo-vector
    bus.mem[0xBFF7] = 0xF4;
    start({0x3F}, kSXI);
    EXPECT_EQ(core.step(), 14);
    EXPECT_EQ(core.s.pc, 0x00F4);
}

TEST_F(CoreFixture, ARoutineRunsToItsResultAndCountsItsCycles) {
    // Sum 1..10 into A, then SWI: LDAA #0; LDAB #10; loop ABA; DECB; BNE loop; SWI
    start({0x86, 0x00, 0xC6, 0x0A, 0x1B, 0x5A, 0x26, 0xFC, 0x3F}, kSXI);
    int total = 0;
    while (core.s.pc < kVectorTarget) total += core.step();
    EXPECT_EQ(core.s.a, 55);
    EXPECT_EQ(total, 2 + 2 + 10 * (2 + 2 + 3) + 14);
    EXPECT_EQ(core.cycles, static_cast<uint64_t>(total));
    EXPECT_EQ(core.lastOpcode(), 0x3F);
    EXPECT_EQ(core.lastPc(), 0x0108);
}

// Device registers see only the reads an instruction asks for: a store or
// a CLR reads nothing at its target, a read-modify-write reads it once.
struct ReadCount {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t reads;
};

void PrintTo(const ReadCount& c, std::ostream* os) { *os << c.name; }

class CoreReads : public ::testing::TestWithParam<ReadCount> {};

TEST_P(CoreReads, TheTargetIsReadOnlyAsOftenAsTheInstructionNeeds) {
    RamBus bus;
    bus.load(kOrigin, GetParam().code);
    sim::Core core(bus);
    core.s.pc = kOrigin;
    core.s.x = 0x1000;
    core.s.sp = 0x01FF;
    core.step();
    EXPECT_EQ(bus.reads[0x102F], GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(Target, CoreReads,
                         ::testing::Values(ReadCount{"LdaaExtended", {0xB6, 0x10, 0x2F}, 1},
                                           ReadCount{"StaaExtended", {0xB7, 0x10, 0x2F}, 0},
                                           ReadCount{"ClrIndexed", {0x6F, 0x2F}, 0},
                                           ReadCount{"IncIndexed", {0x6C, 0x2F}, 1},
                                           ReadCount{"TstExtended", {0x7D, 0x10, 0x2F}, 1},
                                           ReadCount{"BrsetIndexed", {0x1E, 0x2F, 0x20, 0x00}, 1},
                                           ReadCount{"BsetIndexed", {0x1C, 0x2F, 0x20}, 1},
                                           ReadCount{"StdIndexed", {0xED, 0x2E}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Coverage against the assembler ---------------------------------------

// The operand forms our assembler accepts for each instruction class; a
// branch goes to the next instruction, so taken or not it ends there.
std::vector<std::string> formsOf(int klass) {
    switch (klass) {
    case as::INHERENT: case as::INHERENT_Y: return {""};
    case as::BRANCH: return {"*+2"};
    case as::MEMORY: return {"$1234", "5,x", "5,y"};
    case as::BIT_SET_CLEAR: return {"$40 $01", "5,x $01", "5,y $01"};
    case as::BIT_BRANCH: return {"$40 $01 *+4", "5,x $01 *+4", "5,y $01 *+5"};
    case as::GENERAL: return {"#$12", "$40", "$1234", "5,x", "5,y"};
    case as::NO_IMMEDIATE: case as::X_STORE: case as::Y_STORE: return {"$40", "$1234", "5,x", "5,y"};
    case as::GENERAL_16: case as::D_COMPARE: case as::X_REGISTER: case as::Y_REGISTER:
        return {"#$1234", "$40", "$1234", "5,x", "5,y"};
    default: return {};
    }
}

struct Listed {
    std::string source;
    std::vector<uint8_t> bytes;
    int cycles;
};

// Lines of a listing with the cycle column: "nnnn aaaa bb bb ... [cc ] source".
std::vector<Listed> readListing(const std::string& text) {
    std::vector<Listed> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 36 || line[29] != '[' || line[33] != ']') continue;
        Listed l;
        for (size_t at = 10; at + 2 <= 27 && line[at] != ' '; at += 3)
            l.bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16)));
        l.cycles = std::stoi(line.substr(30, 2));
        l.source = line.substr(35);
        out.push_back(l);
    }
    return out;
}

bool changesFlow(sim::Mnemonic m) {
    using M = sim::Mnemonic;
    return m == M::JMP || m == M::JSR || m == M::RTS || m == M::RTI || m == M::SWI || m == M::WAI;
}

class AssemblerCoverage : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "core_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Every form of every instruction, assembled with the cycle column.
    std::vector<Listed> assembleEveryForm() {
        std::string source;
        for (const as::MnemonicEntry& e : as::instruction_table()) {
            const std::vector<std::string> forms = formsOf(e.klass);
            EXPECT_FALSE(forms.empty()) << "no operand forms known for class " << int(e.klass) << " of " << e.name;
            for (const std::string& f : forms) source += " " + std::string(e.name) + " " + f + "\n";
        }
        const std::filesystem::path file = dir / "forms.asm";
        std::ofstream(file) << source;
        std::ostringstream out;
        EXPECT_EQ(as::run({file.string(), "-l", "c"}, out), 0) << out.str();
        return readListing(out.str());
    }
};

TEST_F(AssemblerCoverage, EveryFormTheAssemblerEmitsRunsWithTheCyclesItsListingPrints) {
    const std::vector<Listed> listed = assembleEveryForm();
    size_t formCount = 0;
    for (const as::MnemonicEntry& e : as::instruction_table()) formCount += formsOf(e.klass).size();
    ASSERT_EQ(listed.size(), formCount) << "one listed line per form";

    for (const Listed& l : listed) {
        SCOPED_TRACE(l.source);
        ASSERT_FALSE(l.bytes.empty());
        const bool prefixed = sim::pageOfPrefix(l.bytes[0]) > 0;
        const uint8_t prefix = prefixed ? l.bytes[0] : 0;
        const uint8_t opcode = l.bytes[prefixed ? 1 : 0];
        const sim::OpcodeRow* row = sim::findOpcode(prefix, opcode);
        ASSERT_NE(row, nullptr) << "the core's table lacks " << hex(prefix) << " " << hex(opcode);
        EXPECT_EQ(sim::instructionBytes(*row), static_cast<int>(l.bytes.size())) << "length";
        EXPECT_EQ(row->cycles, l.cycles) << sim::mnemonicName(row->mnemonic);

        RamBus bus;
        bus.load(kOrigin, l.bytes);
        sim::Core core(bus);
        core.s.pc = kOrigin;
        core.s.sp = 0x01F0;
        core.s.x = 0x2000;
        core.s.y = 0x3000;
        core.s.setD(0x1234);
        EXPECT_EQ(core.step(), l.cycles);
        EXPECT_NE(core.s.pc, kVectorTarget + sim::vectors::IllegalOpcode) << "trapped";
        if (!changesFlow(row->mnemonic)) {
            EXPECT_EQ(core.s.pc, kOrigin + l.bytes.size()) << "the core took another length";
        }
    }
}

TEST_F(AssemblerCoverage, EveryOpcodeTheAssemblerCannotEmitTraps) {
    std::set<std::pair<uint8_t, uint8_t>> emitted;
    for (const Listed& l : assembleEveryForm()) {
        const bool prefixed = sim::pageOfPrefix(l.bytes[0]) > 0;
        emitted.insert({prefixed ? l.bytes[0] : 0, l.bytes[prefixed ? 1 : 0]});
    }
    ASSERT_FALSE(emitted.empty());
    for (const sim::OpcodeRow& r : sim::opcodeTable())
        EXPECT_TRUE(emitted.count({r.prefix, r.opcode})) << mnemonicName(r.mnemonic) << " " << hex(r.prefix) << " "
                                                         << hex(r.opcode) << " is in the table but never emitted";

    std::string notTrapping;
    int trapped = 0;
    for (uint8_t prefix : {0x00, 0x18, 0x1A, 0xCD}) {
        for (unsigned op = 0; op < 256; ++op) {
            if (prefix == 0 && sim::pageOfPrefix(static_cast<uint8_t>(op)) > 0) continue;
            if (emitted.count({prefix, static_cast<uint8_t>(op)})) continue;
            RamBus bus;
            std::vector<uint8_t> code;
            if (prefix) code.push_back(prefix);
            code.push_back(static_cast<uint8_t>(op));
            bus.load(kOrigin, code);
            sim::Core core(bus);
            core.s.pc = kOrigin;
            core.s.sp = 0x01FF;
            const int cycles = core.step();
            const bool ok = cycles == (prefix ? 15 : 14) && core.s.pc == kVectorTarget + sim::vectors::IllegalOpcode &&
                            bus.word(0x01FE) == kOrigin && core.s.sp == 0x01F6 && (core.s.ccr & I);
            if (ok) ++trapped;
            else notTrapping += " " + (prefix ? hex(prefix) + ":" : std::string()) + hex(op);
        }
    }
    EXPECT_EQ(notTrapping, "");
    // Four pages of 256, less the three prefixes, less the emitted opcodes.
    EXPECT_EQ(trapped, 4 * 256 - 3 - static_cast<int>(emitted.size()));
}

}  // namespace
