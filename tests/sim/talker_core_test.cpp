// The talker files the build assembles, run on the CPU core. A small stand-in
// for each part answers the talker: its RAM and PROM, an SCI in lock step
// with a host that sends the programmer's bytes one at a time and waits for
// each echo, the programming register with the rules the talker must keep
// (latch before voltage, the pulse length, erase only by byte, BPROT
// cleared) and the COP service register. Every rule broken is noted, so a
// run that breaks none and echoes, programs and hands over as expected
// shows the talker's logic sound; the part's own devices are tested apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/core.h"
#include "sim/d3_unconfirmed.h"

namespace {

constexpr uint16_t kSccr1 = 0x2C, kBaud = 0x2B, kSccr2 = 0x2D, kScsr = 0x2E, kScdr = 0x2F, kCoprst = 0x3A,
                   kBprot = 0x35;
constexpr uint8_t kEeLatch = 0x02, kErase = 0x04, kByte = 0x10;

struct Range {
    uint32_t start = 0, end = 0;  // [start, end); empty when equal
    bool has(uint32_t a) const { return a >= start && a < end; }
};

struct Chip {
    const char* name;
    const char* talker;
    uint16_t regs;
    uint16_t ramBase;
    uint32_t ramEnd;       // one past the part's RAM
    uint32_t room;         // the talker's size limit, stack included
    uint16_t loaderSp;     // SP as the loader leaves it
    Range eeprom, eprom;
    uint16_t progReg;      // offset of the programming register
    uint8_t epLatch, onBit;
    uint32_t epromCycles;  // the EPROM pulse the part needs
};

const Chip kA1{"A1", "PROGE9.MX", 0x1000, 0x0000, 0x100, 256, 0x00FF, {0xB600, 0xB800}, {}, 0x3B, 0, 0x01, 0};
const Chip kE9{"E9", "PROGE9.MX", 0x1000, 0x0000, 0x200, 256, 0x01FF, {0xB600, 0xB800}, {0xD000, 0x10000},
               0x3B, 0x20, 0x01, 4000};
const Chip kE2{"E2", "PROGE2.MX", 0x1000, 0x0000, 0x100, 256, 0x00FF, {0xF800, 0x10000}, {}, 0x3B, 0, 0x01, 0};
const Chip kD3{"D3",
               "PROGD3.MX",
               sim::kD3RegisterBase,
               sim::kD3DownloadStart,
               0x100,
               192,
               0x00FF,
               {},
               {0xF000, 0x10000},
               sim::kD3EpromControlOffset,
               uint8_t(sim::kD3EpromLatchBit),
               uint8_t(sim::kD3EpromProgramBit),
               sim::kD3EpromPulseCycles};

constexpr uint32_t kEepromCycles = 20000;  // 10 ms at E = 2 MHz

// SCI character time in E cycles for a BAUD value: 10 bits of 16 * prescale * rate.
uint64_t charCycles(uint8_t baud) {
    static constexpr unsigned kPrescale[] = {1, 3, 4, 13};
    return 10ull * 16 * kPrescale[(baud >> 4) & 3] * (1u << (baud & 7));
}

// The part around the core.
class ChipBus {
public:
    ChipBus(const Chip& part, const sim::Core& core, std::vector<uint8_t> hostBytes)
        : p_(part), core_(core), host_(std::move(hostBytes)) {
        mem.fill(0xFF);  // erased PROM; nothing answers elsewhere
        std::fill(mem.begin() + p_.ramBase, mem.begin() + p_.ramEnd, 0x00);
        regs_.fill(0);
        regs_[kBaud] = 0x33;  // as the loader leaves it: 1200 baud, TE and RE on
        regs_[kSccr2] = 0x0C;
        regs_[kBprot] = 0x1F;
        // The loader's echo of its last byte is still going out.
        txStart_ = 0;
        txDone_ = charCycles(0x33);
    }

    std::array<uint8_t, 65536> mem{};
    std::vector<uint8_t> echoes;
    std::vector<std::string> broken;  // rules the talker broke
    std::vector<uint64_t> pulses;     // length of every programming pulse
    int programs = 0, erases = 0;
    std::optional<uint64_t> baudSetAt;
    std::vector<uint64_t> copServed;  // cycle of each $55 $AA pair

    uint8_t reg(uint16_t offset) const { return regs_[offset]; }
    uint64_t txDone() const { return txDone_; }

    uint8_t read(uint16_t a) {
        if (inRegs(a)) return readReg(uint16_t(a - p_.regs));
        return mem[a];
    }

    void write(uint16_t a, uint8_t v) {
        if (inRegs(a)) return writeReg(uint16_t(a - p_.regs), v);
        if (a >= p_.ramBase && a < p_.ramEnd) {
            mem[a] = v;
            return;
        }
        const bool ee = p_.eeprom.has(a), ep = p_.eprom.has(a);
        const uint8_t pprog = regs_[p_.progReg];
        if ((ee && (pprog & kEeLatch)) || (ep && p_.epLatch && (pprog & p_.epLatch))) {
            if (pprog & p_.onBit) note("PROM written with the voltage on", a);
            latched_ = Latched{a, v};
            return;
        }
        note(ee || ep ? "PROM written without its latch" : "write outside RAM, registers and PROM", a);
    }

private:
    struct Latched {
        uint16_t address;
        uint8_t value;
    };
    const Chip& p_;
    const sim::Core& core_;
    std::vector<uint8_t> host_;
    size_t next_ = 0;                  // the host byte to come
    std::vector<uint64_t> echoDone_;   // when each echo has left
    std::array<uint8_t, 64> regs_{};
    uint64_t txStart_ = 0, txDone_ = 0;
    bool scsrSeenRdrf_ = false;
    std::optional<Latched> latched_;
    uint64_t onSince_ = 0;
    int copStep_ = 0;

    uint64_t now() const { return core_.cycles; }
    bool inRegs(uint16_t a) const { return a >= p_.regs && a < p_.regs + 0x40; }
    void note(const std::string& what, uint16_t a) {
        char at[8];
        std::snprintf(at, sizeof at, "%04X", a);
        broken.push_back(what + " at $" + at + ", cycle " + std::to_string(now()));
    }

    // The host sends its next byte once the talker has echoed every byte
    // before it, a little after that echo has arrived; the first after 50 ms.
    bool rdrf() const {
        if (next_ >= host_.size() || echoDone_.size() < next_) return false;
        uint64_t at = next_ == 0 ? 100000 : echoDone_[next_ - 1] + 200 + charCycles(0x30);
        return now() >= at;
    }

    uint8_t readReg(uint16_t r) {
        if (r == kScsr) {
            const bool full = rdrf();
            scsrSeenRdrf_ = full;
            return uint8_t((now() >= txStart_ ? 0x80 : 0) | (now() >= txDone_ ? 0x40 : 0) | (full ? 0x20 : 0));
        }
        if (r == kScdr) {
            if (!scsrSeenRdrf_ || !rdrf()) return regs_[kScdr];
            scsrSeenRdrf_ = false;
            if (regs_[kBaud] != 0x30) note("byte received at the wrong speed", uint16_t(p_.regs + r));
            regs_[kScdr] = host_[next_++];
            return regs_[kScdr];
        }
        return regs_[r];
    }

    void writeReg(uint16_t r, uint8_t v) {
        if (r == kScdr) {
            if (now() < txStart_) note("SCDR written while TDRE was clear", uint16_t(p_.regs + r));
            txStart_ = std::max(now(), txDone_);
            txDone_ = txStart_ + charCycles(regs_[kBaud]);
            echoes.push_back(v);
            echoDone_.push_back(txDone_);
            return;
        }
        if (r == kBaud) {
            if (now() < txDone_) note("speed changed while a character was going out", uint16_t(p_.regs + r));
            baudSetAt = now();
        }
        if (r == kCoprst) {
            if (v == 0x55) copStep_ = 1;
            else if (v == 0xAA && copStep_ == 1) {
                copServed.push_back(now());
                copStep_ = 0;
            } else copStep_ = 0;
        }
        if (r == p_.progReg) return writeProg(v);
        regs_[r] = v;
    }

    // The programming register: a byte is latched, the voltage goes on, and
    // when it goes off the cell takes the byte (programming only clears bits)
    // or, for a byte erase, becomes $FF.
    void writeProg(uint8_t v) {
        const uint16_t at = uint16_t(p_.regs + p_.progReg);
        const uint8_t old = regs_[p_.progReg];
        const bool wasOn = old & p_.onBit, on = v & p_.onBit;
        if (!wasOn && on) {
            if (!latched_ || !(v & (kEeLatch | p_.epLatch))) note("voltage on without a latched byte", at);
            onSince_ = now();
        }
        if (wasOn && !on && latched_) {
            const uint64_t length = now() - onSince_;
            pulses.push_back(length);
            const bool ee = p_.eeprom.has(latched_->address);
            if (length < (ee ? kEepromCycles : p_.epromCycles)) note("programming pulse too short", at);
            else if (ee && regs_[kBprot] != 0) note("EEPROM programmed with BPROT set", at);
            else if (ee && (old & kErase)) {
                if (!(old & kByte)) note("erase of more than one byte", at);
                mem[latched_->address] = 0xFF;
                ++erases;
            } else {
                mem[latched_->address] &= latched_->value;
                ++programs;
            }
        }
        if (!(v & (kEeLatch | p_.epLatch))) latched_.reset();
        regs_[p_.progReg] = v;
    }
};

// The core on the part; the part reads the core's cycle count as its clock.
struct Rig : sim::Bus {
    sim::Core core{*this};
    ChipBus part;
    Rig(const Chip& p, std::vector<uint8_t> hostBytes) : part(p, core, std::move(hostBytes)) {}
    uint8_t read(uint16_t a) override { return part.read(a); }
    void write(uint16_t a, uint8_t v) override { part.write(a, v); }
};

std::vector<uint8_t> talkerBytes(const Chip& part) {
    std::ifstream in(std::string(KIT_TALKER_DIR) + "/" + part.talker);
    std::vector<uint8_t> bytes;
    std::string line;
    uint32_t next = part.ramBase;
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
TalkerRun runTalker(const Chip& part, Rig& rig) {
    ChipBus& bus = rig.part;
    sim::Core& core = rig.core;
    TalkerRun run;
    run.talker = talkerBytes(part);
    std::copy(run.talker.begin(), run.talker.end(), bus.mem.begin() + part.ramBase);
    core.s.pc = part.ramBase;
    core.s.sp = part.loaderSp;
    core.s.ccr = 0xD0;  // S, X and I set from reset
    const uint32_t top = part.ramBase + part.room;
    while (core.cycles < 20'000'000) {
        core.step();
        if (core.s.pc < part.ramBase || core.s.pc >= top) {
            run.left = true;
            run.pc = core.s.pc;
            run.lineIdleThen = core.cycles >= bus.txDone();
            break;
        }
        run.lowestSp = std::min(run.lowestSp, core.s.sp);
        run.highestSp = std::max(run.highestSp, core.s.sp);
    }
    return run;
}

struct LoadCase {
    const char* what;
    const Chip& part;
    std::map<uint16_t, uint8_t> before;  // cells that are not erased at the start
    std::vector<Record> records;
    std::map<uint16_t, uint8_t> after;   // every cell a record names, as it must end
    int programs, erases;
    uint16_t jumpsTo;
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
         {{0xD100, 0x00}}, 1, 0, 0xD100},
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
         0xF100},
        {"D3 has nothing at $E000", kD3, {}, {{0xE000, {0x12}}}, {{0xE000, 0xFF}}, 0, 0, 0xE000},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(std::string(c.part.name) + ": " + c.what);
        Rig rig(c.part, wire(c.records));
        ChipBus* bus = &rig.part;
        for (auto [a, v] : c.before) bus->mem[a] = v;

        TalkerRun run = runTalker(c.part, rig);
        ASSERT_TRUE(run.left) << "the talker never handed over; echoes so far: " << bus->echoes.size();
        EXPECT_EQ(run.pc, c.jumpsTo);
        EXPECT_TRUE(run.lineIdleThen) << "it handed over before its last echo had left";
        EXPECT_EQ(bus->broken, std::vector<std::string>{});

        std::vector<uint8_t> expected{uint8_t(c.records.size())};
        for (const Record& r : c.records) {
            expected.insert(expected.end(), {uint8_t(r.address >> 8), uint8_t(r.address), uint8_t(r.data.size() + 3)});
            for (size_t i = 0; i < r.data.size(); ++i) expected.push_back(c.after.at(uint16_t(r.address + i)));
        }
        EXPECT_EQ(bus->echoes, expected) << "the echo of each data byte is the cell read back";
        for (auto [a, v] : c.after) EXPECT_EQ(bus->mem[a], v) << std::hex << "cell $" << a;
        EXPECT_EQ(bus->programs, c.programs);
        EXPECT_EQ(bus->erases, c.erases);
    }
}

// What every load must keep, whatever it programs: the line changes speed
// only after the loader's last echo, to 9615 baud with SCCR1 = 0 and
// SCCR2 = $0C; the programming pulses are long enough and not much longer;
// the COP is served in every wait; the stack stays in the talker's room,
// clear of its code.
TEST(TalkerOnCore, KeepsTheLineTheTimingTheCopAndItsStackRight) {
    struct Keep {
        const Chip& part;
        std::vector<Record> records;  // one EEPROM and/or one EPROM byte
        uint64_t shortest, longest;   // bounds on every pulse, E cycles
    };
    const Keep cases[] = {
        {kA1, {{0xB600, {0x00}}}, kEepromCycles, kEepromCycles + 200},
        {kE9, {{0xB600, {0x00}}}, kEepromCycles, kEepromCycles + 200},
        {kE9, {{0xE000, {0x00}}}, 4000, 4000 + 200},
        {kE2, {{0xF800, {0x00}}}, kEepromCycles, kEepromCycles + 200},
        {kD3, {{0xF000, {0x00}}}, kD3.epromCycles, kD3.epromCycles + 200},
    };
    for (const Keep& c : cases) {
        SCOPED_TRACE(c.part.name);
        Rig rig(c.part, wire(c.records));
        ChipBus& bus = rig.part;
        TalkerRun run = runTalker(c.part, rig);
        ASSERT_TRUE(run.left);
        EXPECT_EQ(bus.broken, std::vector<std::string>{});

        ASSERT_TRUE(bus.baudSetAt);
        EXPECT_GE(*bus.baudSetAt, charCycles(0x33)) << "the loader's last echo was still going out";
        EXPECT_EQ(bus.reg(kBaud), 0x30);
        EXPECT_EQ(bus.reg(kSccr1), 0x00);
        EXPECT_EQ(bus.reg(kSccr2), 0x0C);

        ASSERT_EQ(bus.pulses.size(), 1u);
        EXPECT_GE(bus.pulses[0], c.shortest);
        EXPECT_LE(bus.pulses[0], c.longest);

        ASSERT_GE(bus.copServed.size(), 2u);
        uint64_t widest = 0;
        for (size_t i = 1; i < bus.copServed.size(); ++i)
            widest = std::max(widest, bus.copServed[i] - bus.copServed[i - 1]);
        EXPECT_LT(widest, 200u) << "a wait went on without the COP served";

        EXPECT_GE(run.lowestSp, c.part.ramBase + run.talker.size()) << "the stack ran into the code";
        EXPECT_LT(run.highestSp, c.part.ramBase + c.part.room) << "the stack lies outside the talker's room";
        EXPECT_LE(run.talker.size() + (c.part.ramBase + c.part.room - 1 - run.lowestSp), c.part.room);
    }
}

}  // namespace
