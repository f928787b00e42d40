// The talker files the build assembles, run on the CPU core against the
// part's own devices (sim::Chip): its RAM, registers, SCI, COP, EEPROM and
// EPROM with their programming rules. A host in lock step sends the
// programmer's bytes one at a time, each after the echo of the one before.
// Every rule the chip notes as broken fails the run; beside them this test
// watches what the chip allows but a talker must not do (a byte taken at the
// wrong speed, an erase of more than one byte) and measures the programming
// pulses, the COP service and the stack. A run that breaks nothing and
// echoes, programs and hands over as expected shows the talker sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip.h"
#include "sim/core.h"
#include "sim/parts.h"

namespace {

// A talker and the part it runs on.
struct Talker {
    const char* part;     // short name in sim::kParts
    const char* file;
    uint32_t room;        // the talker's size limit, stack included
    const sim::PartMap& map() const { return *sim::findPart(part); }
};

const Talker kA1{"A1", "PROGE9.MX", 256};
const Talker kE9{"E9", "PROGE9.MX", 256};
const Talker kE2{"E2", "PROGE2.MX", 256};
const Talker kD3{"D3", "PROGD3.MX", 192};

constexpr uint8_t kTalkerBaud = 0x30;  // 9615 baud
constexpr uint64_t kFirstByteAt = 100'000;  // the host's first byte: 50 ms after the hand-over

// SCI character time in E cycles for a BAUD value: 10 bits of 16 * prescale * rate.
uint64_t charCycles(uint8_t baud) {
    static constexpr unsigned kPrescale[] = {1, 3, 4, 13};
    return 10ull * 16 * kPrescale[(baud >> 4) & 3] * (1u << (baud & 7));
}

// The core on the part's chip, with a host on the line and an eye on the
// registers the talker writes.
class Rig final : public sim::Bus {
    const sim::PartMap& map_;

public:
    Rig(const Talker& t, std::vector<uint8_t> hostBytes)
        : map_(t.map()), chip(t.map(), true), host_(std::move(hostBytes)) {
        chip.log = [this](const std::string& line) { broken.push_back(line); };
        pprog_ = map_.epromSize ? map_.epromRegister : uint16_t(map_.regBase + sim::reg::PPROG);
        programBit_ = uint8_t(sim::pprog::EEPGM | (map_.epromSize ? map_.epromProgram : 0));
    }

    sim::Chip chip;
    sim::Core core{*this};
    std::vector<uint8_t> echoes;
    std::vector<std::string> broken;  // rules the talker broke: the chip's notes and this rig's
    std::vector<uint64_t> pulses;     // length of every programming pulse
    int programs = 0, erases = 0;
    std::optional<uint64_t> baudSetAt;
    std::vector<uint64_t> copServed;  // cycle of each $55 $AA pair

    uint8_t reg(uint8_t offset) const { return chip.peek(uint16_t(map_.regBase + offset)); }

    // Puts the download in RAM and the part in the state the loader leaves,
    // its echo of the last byte still going out.
    void handOver(const std::vector<uint8_t>& talker) {
        chip.loadRam(map_.ramBase, talker);
        chip.handOver(charCycles(map_.handOver.baud));
        core.vectorBase = 0xBFC0;
        core.s.pc = map_.ramBase;
        core.s.sp = map_.handOver.sp;
        core.s.x = map_.handOver.x;
        core.s.y = map_.handOver.y;
        core.s.ccr = map_.handOver.ccr;
        if (!host_.empty()) chip.receive(host_[next_++], false, kFirstByteAt);
    }
    // One instruction; the host answers each echo with its next byte, a
    // little after the echo has arrived.
    void step() {
        chip.advance(uint64_t(core.step()));
        for (const sim::SciChar& c : chip.takeSent()) {
            echoes.push_back(c.value);
            if (echoes.size() == next_ && next_ < host_.size())
                chip.receive(host_[next_++], false, c.at + 200 + charCycles(kTalkerBaud));
        }
    }

    uint8_t read(uint16_t a) override {
        if (a == map_.regBase + sim::reg::SCDR && (chip.peek(uint16_t(map_.regBase + sim::reg::SCSR)) & sim::scsr::RDRF) &&
            reg(sim::reg::BAUD) != kTalkerBaud)
            note("byte received at the wrong speed");
        return chip.read(a);
    }
    void write(uint16_t a, uint8_t v) override {
        if (a == map_.regBase + sim::reg::BAUD) baudSetAt = chip.now();
        if (a == map_.regBase + sim::reg::COPRST) {
            if (v == 0xAA && copStep_ == 1) copServed.push_back(chip.now());
            copStep_ = v == 0x55 ? 1 : 0;
        }
        if (a == pprog_) watchPprog(v);
        chip.write(a, v);
    }

private:
    std::vector<uint8_t> host_;
    size_t next_ = 0;  // the host byte to come
    uint16_t pprog_;
    uint8_t programBit_;
    uint64_t onSince_ = 0;
    int copStep_ = 0;

    void note(const std::string& what) { broken.push_back(what + ", cycle " + std::to_string(chip.now())); }
    // Each pulse ends when the program bit goes off: an erase when ERASE was
    // on, which must then be a byte erase, else a program.
    void watchPprog(uint8_t v) {
        const uint8_t old = chip.peek(pprog_);
        const bool wasOn = old & programBit_, on = v & programBit_;
        if (!wasOn && on) onSince_ = chip.now();
        if (wasOn && !on) {
            pulses.push_back(chip.now() - onSince_);
            if (old & sim::pprog::ERASE) {
                ++erases;
                if (!(old & sim::pprog::BYTE)) note("erase of more than one byte");
            } else {
                ++programs;
            }
        }
    }
};

std::vector<uint8_t> talkerBytes(const Talker& t) {
    std::ifstream in(std::string(KIT_TALKER_BUILD_DIR) + "/" + t.file);
    std::vector<uint8_t> bytes;
    std::string line;
    uint32_t next = t.map().ramBase;
    while (std::getline(in, line)) {
        if (line.rfind("S1", 0) != 0) continue;
        const unsigned count = std::stoul(line.substr(2, 2), nullptr, 16);
        EXPECT_EQ(std::stoul(line.substr(4, 4), nullptr, 16), next) << "the records follow each other";
        for (unsigned i = 0; i + 3 < count; ++i) bytes.push_back(uint8_t(std::stoul(line.substr(8 + 2 * i, 2), nullptr, 16)));
        next += count - 3;
    }
    return bytes;
}

struct Record {
    uint16_t address;
    std::vector<uint8_t> data;
};

// What the programmer sends: N, then per record address high, low, the
// S-record count field (data + 3) and the data.
std::vector<uint8_t> wire(const std::vector<Record>& records) {
    std::vector<uint8_t> out{uint8_t(records.size())};
    for (const Record& r : records) {
        out.insert(out.end(), {uint8_t(r.address >> 8), uint8_t(r.address), uint8_t(r.data.size() + 3)});
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

struct TalkerRun {
    std::vector<uint8_t> talker;
    uint16_t pc = 0;         // where the talker went when it left its RAM
    bool left = false;
    bool lineIdleThen = false;
    uint16_t lowestSp = 0xFFFF, highestSp = 0;
};

// Loads the talker as the bootstrap loader does and runs it until it jumps
// out of its room (or a generous cycle budget runs out).
TalkerRun runTalker(const Talker& t, Rig& rig) {
    TalkerRun run;
    run.talker = talkerBytes(t);
    rig.handOver(run.talker);
    sim::Core& core = rig.core;
    const uint32_t base = t.map().ramBase, top = base + t.room;
    while (rig.chip.now() < 20'000'000) {
        rig.step();
        if (core.s.pc < base || core.s.pc >= top) {
            run.left = true;
            run.pc = core.s.pc;
            run.lineIdleThen = !rig.chip.transmitting();
            break;
        }
        run.lowestSp = std::min(run.lowestSp, core.s.sp);
        run.highestSp = std::max(run.highestSp, core.s.sp);
    }
    return run;
}

struct LoadCase {
    const char* what;
    const Talker& part;
    std::map<uint16_t, uint8_t> before;  // cells that are not erased at the start
    std::vector<Record> records;
    std::map<uint16_t, uint8_t> after;   // every cell a record names, as it must end
    int programs, erases;
    uint16_t jumpsTo;
    const char* chipNote = nullptr;  // the one note the chip makes: the file asked for what cannot be
};

TEST(TalkerOnCore, EachLoadProgramsEchoesTheReadBackAndHandsOver) {
    const LoadCase cases[] = {
        {"EEPROM bytes into erased cells", kE9, {}, {{0xB600, {0x12, 0x34}}}, {{0xB600, 0x12}, {0xB601, 0x34}}, 2, 0,
         0xB600},
        {"an EEPROM byte with a bit to raise is erased first", kE9, {{0xB7FF, 0x0F}}, {{0xB7FF, {0xF0}}},
         {{0xB7FF, 0xF0}}, 1, 1, 0xB7FF},
        {"EPROM bytes and the reset vector", kE9, {}, {{0xD000, {0x86, 0x01}}, {0xFFFE, {0xD0, 0x01}}},
         {{0xD000, 0x86}, {0xD001, 0x01}, {0xFFFE, 0xD0}, {0xFFFF, 0x01}}, 4, 0, 0xD001},
        {"an EPROM bit cannot rise: the echo shows what took", kE9, {{0xD100, 0x0F}}, {{0xD100, {0xF0}}},
         {{0xD100, 0x00}}, 1, 0, 0xD100, "EPROM $D100: $F0 over $0F needs 0 bits turned to 1"},
        {"cells that already hold the bytes are left alone", kE9, {{0xB620, 0x5A}, {0xD200, 0xA5}},
         {{0xB620, {0x5A}}, {0xD200, {0xA5}}}, {{0xB620, 0x5A}, {0xD200, 0xA5}}, 0, 0, 0xB620},
        {"RAM above the talker and an empty address are never written", kE9, {{0x0180, 0x77}},
         {{0x0180, {0x11}}, {0x4000, {0x22}}}, {{0x0180, 0x77}, {0x4000, 0xFF}}, 0, 0, 0x0180},
        {"one vector byte only: the first record is the start", kE9, {}, {{0xD010, {0x01}}, {0xFFFF, {0x10}}},
         {{0xD010, 0x01}, {0xFFFF, 0x10}}, 2, 0, 0xD010},
        {"a record without data is echoed and still counts as the first", kE9, {},
         {{0xB700, {}}, {0xB701, {0x42}}}, {{0xB701, 0x42}}, 1, 0, 0xB700},
        {"A1 EEPROM, one byte erased first", kA1, {{0xB600, 0x00}}, {{0xB600, {0x12}}, {0xB7FE, {0x34, 0x56}}},
         {{0xB600, 0x12}, {0xB7FE, 0x34}, {0xB7FF, 0x56}}, 3, 1, 0xB600},
        {"811E2 EEPROM with the reset vector", kE2, {}, {{0xF800, {0x12, 0x34}}, {0xFFFE, {0xF8, 0x01}}},
         {{0xF800, 0x12}, {0xF801, 0x34}, {0xFFFE, 0xF8}, {0xFFFF, 0x01}}, 4, 0, 0xF801},
        {"811E2 erases a byte with a bit to raise", kE2, {{0xF900, 0x00}}, {{0xF900, {0x80}}}, {{0xF900, 0x80}}, 1,
         1, 0xF900},
        {"811E2 has no EEPROM at $B600", kE2, {}, {{0xB600, {0x12}}}, {{0xB600, 0xFF}}, 0, 0, 0xB600},
        {"D3 EPROM with the reset vector", kD3, {}, {{0xF000, {0x01, 0x02}}, {0xFFFE, {0xF0, 0x01}}},
         {{0xF000, 0x01}, {0xF001, 0x02}, {0xFFFE, 0xF0}, {0xFFFF, 0x01}}, 4, 0, 0xF001},
        {"D3 EPROM bit that cannot rise", kD3, {{0xF100, 0x0F}}, {{0xF100, {0xF0}}}, {{0xF100, 0x00}}, 1, 0,
         0xF100, "EPROM $F100: $F0 over $0F needs 0 bits turned to 1"},
        {"D3 has nothing at $E000", kD3, {}, {{0xE000, {0x12}}}, {{0xE000, 0xFF}}, 0, 0, 0xE000},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(std::string(c.part.part) + ": " + c.what);
        Rig rig(c.part, wire(c.records));
        for (auto [a, v] : c.before) {
            if (rig.chip.inRam(a)) rig.chip.loadRam(a, {v});
            else ASSERT_TRUE(rig.chip.setPromByte(a, v)) << std::hex << a;
        }

        TalkerRun run = runTalker(c.part, rig);
        ASSERT_TRUE(run.left) << "the talker never handed over; echoes so far: " << rig.echoes.size();
        EXPECT_EQ(run.pc, c.jumpsTo);
        EXPECT_TRUE(run.lineIdleThen) << "it handed over before its last echo had left";
        if (c.chipNote) {
            ASSERT_EQ(rig.broken.size(), 1u) << ::testing::PrintToString(rig.broken);
            EXPECT_NE(rig.broken[0].find(c.chipNote), std::string::npos) << rig.broken[0];
        } else {
            EXPECT_EQ(rig.broken, std::vector<std::string>{});
        }

        std::vector<uint8_t> expected{uint8_t(c.records.size())};
        for (const Record& r : c.records) {
            expected.insert(expected.end(), {uint8_t(r.address >> 8), uint8_t(r.address), uint8_t(r.data.size() + 3)});
            for (size_t i = 0; i < r.data.size(); ++i) expected.push_back(c.after.at(uint16_t(r.address + i)));
        }
        EXPECT_EQ(rig.echoes, expected) << "the echo of each data byte is the cell read back";
        for (auto [a, v] : c.after) EXPECT_EQ(rig.chip.peek(a), v) << std::hex << "cell $" << a;
        EXPECT_EQ(rig.programs, c.programs);
        EXPECT_EQ(rig.erases, c.erases);
    }
}

// What every load must keep, whatever it programs: the line changes speed
// only after the loader's last echo, to 9615 baud with SCCR1 = 0 and
// SCCR2 = $0C; the programming pulses are long enough and not much longer;
// the COP is served in every wait; the stack stays in the talker's room,
// clear of its code.
TEST(TalkerOnCore, KeepsTheLineTheTimingTheCopAndItsStackRight) {
    constexpr uint64_t kEeprom = sim::kEepromPulseCycles, kE9Eprom = sim::kE9EpromPulseCycles,
                       kD3Eprom = sim::kD3EpromPulseCycles;
    struct Keep {
        const Talker& part;
        std::vector<Record> records;  // one EEPROM and/or one EPROM byte
        uint64_t shortest, longest;   // bounds on every pulse, E cycles
    };
    const Keep cases[] = {
        {kA1, {{0xB600, {0x00}}}, kEeprom, kEeprom + 200},
        {kE9, {{0xB600, {0x00}}}, kEeprom, kEeprom + 200},
        {kE9, {{0xE000, {0x00}}}, kE9Eprom, kE9Eprom + 200},
        {kE2, {{0xF800, {0x00}}}, kEeprom, kEeprom + 200},
        {kD3, {{0xF000, {0x00}}}, kD3Eprom, kD3Eprom + 200},
    };
    for (const Keep& c : cases) {
        SCOPED_TRACE(c.part.part);
        Rig rig(c.part, wire(c.records));
        TalkerRun run = runTalker(c.part, rig);
        ASSERT_TRUE(run.left);
        EXPECT_EQ(rig.broken, std::vector<std::string>{});

        ASSERT_TRUE(rig.baudSetAt);
        EXPECT_GE(*rig.baudSetAt, charCycles(0x33)) << "the loader's last echo was still going out";
        EXPECT_EQ(rig.reg(sim::reg::BAUD), 0x30);
        EXPECT_EQ(rig.reg(sim::reg::SCCR1), 0x00);
        EXPECT_EQ(rig.reg(sim::reg::SCCR2), 0x0C);

        ASSERT_EQ(rig.pulses.size(), 1u);
        EXPECT_GE(rig.pulses[0], c.shortest);
        EXPECT_LE(rig.pulses[0], c.longest);

        ASSERT_GE(rig.copServed.size(), 2u);
        uint64_t widest = 0;
        for (size_t i = 1; i < rig.copServed.size(); ++i)
            widest = std::max(widest, rig.copServed[i] - rig.copServed[i - 1]);
        EXPECT_LT(widest, 200u) << "a wait went on without the COP served";

        EXPECT_GE(run.lowestSp, c.part.map().ramBase + run.talker.size()) << "the stack ran into the code";
        EXPECT_LT(run.highestSp, c.part.map().ramBase + c.part.room) << "the stack lies outside the talker's room";
        EXPECT_LE(run.talker.size() + (c.part.map().ramBase + c.part.room - 1 - run.lowestSp), c.part.room);
    }
}

}  // namespace
