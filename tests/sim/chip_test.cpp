// The part's on-chip devices as a program sees them through the bus: the SCI
// timing and flag sequences, the EEPROM and EPROM programming rules, the COP,
// the timer and the map each part's row gives.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "sim/chip.h"

namespace {

using sim::Chip;
namespace scsr = sim::scsr;

// Looks a part up by any name findPart accepts; an unknown name is recorded as a failure that
// carries the name.
const sim::PartMap& part(const char* name) {
    const sim::PartMap* p = sim::findPart(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

// A chip in the state the boot ROM leaves, with its log collected.
struct Bench {
    // Built from the part's row and the vpp flag, which the PROM cases set to allow EPROM
    // programming.
    Chip chip;
    // Every line the chip logs, in order; the tests compare it with an empty vector to show that
    // nothing was logged.
    std::vector<std::string> log;
    // The register block's base from the part's row; rd and wr add an offset to it, so rd(0x2E)
    // reaches SCSR at $102E on the E9 and at $002E on the D3.
    uint16_t regs;
    // handOver(0) starts each bench in the state the boot ROM leaves, with no loader character
    // still on the line, so SCSR begins with TDRE and TC set.
    explicit Bench(const char* name, bool vpp = false) : chip(part(name), vpp), regs(part(name).regBase) {
        // The callback captures this, so a Bench is used where it was built and is not copied.
        chip.log = [this](const std::string& line) { log.push_back(line); };
        chip.handOver(0);
    }
    uint8_t rd(uint8_t off) { return chip.read(uint16_t(regs + off)); }
    void wr(uint8_t off, uint8_t v) { chip.write(uint16_t(regs + off), v); }
    // Time passing in a loop that keeps the COP serviced.
    void wait(uint64_t cycles) {
        // Writing $55 and then $AA to COPRST is the sequence that, in the COP test, keeps the "COP
        // would reset" line out of the log.
        wr(sim::reg::COPRST, 0x55);
        wr(sim::reg::COPRST, 0xAA);
        chip.advance(cycles);
    }
    // Matches a substring of any one logged line.
    bool logged(const char* text) const {
        for (const std::string& l : log)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Joins the log one line per entry for failure messages.
    std::string logText() const {
        std::string s;
        for (const std::string& l : log) s += l + "\n";
        return s;
    }
};

// ---- The map ----

TEST(PartMap, EachPartIsFoundByItsFullShortAndFamilyName) {
    // Names differ in case, in whether the MC68HC prefix is present, and in whether the 8 or 7
    // before the family letter is present; each must reach the same row.
    struct Case {
        const char* name;
        const char* full;
    };
    const Case cases[] = {{"A1", "MC68HC11A1"},     {"811a2", "MC68HC811A2"}, {"mc68hc811e2", "MC68HC811E2"},
                          {"711E9", "MC68HC711E9"}, {"d3", "MC68HC711D3"}};
    for (const Case& c : cases) {
        const sim::PartMap* p = sim::findPart(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->name, c.full);
    }
    // An unknown family and a partial prefix both give nullptr rather than a nearby part.
    EXPECT_EQ(sim::findPart("E3"), nullptr);
    EXPECT_EQ(sim::findPart("HC11A1"), nullptr);
}

TEST(PartMap, TheBootRomsResetVectorIsTheLoaderEntryAndItsOtherVectorsPointAtRamPseudoVectors) {
    struct Case {
        const char* part;
        uint16_t loader;
    };
    for (Case c : {Case{"A1", 0xBF40}, Case{"A2", 0xBF40}, Case{"E2", 0xBF40}, Case{"E9", 0xBF54},
                   Case{"D3", 0xBF46}}) {
        Chip chip(part(c.part), false);
        // Vectors are big-endian: the high byte is at the even address. Only the reset vector
        // differs between parts, for example $BF54 on the E9.
        EXPECT_EQ(chip.peek(0xBFFE) << 8 | chip.peek(0xBFFF), c.loader) << c.part;
        EXPECT_EQ(chip.peek(0xBFD6) << 8 | chip.peek(0xBFD7), 0x00C4) << c.part << " SCI";
        EXPECT_EQ(chip.peek(0xBFF6) << 8 | chip.peek(0xBFF7), 0x00F4) << c.part << " SWI";
        EXPECT_EQ(chip.peek(0xBFF8) << 8 | chip.peek(0xBFF9), 0x00F7) << c.part << " illegal opcode";
        EXPECT_EQ(chip.peek(0xBFFC) << 8 | chip.peek(0xBFFD), 0x00FD) << c.part << " clock monitor";
    }
}

TEST(PartMap, RamRegistersAndPromSitWhereEachPartsRowPutsThem) {
    struct Case {
        const char* part;
        uint16_t ramFirst, ramLast, scsrAt, eepromFirst, eepromLast, epromFirst;
    };
    // A zero EEPROM or EPROM address means the part has none, and those checks are skipped.
    const Case cases[] = {
        {"A1", 0x0000, 0x00FF, 0x102E, 0xB600, 0xB7FF, 0},
        {"E2", 0x0000, 0x00FF, 0x102E, 0xF800, 0xFFFF, 0},
        {"E9", 0x0000, 0x01FF, 0x102E, 0xB600, 0xB7FF, 0xD000},
        {"D3", 0x0040, 0x00FF, 0x002E, 0, 0, 0xF000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        Chip chip(part(c.part), false);
        chip.handOver(0);
        EXPECT_TRUE(chip.inRam(c.ramFirst));
        EXPECT_TRUE(chip.inRam(c.ramLast));
        // The byte just past the last RAM address must fall outside RAM, which pins the row's end
        // exactly.
        EXPECT_FALSE(chip.inRam(uint16_t(c.ramLast + 1)));
        EXPECT_EQ(chip.read(c.scsrAt), scsr::TDRE | scsr::TC);
        if (c.eepromFirst) {
            EXPECT_TRUE(chip.inEeprom(c.eepromFirst));
            EXPECT_TRUE(chip.inEeprom(c.eepromLast));
            EXPECT_FALSE(chip.inEeprom(uint16_t(c.eepromFirst - 1)));
            EXPECT_EQ(chip.read(c.eepromFirst), 0xFF) << "erased";
        }
        if (c.epromFirst) {
            EXPECT_TRUE(chip.inEprom(c.epromFirst));
            // Each part with EPROM has it run to $FFFF.
            EXPECT_TRUE(chip.inEprom(0xFFFF));
            EXPECT_FALSE(chip.inEprom(uint16_t(c.epromFirst - 1)));
        }
    }
}

// setPromByte changes CONFIG directly, without a programming sequence, and eepromBase follows its
// value: $3F moves the 2 KB EEPROM from $F800-$FFFF to $3800-$3FFF.
TEST(PartMap, ConfigPlacesTheE2sEepromAtTheNextReset) {
    Chip chip(part("E2"), false);
    EXPECT_EQ(chip.eepromBase(), 0xF800) << "CONFIG as shipped";
    ASSERT_TRUE(chip.setPromByte(0x103F, 0x3F));
    EXPECT_EQ(chip.eepromBase(), 0x3800);
    EXPECT_EQ(chip.read(0x103F), 0x3F);
    EXPECT_TRUE(chip.inEeprom(0x3FFF));
    EXPECT_FALSE(chip.inEeprom(0xF800));
}

// ---- SCI ----

TEST(Sci, CharacterTimeFollowsBaud) {
    // The cycle counts imply a 2 MHz E clock. For BAUD $30, 2080 / 160 gives SCP 13 and SCR 1, and
    // 2,000,000 / (16 * 13) rounds to 9615. For $33, SCR is 8, which gives 16640 cycles.
    struct Case {
        uint8_t baud;
        int rate;        // rounded baud rate
        int charCycles;  // ten bits of 16 * SCP * SCR E cycles
    };
    const Case cases[] = {{0x30, 9615, 2080},  {0x33, 1202, 16640}, {0x22, 7813, 2560},  {0x00, 125000, 160},
                          {0x01, 62500, 320},  {0x02, 31250, 640},  {0x03, 15625, 1280}, {0x10, 41667, 480},
                          {0x11, 20833, 960},  {0x20, 31250, 640},  {0x31, 4808, 4160}};
    for (Case c : cases) {
        Bench b("E9");
        b.wr(sim::reg::BAUD, c.baud);
        EXPECT_EQ(b.chip.sciBaud(), c.rate) << std::hex << int(c.baud);
        EXPECT_EQ(b.chip.sciCharCycles(), c.charCycles) << std::hex << int(c.baud);
        // A character written to SCDR has its last bit on the line one character time later.
        const uint64_t t0 = b.chip.now();
        b.rd(sim::reg::SCSR);
        b.wr(sim::reg::SCDR, 0x41);
        // Waiting one cycle less than a character time proves that nothing is sent early.
        b.wait(uint64_t(c.charCycles) - 1);
        EXPECT_TRUE(b.chip.takeSent().empty()) << std::hex << int(c.baud);
        b.wait(1);
        std::vector<sim::SciChar> sent = b.chip.takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].value, 0x41);
        EXPECT_EQ(sent[0].at, t0 + uint64_t(c.charCycles));
        EXPECT_EQ(sent[0].baud, c.rate);
        // A received character is in SCDR at the end of its stop bit, not before.
        const uint64_t stop = b.chip.now() + uint64_t(c.charCycles);
        b.chip.receive(0x5A, false, stop);
        b.wait(uint64_t(c.charCycles) - 1);
        EXPECT_FALSE(b.rd(sim::reg::SCSR) & scsr::RDRF);
        b.wait(1);
        EXPECT_TRUE(b.rd(sim::reg::SCSR) & scsr::RDRF);
        EXPECT_EQ(b.rd(sim::reg::SCDR), 0x5A);
        // The SCSR read on the line above, which saw RDRF set, followed by this SCDR read, is the
        // sequence that clears it.
        EXPECT_FALSE(b.rd(sim::reg::SCSR) & scsr::RDRF) << "read SCSR, then SCDR: RDRF clear";
        EXPECT_EQ(b.log, std::vector<std::string>{});
    }
}

TEST(Sci, TdreAndTcFollowTheDoubleBufferedTransmitter) {
    Bench b("E9");
    b.wr(sim::reg::BAUD, 0x30);
    // One character time at BAUD $30, from the table in the previous test.
    const uint64_t ch = 2080;
    struct Step {
        const char* what;
        int writeValue;   // -1: no write
        uint64_t wait;    // cycles after the write
        uint8_t flags;    // TDRE | TC expected afterwards
    };
    const Step steps[] = {
        {"idle", -1, 0, scsr::TDRE | scsr::TC},
        {"first character goes straight to the shift register", 0x31, 0, scsr::TDRE},
        {"second character waits in SCDR", 0x32, 0, 0},
        {"first gone, second shifting", -1, ch, scsr::TDRE},
        {"both gone", -1, ch, scsr::TDRE | scsr::TC},
    };
    for (const Step& s : steps) {
        if (s.writeValue >= 0) {
            // Reading SCSR while TDRE is set arms the SCDR write that follows to clear TDRE and
            // TC.
            b.rd(sim::reg::SCSR);  // the first half of the clearing sequence
            b.wr(sim::reg::SCDR, uint8_t(s.writeValue));
        }
        b.wait(s.wait);
        EXPECT_EQ(b.rd(sim::reg::SCSR) & (scsr::TDRE | scsr::TC), s.flags) << s.what;
    }
    std::vector<sim::SciChar> sent = b.chip.takeSent();
    ASSERT_EQ(sent.size(), 2u);
    // The second character leaves the moment the first ends, with no gap.
    EXPECT_EQ(sent[1].at - sent[0].at, ch) << "back to back";
    EXPECT_EQ(b.log, std::vector<std::string>{});
}

TEST(Sci, TcClearsOnlyAfterSCSRWasReadWithTcSet) {
    Bench b("E9");
    // Without the SCSR read, the SCDR write does not clear TC.
    b.wr(sim::reg::SCDR, 0x31);  // no SCSR read first
    EXPECT_EQ(b.chip.peek(0x102E) & scsr::TC, scsr::TC) << "TC stays set";
    b.wait(20000);
    // TC is still set here, so this read arms the clearing sequence and the next write clears it.
    b.rd(sim::reg::SCSR);
    b.wr(sim::reg::SCDR, 0x32);
    EXPECT_EQ(b.rd(sim::reg::SCSR) & scsr::TC, 0) << "after the sequence";
}

TEST(Sci, ACharacterReceivedBeforeTheLastWasReadIsLostAndSetsOverrun) {
    Bench b("E9");
    b.wr(sim::reg::BAUD, 0x30);
    // The two characters complete 2080 cycles apart, so the second arrives while the first is
    // still unread.
    b.chip.receive(0x11, false, b.chip.now() + 2080);
    b.chip.receive(0x22, false, b.chip.now() + 4160);
    b.wait(4160);
    EXPECT_EQ(b.rd(sim::reg::SCSR) & (scsr::RDRF | scsr::OR), scsr::RDRF | scsr::OR);
    EXPECT_EQ(b.rd(sim::reg::SCDR), 0x11) << "the first character stays";
    // The SCSR read above, which saw OR and RDRF, together with this SCDR read, clears both flags.
    EXPECT_EQ(b.rd(sim::reg::SCSR) & (scsr::RDRF | scsr::OR), 0);
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_NE(b.log[0].find("overrun: $22 lost"), std::string::npos) << b.log[0];
}

TEST(Sci, ReadingSCDRWithoutSCSRFirstLeavesRdrfSet) {
    Bench b("E9");
    b.chip.receive(0x11, false, b.chip.now() + 10);
    b.wait(10);
    EXPECT_EQ(b.rd(sim::reg::SCDR), 0x11);
    // Only a read of SCSR followed by a read of SCDR clears RDRF; this SCDR read alone leaves it
    // set, and the skipped step is logged once.
    EXPECT_TRUE(b.chip.peek(0x102E) & scsr::RDRF);
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_NE(b.log[0].find("without reading SCSR"), std::string::npos);
}

TEST(Sci, ChangingBaudUnderACharacterIsLogged) {
    // The loader's last echo is still going out when a program that does not wait for TC changes the speed.
    Chip chip(part("A1"), false);
    std::vector<std::string> log;
    chip.log = [&](const std::string& l) { log.push_back(l); };
    // handOver(16640) leaves TC clear for one character time at BAUD $33, which is 1202 baud, as
    // if the loader's echo were still shifting.
    chip.handOver(16640);
    EXPECT_EQ(chip.read(0x102E) & scsr::TC, 0);
    chip.write(0x102B, 0x30);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("TC not awaited"), std::string::npos) << log[0];
    chip.advance(16640);
    EXPECT_EQ(chip.read(0x102E) & scsr::TC, scsr::TC);
    // The loader's echo is not among the characters the program sent.
    EXPECT_TRUE(chip.takeSent().empty()) << "the loader sends its own echo";
}

// ---- Timer and COP ----

TEST(Timer, TcntCountsECyclesAndItsHighByteLatchesTheLow) {
    Bench b("E9");
    // TCNT is at offsets $0E and $0F. Reading the high byte first latches the low byte.
    const uint8_t hi0 = b.rd(0x0E), lo0 = b.rd(0x0F);
    const int t0 = hi0 << 8 | lo0;
    b.wait(300);
    // The counter wraps at 16 bits, hence the mask.
    EXPECT_EQ(b.rd(0x0E) << 8 | b.rd(0x0F), (t0 + 300) & 0xFFFF);
    const uint8_t hi = b.rd(0x0E);
    b.wait(5);
    EXPECT_EQ(hi << 8 | b.rd(0x0F), (t0 + 300) & 0xFFFF) << "the low byte as it was when the high was read";
    // Offset $24 selects the prescaler. With a prescaler of 4, 400 E cycles advance TCNT by 100.
    b.wr(0x24, 0x01);  // prescaler 4
    const int t1 = b.rd(0x0E) << 8 | b.rd(0x0F);
    b.wait(400);
    EXPECT_EQ(b.rd(0x0E) << 8 | b.rd(0x0F), (t1 + 100) & 0xFFFF);
}

TEST(Cop, ALoopThatForgetsCOPRSTIsLoggedOnceAndOneThatWritesItIsNot) {
    for (bool services : {false, true}) {
        Bench b("E9");
        for (int i = 0; i < 10; ++i) {
            if (services) {
                b.wr(sim::reg::COPRST, 0x55);
                b.wr(sim::reg::COPRST, 0xAA);
            }
            // 20000 cycles is 10 ms at 2 MHz, so the loop runs 100 ms without servicing. That
            // passes several COP time-outs, yet only one line is expected.
            b.chip.advance(20000);  // 10 ms; the COP's time-out is 16.4 ms
        }
        if (services) {
            EXPECT_EQ(b.log, std::vector<std::string>{});
        } else {
            ASSERT_EQ(b.log.size(), 1u);
            EXPECT_NE(b.log[0].find("COP would reset"), std::string::npos) << b.log[0];
        }
    }
}

// ---- EEPROM and EPROM ----

struct Op {
    // One step of a PROM sequence, run in order by the parameterized test.
    enum Kind { Pprog, Write, Wait, Bprot } kind;
    uint16_t address = 0;  // Write
    int value = 0;         // Pprog, Write, Bprot; cycles for Wait
};
using Ops = std::vector<Op>;

Op pprog(int v) { return {Op::Pprog, 0, v}; }
Op put(uint16_t a, int v) { return {Op::Write, a, v}; }
Op wait(int cycles) { return {Op::Wait, 0, cycles}; }
Op bprot(int v) { return {Op::Bprot, 0, v}; }

// PPROG $02 sets EELAT and latches the address and data of the write that follows. $03 adds EEPGM,
// which starts the pulse. 20000 cycles is the 10 ms the cases require, and writing 0 ends the
// sequence.
Ops eepromProgram(uint16_t a, int v, int cycles = 20000) { return {pprog(0x02), put(a, v), pprog(0x03), wait(cycles), pprog(0)}; }
// The mode selects what is erased: $16 a byte, $0E a row and $06 the whole EEPROM, as the cases
// use them. mode | 1 sets EEPGM, and the written $FF only picks the address.
Ops eepromErase(uint16_t a, int mode = 0x16, int cycles = 20000) {
    return {pprog(mode), put(a, 0xFF), pprog(mode | 1), wait(cycles), pprog(0)};
}
// $20 sets ELAT and $21 adds the pulse; 4000 cycles is 2 ms at 2 MHz.
Ops epromProgram(uint16_t a, int v, int cycles = 4000) { return {pprog(0x20), put(a, v), pprog(0x21), wait(cycles), pprog(0)}; }
// Concatenates sequences so that one case can erase and then program.
Ops operator+(Ops a, const Ops& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PromCase {
    const char* what;
    const char* part;
    bool vpp;
    uint16_t cell;
    int start;      // start contents; -1: erased
    Ops ops;        // BPROT is cleared first unless the ops set it
    uint8_t after;  // the cell afterwards
    const char* logged;  // part of a line logged; "" = nothing logged
};

// Runs each PromCase in a fresh Bench.
class Prom : public ::testing::TestWithParam<PromCase> {};

TEST_P(Prom, ProgrammingFollowsTheRules) {
    const PromCase& c = GetParam();
    Bench b(c.part, c.vpp);
    if (c.start >= 0) {
        ASSERT_TRUE(b.chip.setPromByte(c.cell, uint8_t(c.start)));
    }
    // Clearing BPROT first means protection applies only when a case sets it. Parts without BPROT
    // skip this step.
    if (part(c.part).hasBprot) b.wr(sim::reg::BPROT, 0x00);
    // Parts with EPROM take PPROG from their row's epromRegister, as the D3 does. Others use
    // offset $3B.
    const uint16_t pprogAt = part(c.part).epromSize ? part(c.part).epromRegister : uint16_t(b.regs + 0x3B);
    for (const Op& op : c.ops) {
        switch (op.kind) {
        // PPROG is written by absolute address, because on the D3 it is not register-relative.
        case Op::Pprog: b.chip.write(pprogAt, uint8_t(op.value)); break;
        case Op::Write: b.chip.write(op.address, uint8_t(op.value)); break;
        case Op::Wait: b.wait(uint64_t(op.value)); break;
        case Op::Bprot: b.wr(sim::reg::BPROT, uint8_t(op.value)); break;
        }
    }
    EXPECT_EQ(b.chip.read(c.cell), c.after);
    if (*c.logged) {
        EXPECT_TRUE(b.logged(c.logged)) << b.logText();
    } else {
        EXPECT_EQ(b.log, std::vector<std::string>{});
    }
    // The image shows the cell where a program or erase operation completed.
    sim::PromImage img = b.chip.prom();
    // The image must agree with the bus read, whether or not an operation completed.
    EXPECT_EQ(img.bytes[c.cell], c.after);
}

// Bits only go from 1 to 0. For example, $0F programmed with $F0 becomes $00 unless it is erased
// first. BPROT $08 protects the block holding $B700 but not $B6DF.
const PromCase kPromCases[] = {
    {"EEPROM byte programmed in 10 ms", "E9", false, 0xB600, -1, eepromProgram(0xB600, 0x5A), 0x5A, ""},
    {"EEPROM pulse one cycle short of 10 ms", "E9", false, 0xB600, -1, eepromProgram(0xB600, 0x5A, 19999), 0xFF,
     "under 10.000 ms"},
    {"EEPROM 0 bits cannot become 1 without an erase", "E9", false, 0xB7FF, 0x0F, eepromProgram(0xB7FF, 0xF0), 0x00,
     "without erasing"},
    {"EEPROM byte erase, then program", "E9", false, 0xB7FF, 0x0F,
     eepromErase(0xB7FF) + eepromProgram(0xB7FF, 0xF0), 0xF0, ""},
    {"EEPROM row erase clears the row", "E2", false, 0xF80F, 0x00, eepromErase(0xF800, 0x0E), 0xFF, ""},
    {"EEPROM bulk erase", "A1", false, 0xB7FF, 0x12, eepromErase(0xB600, 0x06), 0xFF, ""},
    {"EEPROM block protected by BPROT", "E9", false, 0xB700, -1, Ops{bprot(0x08)} + eepromProgram(0xB700, 0x00),
     0xFF, "protected by BPROT"},
    {"EEPROM block next to a protected one", "E9", false, 0xB6DF, -1, Ops{bprot(0x08)} + eepromProgram(0xB6DF, 0x00),
     0x00, ""},
    {"EEPROM on the A1, which has no BPROT", "A1", false, 0xB600, -1, Ops{bprot(0x1F)} + eepromProgram(0xB600, 0x00),
     0x00, ""},
    {"EEPROM write without EELAT", "E9", false, 0xB600, -1, Ops{put(0xB600, 0x00)}, 0xFF, "without EELAT set"},
    {"EEPROM written before EELAT is set", "E9", false, 0xB600, -1,
     Ops{put(0xB600, 0x00), pprog(0x03), wait(20000), pprog(0)}, 0xFF, "without EELAT set"},
    {"EELAT and EEPGM set by one write", "E9", false, 0xB600, -1,
     Ops{pprog(0x03), put(0xB600, 0x00), wait(20000), pprog(0)}, 0xFF, "without its latch bit"},
    {"EPROM programmed in 2 ms with 12 V", "E9", true, 0xD000, -1, epromProgram(0xD000, 0x7E), 0x7E, ""},
    {"EPROM without 12 V", "E9", false, 0xD000, -1, epromProgram(0xD000, 0x7E), 0xFF, "programming voltage"},
    {"EPROM pulse under 2 ms", "E9", true, 0xFFFE, -1, epromProgram(0xFFFE, 0xD0, 3999), 0xFF, "under 2.000 ms"},
    {"EPROM 0 bits cannot become 1", "E9", true, 0xFFFF, 0x0F, epromProgram(0xFFFF, 0xF0), 0x00,
     "only erasing could do"},
    {"EPROM is never erased", "E9", true, 0xD000, 0x00, eepromErase(0xD000), 0x00, "without ELAT set"},
    {"EPROM written with EELAT instead of ELAT", "E9", true, 0xD000, -1, eepromProgram(0xD000, 0x00), 0xFF,
     "without ELAT set"},
    {"D3 EPROM through its own register", "D3", true, 0xF000, -1, epromProgram(0xF000, 0x01), 0x01, ""},
    {"a write outside the PROM", "E9", true, 0x8000, -1, Ops{pprog(0x20), put(0x8000, 0x00)}, 0xFF, "nothing there"},
    {"a write into the boot ROM", "A1", true, 0xBF80, -1, Ops{put(0xBF80, 0x00)}, 0xFF, "boot ROM"},
};

// gtest names allow only letters, digits and underscores, so "EPROM pulse under 2 ms" becomes
// EPROM_pulse_under_2_ms.
INSTANTIATE_TEST_SUITE_P(Rules, Prom, ::testing::ValuesIn(kPromCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// Three sequences run on one E9 with 12 V. The last one's 100-cycle pulse is too short to
// complete.
TEST(Prom, TheImageMarksOnlyCellsAProgramOperationReached) {
    Bench b("E9", true);
    b.wr(sim::reg::BPROT, 0);
    ASSERT_TRUE(b.chip.setPromByte(0xB610, 0x00));
    for (const Op& op : eepromProgram(0xB600, 0x12) + epromProgram(0xE000, 0x34) + eepromProgram(0xB601, 0x56, 100)) {
        // Both the EEPROM and the EPROM sequences go through PPROG at offset $3B on the E9.
        if (op.kind == Op::Pprog) b.wr(0x3B, uint8_t(op.value));
        if (op.kind == Op::Write) b.chip.write(op.address, uint8_t(op.value));
        if (op.kind == Op::Wait) b.wait(uint64_t(op.value));
    }
    sim::PromImage img = b.chip.prom();
    std::vector<int> written;
    // The whole 64 KB image is scanned, so any stray mark would appear.
    for (int a = 0; a < 0x10000; ++a)
        if (img.written[size_t(a)]) written.push_back(a);
    EXPECT_EQ(written, (std::vector<int>{0xB600, 0xE000}));
    EXPECT_EQ(img.bytes[0xB600], 0x12);
    EXPECT_EQ(img.bytes[0xE000], 0x34);
    // setPromByte sets contents without marking them; only completed program operations mark a
    // cell.
    EXPECT_EQ(img.bytes[0xB610], 0x00) << "start contents show, unmarked";
    EXPECT_EQ(img.bytes[0xB601], 0xFF);
}

}  // namespace
