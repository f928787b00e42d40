// The simulated target's core host: the emulated core (sim/core.h) on the
// part's devices (sim/chip.h), started at the loader's hand-over, run in
// slices, left at a jump into the boot ROM. Part time and wall time meet at
// the anchor.
//
// While the core runs, the loop runs it in slices: up to a limit in part
// time (the wall clock's cycle plus a lead), a few thousand instructions at
// most under the lock, then a look at the pty without sleeping. A program
// that only polls the SCI is recognised (its registers the same at each
// SCSR read, nothing else read or written but COPRST): its time then jumps
// to the chip's next event, and with none the thread sleeps until the far
// side writes.
#include "sim/internal/target_loop.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "sim/uart.h"

namespace sim {
using namespace detail;

namespace {

constexpr int64_t kNsPerCycle = 1'000'000'000 / kEClockHz;
// Unpaced, the part may run this far past the wall clock since the far
// side's last byte; paced, this far ahead of it (so that its characters can
// be written at their exact times).
constexpr uint64_t kUnpacedLead = uint64_t(kEClockHz);  // one second
constexpr uint64_t kPacedLead = uint64_t(kEClockHz) / 1000;
constexpr int kSliceInstructions = 4000;
// The loader's own character time (BAUD $33), while its last echo goes out.
constexpr uint64_t kLoaderCharCycles = 10 * 16 * 13 * 8;

}  // namespace

Target::Loop::CoreHost::CoreHost(Target& t, Line& line, Journal& journal)
    : t_(t), part_(*t.part_), chip_(*t.chip_), map_(chip_.part()), line_(line), journal_(journal),
      lead_(t.opt_.pace ? kPacedLead : kUnpacedLead) {
    anchorNs_ = nowNs();
}

uint64_t Target::Loop::CoreHost::partNow() const {
    return running_ ? chip_.now() : std::max(chip_.now(), wallCycles(nowNs()));
}

uint64_t Target::Loop::CoreHost::wallCycles(int64_t ns) const {
    return ns <= anchorNs_ ? anchorCycles_ : anchorCycles_ + uint64_t((ns - anchorNs_) / kNsPerCycle);
}

int64_t Target::Loop::CoreHost::cyclesWall(uint64_t c) const {
    return c >= anchorCycles_ ? anchorNs_ + int64_t(c - anchorCycles_) * kNsPerCycle
                              : anchorNs_ - int64_t(anchorCycles_ - c) * kNsPerCycle;
}

void Target::Loop::CoreHost::reanchor() {
    if (t_.opt_.pace) return;
    anchorNs_ = nowNs();
    anchorCycles_ = chip_.now();
}

void Target::Loop::CoreHost::sync() {
    State& s = t_.state_;
    s.phase = part_.phase();
    s.jumpBacks = part_.jumpBacks;
    s.declaredRecords = part_.declaredRecords;
    s.currentDownload = part_.current;
    while (s.downloads.size() < part_.downloads.size()) s.downloads.push_back(part_.downloads[s.downloads.size()]);
    if (s.records.size() > part_.records.size()) s.records.clear();
    while (s.records.size() < part_.records.size()) s.records.push_back(part_.records[s.records.size()]);
    if (!part_.records.empty()) s.records.back() = part_.records.back();
    s.partCycles = partNow();
    s.running = running_;
    if (t_.core_) s.cpu = t_.core_->s;
}

void Target::Loop::CoreHost::collectSent() {
    if (!chip_.hasSent()) return;
    for (const SciChar& c : chip_.takeSent()) {
        Reaction r;
        r.echo = true;
        r.byteInPhase = ++txInPass_;
        r.phase = part_.phase();
        r.pass = part_.talkerPass();
        line_.reply(t_.opt_.pace ? cyclesWall(c.at) : nowNs(), c.value, r, c.baud, false);
    }
}

void Target::Loop::CoreHost::handOver(bool echoInFlight) {
    if (t_.opt_.nativeTalker || running_) return;
    if (part_.phase() == Phase::Talker) {
        chip_.loadRam(map_.ramBase, part_.downloads.back());
        start(map_.ramBase, echoInFlight ? kLoaderCharCycles : 0);
    } else if (part_.phase() == Phase::Away) {
        uint16_t pc = map_.ramBase;
        if (part_.jumpedToEeprom()) pc = map_.eepromSize ? chip_.eepromBase() : map_.epromBase;
        start(pc, 0);
    }
}

void Target::Loop::CoreHost::feed(uint8_t byte, int baud, int64_t readNs) {
    Received rec;
    rec.us = readNs / kUs;
    rec.byte = byte;
    rec.baud = baud;
    rec.phase = part_.phase();
    const int sci = chip_.sciBaud();
    rec.garbled = !sameSpeed(baud, sci);
    std::vector<UartChar> chars =
        rec.garbled ? receiveAcrossSpeeds(byte, baud, sci) : std::vector<UartChar>{UartChar{byte, false}};
    if (!t_.opt_.pace) {
        anchorNs_ = readNs;
        anchorCycles_ = chip_.now();
    }
    const uint64_t start = std::max(t_.opt_.pace ? wallCycles(readNs) : chip_.now(), rxFreeCycles_);
    const uint64_t len = baud > 0 ? uint64_t(10 * kEClockHz / baud) : uint64_t(chip_.sciCharCycles());
    for (size_t i = 0; i < chars.size(); ++i) {
        chip_.receive(chars[i].value, chars[i].framingError, start + len * (i + 1) / chars.size());
        rec.seen.push_back(chars[i].value);
    }
    rxFreeCycles_ = start + len;
    std::string line = "rx " + hex2(byte) + " at " + std::to_string(baud) + " (" + phaseName(rec.phase) + ")";
    if (rec.garbled) {
        line += " garbled at " + std::to_string(sci) + " baud:";
        for (uint8_t v : rec.seen) line += ' ' + hex2(v);
    }
    t_.state_.received.push_back(std::move(rec));
    journal_.log(line);
}

Target::Loop::CoreHost::Turn Target::Loop::CoreHost::turn() {
    std::lock_guard<std::mutex> lock(t_.mu_);
    Turn turn;
    const int64_t now = nowNs();
    const Slice r = runSlice(wallCycles(now) + lead_);
    if (r == Slice::Budget) {
        turn.busy = true;
    } else if (r == Slice::Limit) {
        // Ahead of the wall clock by the lead: on again a millisecond later.
        turn.wake = std::max(cyclesWall(chip_.now() - lead_), now) + 1'000'000;
    } else if (r == Slice::Idle) {
        const uint64_t ev = chip_.nextEvent();
        if (ev != UINT64_MAX) turn.wake = std::max(cyclesWall(ev - std::min(ev, lead_)), now + 1000);
        // else: nothing is coming but a byte from the far side
    }
    turn.left = r == Slice::Left;
    sync();
    t_.changed_.notify_all();
    return turn;
}

void Target::Loop::CoreHost::reset() {
    collectSent();
    running_ = false;
    t_.core_.reset();
    part_.reset();
    chip_.reset();
    reanchor();
}

void Target::Loop::CoreHost::start(uint16_t pc, uint64_t txBusy) {
    journal_.newRun();
    // The time spent in the loader is not the program's: the COP (off in
    // bootstrap mode anyway) counts from the hand-over.
    chip_.skipIdle(std::max(chip_.now(), wallCycles(nowNs())), true);
    reanchor();
    chip_.handOver(txBusy);
    t_.core_ = std::make_unique<Core>(chip_);
    Core& core = *t_.core_;
    core.vectorBase = 0xBFC0;
    const HandOver& h = map_.handOver;
    core.s = CpuState{};
    core.s.sp = h.sp;
    core.s.x = h.x;
    core.s.y = h.y;
    core.s.ccr = h.ccr;
    core.s.pc = pc;
    running_ = true;
    rxFreeCycles_ = chip_.now();
    txInPass_ = 0;
    sameRounds_ = 0;
    lastScsr_ = chip_.scsrReads();
    lastActivity_ = chip_.activity();
    lastCop_ = chip_.copWrites();
    unmappedLogged_ = false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "the core starts at $%04X", pc);
    journal_.log(buf);
}

void Target::Loop::CoreHost::leave(uint16_t pc) {
    // The SCI finishes the characters it holds while the boot ROM runs.
    while (chip_.transmitting() && chip_.nextEvent() != UINT64_MAX) chip_.skipIdle(chip_.nextEvent(), false);
    collectSent();
    running_ = false;
    if (pc == map_.loaderEntry) {
        part_.returnToLoader();
        if (std::string n = eraseIfSecured(chip_, part_); !n.empty()) journal_.note(n);
        journal_.log(std::string("phase: ") + phaseName(part_.phase()) + " (" + part_.note + ")");
    } else {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "PC $%04X: a boot ROM routine the model does not have; the part is silent until reset",
                      pc);
        part_.lose(buf);
        char at[32];
        std::snprintf(at, sizeof at, "%.3f ms: ", double(chip_.now()) * 1000.0 / double(kEClockHz));
        journal_.note(at + std::string(buf));
    }
    reanchor();
}

bool Target::Loop::CoreHost::sameCpu(const CpuState& a, const CpuState& b) {
    return a.a == b.a && a.b == b.b && a.x == b.x && a.y == b.y && a.sp == b.sp && a.pc == b.pc &&
           a.ccr == b.ccr;
}

void Target::Loop::CoreHost::traceLine(const Core& core) const {
    const CpuState& s = core.s;
    char buf[128];
    std::snprintf(buf, sizeof buf,
                  "%12llu %04X: %02X %02X %02X %02X  A=%02X B=%02X X=%04X Y=%04X S=%04X CC=%02X",
                  (unsigned long long)chip_.now(), s.pc, chip_.peek(s.pc), chip_.peek(uint16_t(s.pc + 1)),
                  chip_.peek(uint16_t(s.pc + 2)), chip_.peek(uint16_t(s.pc + 3)), s.a, s.b, s.x, s.y, s.sp,
                  s.ccr);
    t_.opt_.trace(buf);
}

void Target::Loop::CoreHost::watchPolling(const Core& core) {
    if (chip_.scsrReads() == lastScsr_) return;
    const bool same = chip_.activity() == lastActivity_ && sameCpu(core.s, lastCpu_);
    loopServicesCop_ = chip_.copWrites() != lastCop_;
    sameRounds_ = same ? sameRounds_ + 1 : 0;
    lastScsr_ = chip_.scsrReads();
    lastActivity_ = chip_.activity();
    lastCop_ = chip_.copWrites();
    lastCpu_ = core.s;
}

void Target::Loop::CoreHost::noteUnmapped(uint16_t pc) {
    if (unmappedLogged_ || chip_.inRam(pc) || chip_.inEeprom(pc) || chip_.inEprom(pc)) return;
    unmappedLogged_ = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.3f ms: the program runs at $%04X, where there is no RAM or PROM",
                  double(chip_.now()) * 1000.0 / double(kEClockHz), pc);
    journal_.note(buf);
}

Target::Loop::CoreHost::Slice Target::Loop::CoreHost::runSlice(uint64_t limit) {
    Core& core = *t_.core_;
    for (int n = 0; n < kSliceInstructions; ++n) {
        const uint16_t pc = core.s.pc;
        if (chip_.inBootRom(pc)) {
            leave(pc);
            return Slice::Left;
        }
        if (chip_.now() >= limit) return Slice::Limit;
        const bool interrupt = (core.irqLine() && !(core.s.ccr & flag::I)) || core.xirqLine();
        if (sameRounds_ >= 2 || ((core.waiting() || core.stopped()) && !interrupt)) {
            // Only polling (or waiting for an interrupt): nothing changes before the next event.
            const uint64_t ev = chip_.nextEvent();
            if (ev > limit) {
                if (t_.opt_.pace) chip_.skipIdle(limit, loopServicesCop_);
                return Slice::Idle;
            }
            chip_.skipIdle(ev, loopServicesCop_);
            core.setIrq(chip_.irq());
            sameRounds_ = 0;
            collectSent();
            continue;
        }
        noteUnmapped(pc);
        if (t_.opt_.trace) traceLine(core);
        chip_.advance(uint64_t(core.step()));
        core.setIrq(chip_.irq());
        ++t_.state_.instructions;
        watchPolling(core);
        collectSent();
    }
    return Slice::Budget;
}

}  // namespace sim
