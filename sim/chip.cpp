/*
 * Models one microcontroller part in its bootstrap mode: a memory map of registers, RAM, EEPROM,
 * EPROM and boot ROM vectors, EEPROM and EPROM programming through the PPROG latch and program
 * bits, the SCI transmitter and receiver, the free-running timer and the COP watchdog. Time is a
 * count of E-clock cycles in now_; eventAt_ holds the earliest SCI or COP deadline, and runEvents
 * handles whatever is due at or before now_. Misuse of the hardware is not refused with an error
 * but reported as a line through note() to the log callback. activity_ is bumped on changes a
 * running program could observe.
 */
#include "sim/chip.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace sim {
namespace {

// Text beyond 255 characters is cut off by vsnprintf.
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Cycles to milliseconds, for log text only.
double ms(uint64_t cycles) { return double(cycles) * 1000.0 / double(kEClockHz); }

// The receive flags that an SCDR read clears once an earlier SCSR read has armed them; TDRE and TC
// are cleared by an SCDR write instead.
constexpr uint8_t kRxFlags = scsr::RDRF | scsr::OR | scsr::NF | scsr::FE | scsr::IDLE;
// Row erase works on aligned rows: a latched offset of $23 erases offsets $20 to $2F.
constexpr int kRowBytes = 16;

}  // namespace

// EEPROM and EPROM start erased at $FF and RAM at zero; the written vectors record which cells
// programming touched, for prom().
Chip::Chip(const PartMap& part, bool vpp) : part_(part), vpp_(vpp) {
    ram_.assign(size_t(part.ramSize), 0x00);
    eeprom_.assign(size_t(part.eepromSize), 0xFF);
    eepromWritten_.assign(eeprom_.size(), false);
    eprom_.assign(size_t(part.epromSize), 0xFF);
    epromWritten_.assign(eprom_.size(), false);
    configCell_ = part.configShipped;
    // Only parts with EPROM take PPROG's offset from epromRegister.
    if (part.epromSize > 0) pprogOffset_ = uint8_t(part.epromRegister - part.regBase);
    // The boot ROM's code is not modelled (it runs natively); its vectors are.
    bootRom_.fill(0xFF);
    // Stores big-endian into the 256-byte image based at $BF00: $BFFE takes the high byte, $BFFF
    // the low.
    auto put16 = [&](uint16_t address, uint16_t value) {
        bootRom_[address - 0xBF00] = uint8_t(value >> 8);
        bootRom_[address - 0xBF00 + 1] = uint8_t(value);
    };
    // Twenty vectors from $BFD6 to $BFFC; vector k points at pseudoVectors + 3k, one three-byte
    // slot apiece.
    for (int k = 0; k < 20; ++k) put16(uint16_t(0xBFD6 + 2 * k), uint16_t(part.pseudoVectors + 3 * k));
    put16(0xBFFE, part.loaderEntry);
    // reset() copies configCell_ into the latch, so configCell_ must be set before this call.
    reset();
}

void Chip::reset() {
    regs_.fill(0);
    regs_[reg::HPRIO] = 0xE5;  // RBOOT, SMOD, MDA: special bootstrap mode
    // INIT carries RAM's top address nibble in bits 7-4 and the registers' in bits 3-0: RAM at
    // $0000 and registers at $1000 give $01.
    regs_[reg::INIT] = uint8_t((part_.ramBase >> 12) << 4 | part_.regBase >> 12);
    regs_[reg::OPTION] = 0x10;
    pprog_ = 0;
    latched_ = Target::None;
    latchReadLogged_ = false;
    // All five protect bits come out of reset set, so the EEPROM blocks and CONFIG stay protected
    // until a program clears them.
    bprot_ = 0x1F;
    configLatch_ = configCell_;
    eepromBase_ = parts::eepromBaseFor(part_, configLatch_);
    // Without a CONFIG register the arrays are on; with one, latch bit 0 turns EEPROM on and bit 1
    // EPROM, read only here at reset.
    eepromOn_ = part_.eepromSize > 0 && (!part_.hasConfig || (configLatch_ & 0x01));
    epromOn_ = part_.epromSize > 0 && (!part_.hasConfig || (configLatch_ & 0x02));

    tdrFull_ = shifting_ = shiftPhantom_ = false;
    flags_ = scsr::TDRE | scsr::TC;
    armed_ = 0;
    incoming_.clear();
    sent_.clear();

    // The timer restarts at zero ticks from the current cycle; now_ itself is not reset, so time
    // runs on across resets.
    timerBaseCycle_ = now_;
    timerBaseTicks_ = 0;
    tofClearedAt_ = 0;
    tcntLatched_ = false;
    copArmed_ = false;
    copDeadline_ = UINT64_MAX;
    copLogged_ = false;
    ++activity_;
    updateEventAt();
}

// Puts the SCI in the state given by the part's handOver table, with BAUD and SCCR2 from it and
// everything queued dropped. A non-zero txBusy models a last character still on the line: a
// phantom shift that keeps TC clear until it ends but never reaches sent_. The COP deadline is
// also started here; reset leaves it at UINT64_MAX.
void Chip::handOver(uint64_t txBusy) {
    regs_[reg::BAUD] = part_.handOver.baud;
    regs_[reg::SCCR2] = part_.handOver.sccr2;
    flags_ = scsr::TDRE | scsr::TC;
    armed_ = 0;
    tdrFull_ = shifting_ = shiftPhantom_ = false;
    incoming_.clear();
    sent_.clear();
    if (txBusy > 0) {
        shifting_ = shiftPhantom_ = true;
        shiftEnd_ = now_ + txBusy;
        shiftBaud_ = sciBaud();
        flags_ &= uint8_t(~scsr::TC);
    }
    copDeadline_ = now_ + copTimeout();
    copLogged_ = false;
    ++activity_;
    updateEventAt();
}

// Bytes outside RAM are skipped without a note; the address wraps at 16 bits.
void Chip::loadRam(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint16_t a = uint16_t(address + i);
        if (inRam(a)) ram_[a - part_.ramBase] = bytes[i];
    }
    ++activity_;
}

// Sets a cell directly, without the PPROG sequence and without marking it written. A CONFIG value
// resets the part so that the new value reaches the latch.
bool Chip::setPromByte(uint16_t address, uint8_t value) {
    if (part_.hasConfig && address == part_.regBase + reg::CONFIG) {
        configCell_ = value;
        reset();
        return true;
    }
    if (inEeprom(address)) {
        eeprom_[address - eepromBase_] = value;
        return true;
    }
    if (inEprom(address)) {
        eprom_[address - part_.epromBase] = value;
        return true;
    }
    return false;
}

// Checks only the EPROM array's bounds, not inEprom().
bool Chip::setEpromByte(uint16_t address, uint8_t value) {
    if (part_.epromSize == 0 || address < part_.epromBase || address - part_.epromBase >= part_.epromSize)
        return false;
    eprom_[address - part_.epromBase] = value;
    return true;
}

bool Chip::secured() const {
    return part_.hasConfig && hasSecurityOption(part_.alias) && !(configLatch_ & kConfigNosec);
}

// Every EEPROM cell and CONFIG are marked written, so prom() reports the erased contents.
void Chip::securityErase() {
    std::fill(eeprom_.begin(), eeprom_.end(), uint8_t(0xFF));
    std::fill(eepromWritten_.begin(), eepromWritten_.end(), true);
    configCell_ = 0xFF;
    configWritten_ = true;
    std::fill(ram_.begin(), ram_.end(), uint8_t(0xFF));
    ++activity_;
}

// Ranges are half-open, [start, end). EEPROM addresses are masked to 16 bits because eepromBase_ +
// i can pass $FFFF.
PromImage Chip::prom() const {
    PromImage img;
    for (size_t i = 0; i < eeprom_.size(); ++i) {
        img.bytes[(eepromBase_ + i) & 0xFFFF] = eeprom_[i];
        img.written[(eepromBase_ + i) & 0xFFFF] = eepromWritten_[i];
    }
    for (size_t i = 0; i < eprom_.size(); ++i) {
        img.bytes[part_.epromBase + i] = eprom_[i];
        img.written[part_.epromBase + i] = epromWritten_[i];
    }
    if (!eeprom_.empty()) img.ranges.emplace_back(eepromBase_, eepromBase_ + eeprom_.size());
    if (!eprom_.empty()) img.ranges.emplace_back(part_.epromBase, part_.epromBase + eprom_.size());
    // CONFIG appears in the image only after programming or securityErase has set configWritten_.
    if (configWritten_) {
        img.bytes[part_.regBase + reg::CONFIG] = configCell_;
        img.written[part_.regBase + reg::CONFIG] = true;
    }
    return img;
}

// ---- The memory map ----

uint8_t Chip::read(uint16_t a) {
    // Registers are tested first, so they take precedence over any array they overlap; unlike
    // peek, reads here have side effects.
    if (inRegisters(a)) return readRegister(uint8_t(a - part_.regBase));
    if (inRam(a)) return ram_[a - part_.ramBase];
    if (inEeprom(a)) {
        // While the latch bit is set the array reads as $FF; the note is given once until the
        // latch bit drops in writePprog.
        if (pprog_ & pprog::EELAT) {
            if (!latchReadLogged_) note(format("EEPROM $%04X read while EELAT is set: not readable", a));
            latchReadLogged_ = true;
            return 0xFF;
        }
        return eeprom_[a - eepromBase_];
    }
    if (inEprom(a)) {
        if (pprog_ & part_.epromLatch) {
            if (!latchReadLogged_) note(format("EPROM $%04X read while ELAT is set: not readable", a));
            latchReadLogged_ = true;
            return 0xFF;
        }
        return eprom_[a - part_.epromBase];
    }
    // Boot ROM and unmapped addresses behave the same for read and peek.
    return peek(a);
}

// A read without side effects: registers come from registerValue, so no TCNT latch is taken and no
// SCSR flags are armed.
uint8_t Chip::peek(uint16_t a) const {
    if (inRegisters(a)) return registerValue(uint8_t(a - part_.regBase));
    if (inRam(a)) return ram_[a - part_.ramBase];
    if (inEeprom(a)) return eeprom_[a - eepromBase_];
    if (inEprom(a)) return eprom_[a - part_.epromBase];
    if (inBootRom(a)) return bootRom_[a - 0xBF00];
    return 0xFF;  // nothing mapped
}

void Chip::write(uint16_t a, uint8_t v) {
    if (inRegisters(a)) {
        writeRegister(uint8_t(a - part_.regBase), v);
        return;
    }
    if (inRam(a)) {
        // Storing what a cell holds changes nothing a program sees: a polling
        // loop that calls a subroutine pushes the same return address each time.
        uint8_t& cell = ram_[a - part_.ramBase];
        // Only a change of value counts as activity.
        if (cell != v) ++activity_;
        cell = v;
        return;
    }
    // Any other write counts as activity, even one that ends up ignored.
    ++activity_;
    if (inEeprom(a)) {
        latchWrite(Target::Eeprom, a, v);
    } else if (inEprom(a)) {
        latchWrite(Target::Eprom, a, v);
    } else if (inBootRom(a)) {
        note(format("write $%02X to $%04X in the boot ROM: ignored", v, a));
    } else {
        note(format("write $%02X to $%04X: nothing there to write", v, a));
    }
}

// ---- The register block ----

uint8_t Chip::scsrValue() const { return flags_; }

// PPROG is tested before the switch because its offset depends on the part.
uint8_t Chip::registerValue(uint8_t off) const {
    if (off == pprogOffset_) return pprog_;
    switch (off) {
    case reg::TCNT:
    case reg::TCNT + 1: {
        // The high byte is live; the low byte comes from the latch taken when the high byte was
        // read, so reading high then low gives one consistent 16-bit value.
        uint16_t t = uint16_t(timerTicks(now_));
        if (off == reg::TCNT) return uint8_t(t >> 8);
        return tcntLatched_ ? tcntLatch_ : uint8_t(t);
    }
    case reg::TFLG2: {
        // TOF is set while the timer has wrapped past 16 bits more often than at the last clear:
        // at tick $12345 one wrap has passed, so with tofClearedAt_ 0 TOF reads set.
        bool tof = (timerTicks(now_) >> 16) > tofClearedAt_;
        return uint8_t((regs_[off] & 0x7F) | (tof ? 0x80 : 0));
    }
    case reg::SCSR: return scsrValue();
    case reg::SCDR: return rdr_;
    // On parts without BPROT or CONFIG these offsets act as plain storage.
    case reg::BPROT: return part_.hasBprot ? bprot_ : regs_[off];
    case reg::CONFIG: return part_.hasConfig ? configLatch_ : regs_[off];
    default: return regs_[off];
    }
}

uint8_t Chip::readRegister(uint8_t off) {
    uint8_t v = registerValue(off);
    switch (off) {
    case reg::TCNT:
        tcntLatch_ = uint8_t(timerTicks(now_));
        tcntLatched_ = true;
        ++activity_;
        break;
    case reg::TCNT + 1:
        tcntLatched_ = false;
        ++activity_;
        break;
    case reg::TFLG2: ++activity_; break;
    case reg::SCSR:
        ++scsrReads_;
        // A read arms exactly the flags set at that moment; a flag that rises before the SCDR
        // access is not armed and stays set.
        armed_ = v;
        break;
    case reg::SCDR:
        ++activity_;
        if (armed_ & kRxFlags) {
            flags_ &= uint8_t(~(armed_ & kRxFlags));
            armed_ &= uint8_t(~kRxFlags);
        } else if (flags_ & scsr::RDRF) {
            note("SCDR read without reading SCSR first: RDRF stays set");
        }
        break;
    default: break;
    }
    return v;
}

void Chip::writeRegister(uint8_t off, uint8_t v) {
    // Writing $55 arms the COP service and a following $AA restarts the deadline; $AA without $55
    // does nothing, and other values leave the armed state as is. COPRST writes do not count as
    // activity.
    if (off == reg::COPRST) {
        ++copWrites_;
        if (v == 0x55) {
            copArmed_ = true;
        } else if (v == 0xAA && copArmed_) {
            copArmed_ = false;
            copDeadline_ = now_ + copTimeout();
            copLogged_ = false;
            updateEventAt();
        }
        return;
    }
    ++activity_;
    if (off == pprogOffset_) {
        writePprog(v);
        return;
    }
    switch (off) {
    case reg::TCNT:
    case reg::TCNT + 1: return;  // writable in test modes only
    case reg::TMSK2:
        // The timer is rebased at the current tick before the prescaler bits change, so ticks
        // counted so far keep the old rate.
        timerBaseTicks_ = timerTicks(now_);
        timerBaseCycle_ = now_;
        regs_[off] = v;
        return;
    case reg::TFLG2:
        // TFLG2 bits clear where 1s are written; clearing TOF records the current wrap count.
        if (v & 0x80) tofClearedAt_ = timerTicks(now_) >> 16;
        regs_[off] &= uint8_t(~v);
        return;
    case reg::BAUD:
        // A speed change mid-character is noted and applied to the character in flight through
        // shiftBaud_; shiftEnd_ stays as it was.
        if (v != regs_[off] && shifting_) {
            if (shiftPhantom_) {
                note(format("BAUD $%02X while the loader's last echo is still being sent (TC not awaited): "
                            "it leaves garbled",
                            v));
            } else {
                note(format("BAUD $%02X while $%02X is being sent: it leaves garbled", v, shiftValue_));
            }
            regs_[off] = v;
            shiftBaud_ = sciBaud();
            return;
        }
        regs_[off] = v;
        return;
    case reg::SCCR2: {
        // Only a 0-to-1 change of TE starts a character waiting in TDR.
        bool teOn = !(regs_[off] & sccr2::TE) && (v & sccr2::TE);
        regs_[off] = v;
        if (teOn && tdrFull_ && !shifting_) startShift();
        return;
    }
    case reg::SCSR: return;  // read only
    case reg::SCDR: {
        // Only TDRE and TC armed by an earlier SCSR read are cleared; a byte already waiting in
        // TDR is overwritten.
        uint8_t clear = armed_ & (scsr::TDRE | scsr::TC);
        armed_ &= uint8_t(~(scsr::TDRE | scsr::TC));
        if (tdrFull_) note(format("SCDR written while $%02X still waits to be sent: $%02X lost", tdr_, tdr_));
        tdr_ = v;
        tdrFull_ = true;
        flags_ &= uint8_t(~clear);
        if ((regs_[reg::SCCR2] & sccr2::TE) && !shifting_) startShift();
        return;
    }
    case reg::BPROT:
        if (part_.hasBprot) bprot_ = v & 0x1F;
        else regs_[off] = v;
        return;
    case reg::INIT:
        // The INIT value is never stored; only a change is noted.
        if (v != regs_[off])
            note(format("INIT $%02X: moving RAM or the registers is not modelled; the map stays", v));
        return;
    case reg::CONFIG:
        // CONFIG goes through the same latch as EEPROM, keyed to its register address.
        if (part_.hasConfig) latchWrite(Target::Config, uint16_t(part_.regBase + off), v);
        else regs_[off] = v;
        return;
    default: regs_[off] = v; return;
    }
}

// ---- EEPROM and EPROM programming ----

void Chip::writePprog(uint8_t v) {
    // While the program bit is on, any write that keeps it on changes nothing. Turning it on needs
    // the latch bit set by an earlier write, and turning it off programs the latched byte with the
    // time it was on. A working sequence: write EELAT, then EELAT|EEPGM, wait, then EELAT.
    const uint8_t old = pprog_;
    const uint8_t program = uint8_t(pprog::EEPGM | (part_.epromSize ? part_.epromProgram : 0));
    const uint8_t latch = uint8_t(pprog::EELAT | (part_.epromSize ? part_.epromLatch : 0));
    const bool wasOn = old & program, on = v & program;
    if (wasOn && on) {
        if ((v ^ old) & ~program)
            note(format("PPROG $%02X while programming: only turning the program bit off ends it", v));
        return;
    }
    if (!wasOn && on) {
        if (!(old & latch)) {
            note(format("PPROG $%02X: the program bit without its latch bit set by an earlier write: "
                        "not turned on",
                        v));
            // Only the program bit is dropped; the other bits of v are still stored.
            v &= uint8_t(~program);
        } else {
            programOnAt_ = now_;
        }
    }
    if (wasOn && !on) finishProgramming(now_ - programOnAt_);
    pprog_ = v;
    // Dropping a latch bit forgets the latched target.
    if ((old & latch) && !(v & latch)) {
        latched_ = Target::None;
        latchReadLogged_ = false;
    }
}

// The write is ignored without the latch bit or while programming; a second write replaces the
// first address and data.
void Chip::latchWrite(Target t, uint16_t address, uint8_t value) {
    const bool eprom = t == Target::Eprom;
    const uint8_t latch = eprom ? part_.epromLatch : pprog::EELAT;
    const uint8_t program = eprom ? part_.epromProgram : pprog::EEPGM;
    const char* what = t == Target::Config ? "CONFIG" : eprom ? "EPROM" : "EEPROM";
    if (!(pprog_ & latch)) {
        note(format("write $%02X to %s $%04X without %s set: ignored", value, what, address,
                    eprom ? "ELAT" : "EELAT"));
        return;
    }
    if (pprog_ & program) {
        note(format("write $%02X to %s $%04X while programming: ignored", value, what, address));
        return;
    }
    if (latched_ != Target::None)
        note(format("second write while the latch holds $%04X: $%04X takes its place", latchAddress_, address));
    latched_ = t;
    latchAddress_ = address;
    latchData_ = value;
}

// The EEPROM offset walks the four block sizes: with sizes 32 and 96, offset 40 falls in block 1
// and is guarded by bit 1. Offsets beyond the four blocks are unprotected; CONFIG uses bit 4.
bool Chip::bprotProtects(Target t, uint16_t address) const {
    if (!part_.hasBprot) return false;
    if (t == Target::Config) return bprot_ & 0x10;
    int off = address - eepromBase_, start = 0;
    for (int k = 0; k < 4; ++k) {
        if (off < start + part_.bprotBlocks[size_t(k)]) return bprot_ & (1 << k);
        start += part_.bprotBlocks[size_t(k)];
    }
    return false;
}

// latched_ is not cleared here, so turning the program bit on again programs the same byte until
// the latch bit drops.
void Chip::finishProgramming(uint64_t onFor) {
    const Target t = latched_;
    const uint16_t a = latchAddress_;
    const uint8_t data = latchData_;
    if (t == Target::None) {
        note("program bit turned off with nothing latched: nothing programmed");
        return;
    }
    if (t == Target::Eprom) {
        if (!vpp_) {
            note(format("EPROM $%04X: EPGM without the programming voltage on XIRQ/VPP: unchanged", a));
            return;
        }
        // The EPROM needs both the programming voltage and a pulse of at least epromPulseCycles.
        if (onFor < uint64_t(part_.epromPulseCycles)) {
            note(format("EPROM $%04X: EPGM on for %.3f ms, under %.3f ms: unchanged", a, ms(onFor),
                        ms(uint64_t(part_.epromPulseCycles))));
            return;
        }
        uint8_t& cell = eprom_[a - part_.epromBase];
        if (data & ~cell)
            note(format("EPROM $%04X: $%02X over $%02X needs 0 bits turned to 1, which only erasing could do: "
                        "they stay 0",
                        a, data, cell));
        // Programming only clears bits: $0F over $F3 leaves $03.
        cell &= data;
        epromWritten_[a - part_.epromBase] = true;
        return;
    }
    const char* what = t == Target::Config ? "CONFIG" : "EEPROM";
    if (onFor < uint64_t(kEepromPulseCycles)) {
        note(format("%s $%04X: EEPGM on for %.3f ms, under %.3f ms: unchanged", what, a, ms(onFor),
                    ms(uint64_t(kEepromPulseCycles))));
        return;
    }
    // pprog_ still holds the value in effect while programming, because writePprog stores the new
    // value only after this returns, so ERASE, BYTE and ROW are read from that value.
    const uint8_t mode = pprog_;
    if (t == Target::Config) {
        if (bprotProtects(t, a)) {
            note(format("CONFIG $%04X: protected by BPROT (PTCON): unchanged", a));
            return;
        }
        if (mode & pprog::ERASE) {
            configCell_ = 0xFF;
        } else {
            if (data & ~configCell_)
                note(format("CONFIG $%04X: $%02X over $%02X without erasing: the 0 bits stay 0", a, data,
                            configCell_));
            configCell_ &= data;
        }
        configWritten_ = true;
        return;
    }
    if (mode & pprog::ERASE) {
        // Bulk erase is the default; BYTE wins over ROW when both are set.
        int first = 0, count = int(eeprom_.size());  // bulk
        const char* kind = "bulk erase";
        if (mode & pprog::BYTE) {
            first = a - eepromBase_;
            count = 1;
            kind = "byte erase";
        } else if (mode & pprog::ROW) {
            first = (a - eepromBase_) & ~(kRowBytes - 1);
            count = kRowBytes;
            kind = "row erase";
        }
        int blocked = 0;
        // Protection is checked cell by cell, so a bulk erase can clear some blocks and leave
        // others.
        for (int i = first; i < first + count; ++i) {
            if (bprotProtects(t, uint16_t(eepromBase_ + i))) {
                ++blocked;
                continue;
            }
            eeprom_[size_t(i)] = 0xFF;
            eepromWritten_[size_t(i)] = true;
        }
        if (blocked)
            note(format("EEPROM $%04X: %s: %d of %d cells protected by BPROT, unchanged", a, kind, blocked, count));
        return;
    }
    if (bprotProtects(t, a)) {
        note(format("EEPROM $%04X: protected by BPROT: unchanged", a));
        return;
    }
    uint8_t& cell = eeprom_[a - eepromBase_];
    if (data & ~cell)
        note(format("EEPROM $%04X: $%02X over $%02X without erasing: the 0 bits stay 0", a, data, cell));
    cell &= data;
    eepromWritten_[a - eepromBase_] = true;
}

// ---- SCI ----

int Chip::sciBitCycles() const {
    // One bit lasts 16 × SCP prescale × 2^SCR cycles: BAUD $30 selects prescale 13 and SCR 0,
    // giving 208 cycles.
    static constexpr int kScp[4] = {1, 3, 4, 13};
    uint8_t b = regs_[reg::BAUD];
    return 16 * kScp[(b >> 4) & 3] * (1 << (b & 7));
}

// SCCR1 bit 4 selects nine data bits: 11 bit times per character instead of 10.
int Chip::sciCharCycles() const { return sciBitCycles() * ((regs_[reg::SCCR1] & 0x10) ? 11 : 10); }

int Chip::sciBaud() const {
    int bit = sciBitCycles();
    // Adding half a bit before dividing rounds to the nearest baud.
    return int((kEClockHz + bit / 2) / bit);
}

// TDRE sets at once because TDR is empty again while the shifter works.
void Chip::startShift() {
    shiftValue_ = tdr_;
    tdrFull_ = false;
    flags_ |= scsr::TDRE;
    shifting_ = true;
    shiftPhantom_ = false;
    shiftEnd_ = now_ + uint64_t(sciCharCycles());
    shiftBaud_ = sciBaud();
    updateEventAt();
}

// Arrival times never decrease: a character cannot finish before one queued ahead of it.
void Chip::receive(uint8_t value, bool framingError, uint64_t stopEnd) {
    if (!incoming_.empty()) stopEnd = std::max(stopEnd, incoming_.back().at);
    incoming_.push_back(Incoming{value, framingError, stopEnd});
    updateEventAt();
}

// The swap hands over the list and leaves sent_ empty.
std::vector<SciChar> Chip::takeSent() {
    std::vector<SciChar> out;
    out.swap(sent_);
    return out;
}

bool Chip::irq() const {
    const uint8_t c = regs_[reg::SCCR2];
    return ((c & sccr2::TIE) && (flags_ & scsr::TDRE)) || ((c & sccr2::TCIE) && (flags_ & scsr::TC)) ||
           ((c & sccr2::RIE) && (flags_ & (scsr::RDRF | scsr::OR))) || ((c & sccr2::ILIE) && (flags_ & scsr::IDLE));
}

uint64_t Chip::nextEvent() const {
    uint64_t t = shifting_ ? shiftEnd_ : UINT64_MAX;
    if (!incoming_.empty()) t = std::min(t, incoming_.front().at);
    return t;
}

// eventAt_ includes the COP deadline; nextEvent() covers the SCI only.
void Chip::updateEventAt() { eventAt_ = std::min(nextEvent(), copDeadline_); }

// When the idle loop services the COP, the deadline is pushed past the skipped span so it does not
// fire, before advance() runs for the skipped cycles.
void Chip::skipIdle(uint64_t cycle, bool loopServicesCop) {
    if (cycle <= now_) return;
    if (loopServicesCop && copDeadline_ != UINT64_MAX) {
        copDeadline_ = cycle + copTimeout();
        updateEventAt();
    }
    advance(cycle - now_);
}

void Chip::runEvents() {
    for (;;) {
        const uint64_t tx = shifting_ ? shiftEnd_ : UINT64_MAX;
        const uint64_t rx = incoming_.empty() ? UINT64_MAX : incoming_.front().at;
        // On ties the transmitter is handled first, then the receiver, then the COP.
        const uint64_t first = std::min({tx, rx, copDeadline_});
        if (first > now_) break;
        if (first == tx) {
            if (!shiftPhantom_) sent_.push_back(SciChar{shiftValue_, shiftEnd_, shiftBaud_});
            shifting_ = shiftPhantom_ = false;
            if (tdrFull_ && (regs_[reg::SCCR2] & sccr2::TE)) {
                const uint64_t at = now_;
                // now_ is set back to the end of the previous character for startShift, so the
                // next one's shiftEnd_ counts from there, not from when runEvents ran.
                now_ = tx;  // the next character follows at once
                startShift();
                now_ = at;
            } else {
                flags_ |= scsr::TC;
            }
        } else if (first == rx) {
            Incoming c = incoming_.front();
            incoming_.pop_front();
            if (!(regs_[reg::SCCR2] & sccr2::RE)) {
                note(format("$%02X received with the receiver off: lost", c.value));
            } else if (flags_ & scsr::RDRF) {
                // On overrun the old byte stays in rdr_ and the new one is lost.
                flags_ |= scsr::OR;
                note(format("overrun: $%02X lost, SCDR still holds $%02X", c.value, rdr_));
            } else {
                rdr_ = c.value;
                flags_ |= scsr::RDRF;
                if (c.framingError) flags_ |= scsr::FE;
            }
        } else {
            if (!copLogged_)
                note(format("the COP would reset the part now: COPRST not serviced for %.1f ms (the COP is off "
                            "in bootstrap mode)",
                            ms(copTimeout())));
            copLogged_ = true;
            // The deadline repeats each period but is noted once; continue skips the activity
            // count.
            copDeadline_ += copTimeout();
            updateEventAt();
            continue;
        }
        ++activity_;
        updateEventAt();
    }
    updateEventAt();
}

// ---- Timer and COP ----

uint64_t Chip::timerTicks(uint64_t at) const {
    // Ticks are the base plus elapsed cycles over the prescaler: with TMSK2 bits 2 (divide by 8),
    // 800 cycles add 100 ticks.
    static constexpr int kPrescale[4] = {1, 4, 8, 16};
    return timerBaseTicks_ + (at - timerBaseCycle_) / uint64_t(kPrescale[regs_[reg::TMSK2] & 3]);
}

// OPTION bits 1-0 select 2^15, 2^17, 2^19 or 2^21 cycles.
uint64_t Chip::copTimeout() const { return uint64_t(1) << (15 + 2 * (regs_[reg::OPTION] & 3)); }

void Chip::note(const std::string& line) {
    // Prefixes the current time in milliseconds; does nothing when no log callback is set.
    if (log) log(format("%.3f ms: ", ms(now_)) + line);
}

}  // namespace sim
