// sim::Chip: one HC11 part as the core's Bus - RAM, the register block, the
// EEPROM and EPROM, the boot ROM's vectors - with the on-chip devices a
// talker uses, their time kept in E cycles (2 MHz).
//
// Time: the owner advances the chip by the cycles each instruction took
// (advance) and may jump over a stretch in which nothing but time changes
// (skipIdle). Device events happen at their cycle: a received character
// reaches SCDR at the end of its stop bit; a character written to SCDR
// leaves the shift register one character time after it entered it.
//
// Devices:
//   SCI     BAUD (baud = E / (16 * SCP * SCR)), SCCR1 (M: nine data bits),
//           SCCR2 (TE, RE and the interrupt enables), SCSR, SCDR. TDRE and
//           TC clear by reading SCSR with the flag set, then writing SCDR;
//           RDRF, OR, FE by reading SCSR, then reading SCDR. A character
//           received while RDRF is still set is lost and sets OR. The line
//           side (what the far end's characters look like to this SCI) is
//           the owner's: receive() takes characters as the SCI made them out.
//   Timer   TCNT free running at E / prescaler (TMSK2 PR1:0, default 1),
//           the high byte's read latching the low byte; TOF in TFLG2. Output
//           compares and input captures are plain registers.
//   COP     COPRST takes $55 then $AA. The COP is off in bootstrap mode
//           (DISR); when it would have reset the part, a line is logged.
//   EEPROM  erased cells read $FF and programming only clears bits. PPROG:
//           EELAT before EEPGM (never both in one write), one latched write,
//           byte, row or bulk erase, CONFIG programmed like a cell. The cell
//           changes only if EEPGM was on for at least 10 ms of E time when it
//           is turned off, and only where BPROT leaves it unprotected.
//   EPROM   the latch bit, a write, then the program bit for at least the
//           part's pulse time, with the programming voltage present (Options
//           vpp); only clears bits, never erased.
// CONFIG reads the value latched at reset, which also places a movable
// EEPROM and switches EEPROM (EEON) and EPROM (ROMON) on.
//
// Every rule a program breaks (a write without the latch, a short pulse, a
// protected cell, no programming voltage, a 0 bit that should become 1, a
// write where nothing can be written, SCDR written over an unsent character,
// an overrun, ...) is logged as one line of text and otherwise behaves as
// the part would: the cell stays as it was, the character is lost.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sim/core.h"
#include "sim/parts.h"

namespace sim {

// The PROM as a 64 KB view: EEPROM, EPROM (and CONFIG, once programmed) at
// their addresses, FF elsewhere; `written` marks every cell a completed
// program or erase operation reached since the part was made.
// `ranges` are the part's EEPROM and EPROM as [first, first + size).
struct PromImage {
    std::array<uint8_t, 0x10000> bytes;
    std::array<bool, 0x10000> written;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    PromImage() {
        bytes.fill(0xFF);
        written.fill(false);
    }
};

// A character the SCI put on the line: `at` is the end of its stop bit.
struct SciChar {
    uint8_t value;
    uint64_t at;
    int baud;  // the rate it was sent at (the rate at its end, if BAUD changed under it)
};

class Chip final : public Bus {
public:
    Chip(const PartMap& part, bool vpp);
    const PartMap& part() const { return part_; }

    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    // What a read would return, without a read's side effects.
    uint8_t peek(uint16_t address) const;

    // Registers to their reset state (BPROT set, PPROG clear, the SCI idle,
    // CONFIG latched again); RAM, EEPROM and EPROM keep their contents.
    void reset();
    // The state the boot ROM leaves when it jumps away: BAUD and SCCR2 from
    // the part's table, nothing received, the transmitter idle or still busy
    // for `txBusy` cycles with the loader's last echo (which the owner sends
    // itself); the COP's time starts.
    void handOver(uint64_t txBusy);
    // The loader's stores into RAM.
    void loadRam(uint16_t address, const std::vector<uint8_t>& bytes);
    // Start contents of an EEPROM or EPROM cell or CONFIG, as if programmed
    // before power-on; false if the address holds none of them.
    bool setPromByte(uint16_t address, uint8_t value);
    // The same for an EPROM cell only, wherever CONFIG maps the EPROM.
    bool setEpromByte(uint16_t address, uint8_t value);
    // Secured: a part with the security option whose latched CONFIG has NOSEC clear.
    bool secured() const;
    // What the boot ROM of a secured part does before it takes a download:
    // EEPROM and the CONFIG cell erased (CONFIG still reads the latched
    // value until reset), RAM written with FF.
    void securityErase();

    // Time.
    uint64_t now() const { return now_; }
    void advance(uint64_t cycles) {
        now_ += cycles;
        if (now_ >= eventAt_) runEvents();
    }
    // The cycle of the next SCI event (a character in or out), or UINT64_MAX.
    uint64_t nextEvent() const;
    // Moves time on to `cycle` while the program only waits in a loop that
    // changes nothing; a loop that writes COPRST keeps the COP serviced.
    void skipIdle(uint64_t cycle, bool loopServicesCop);

    // SCI.
    int sciBitCycles() const;
    int sciCharCycles() const;
    int sciBaud() const;  // rounded
    bool transmitting() const { return shifting_ || tdrFull_; }
    // A character from the line as this SCI made it out, complete at `stopEnd`.
    void receive(uint8_t value, bool framingError, uint64_t stopEnd);
    // Characters whose last bit has left, oldest first; taken once.
    std::vector<SciChar> takeSent();
    bool hasSent() const { return !sent_.empty(); }
    bool irq() const;

    // For telling a program that only polls from one that works: counts of
    // SCSR reads and COPRST writes, and of everything else that could change
    // what a program sees (other writes, timer reads, SCI events).
    uint64_t scsrReads() const { return scsrReads_; }
    uint64_t copWrites() const { return copWrites_; }
    uint64_t activity() const { return activity_; }

    // Where things are, as mapped now.
    bool inRam(uint16_t a) const { return a >= part_.ramBase && a < part_.ramBase + part_.ramSize; }
    bool inRegisters(uint16_t a) const { return a >= part_.regBase && a < part_.regBase + 0x40; }
    bool inEeprom(uint16_t a) const {
        return eepromOn_ && a >= eepromBase_ && a < eepromBase_ + part_.eepromSize;
    }
    bool inEprom(uint16_t a) const {
        return epromOn_ && a >= part_.epromBase && a < part_.epromBase + part_.epromSize;
    }
    bool inBootRom(uint16_t a) const { return a >= part_.bootRomBase && a <= 0xBFFF; }
    uint16_t eepromBase() const { return eepromBase_; }

    PromImage prom() const;

    // One line per broken rule or notable device event, with the part time.
    std::function<void(const std::string&)> log;

private:
    enum class Target { None, Eeprom, Config, Eprom };

    uint8_t readRegister(uint8_t off);
    void writeRegister(uint8_t off, uint8_t v);
    uint8_t registerValue(uint8_t off) const;
    uint8_t scsrValue() const;
    void writePprog(uint8_t v);
    void finishProgramming(uint64_t onFor);
    void latchWrite(Target t, uint16_t address, uint8_t value);
    bool bprotProtects(Target t, uint16_t address) const;
    void startShift();
    void runEvents();
    void updateEventAt();
    uint64_t timerTicks(uint64_t at) const;
    uint64_t copTimeout() const;
    void note(const std::string& line);

    const PartMap& part_;
    const bool vpp_;
    uint64_t now_ = 0;
    uint64_t eventAt_ = UINT64_MAX;

    std::vector<uint8_t> ram_;
    std::vector<uint8_t> eeprom_, eprom_;
    std::vector<bool> eepromWritten_, epromWritten_;
    uint8_t configCell_ = 0xFF, configLatch_ = 0xFF;
    bool configWritten_ = false;
    uint16_t eepromBase_ = 0;
    bool eepromOn_ = false, epromOn_ = false;
    std::array<uint8_t, 0x40> regs_{};
    std::array<uint8_t, 0x100> bootRom_{};
    uint8_t pprogOffset_ = reg::PPROG;

    // PROM programming.
    uint8_t pprog_ = 0;
    uint64_t programOnAt_ = 0;
    Target latched_ = Target::None;
    uint16_t latchAddress_ = 0;
    uint8_t latchData_ = 0;
    bool latchReadLogged_ = false;
    uint8_t bprot_ = 0x1F;

    // SCI.
    uint8_t tdr_ = 0, rdr_ = 0;
    bool tdrFull_ = false, shifting_ = false, shiftPhantom_ = false;
    uint8_t shiftValue_ = 0;
    int shiftBaud_ = 0;
    uint64_t shiftEnd_ = 0;
    uint8_t flags_ = scsr::TDRE | scsr::TC;
    uint8_t armed_ = 0;  // SCSR flags seen by the last SCSR read, for the clearing sequences
    struct Incoming {
        uint8_t value;
        bool framingError;
        uint64_t at;
    };
    std::deque<Incoming> incoming_;
    std::vector<SciChar> sent_;

    // Timer and COP.
    uint64_t timerBaseCycle_ = 0, timerBaseTicks_ = 0;
    uint64_t tofClearedAt_ = 0;  // overflow count when TOF was last cleared
    uint8_t tcntLatch_ = 0;
    bool tcntLatched_ = false;
    bool copArmed_ = false;  // $55 written, $AA awaited
    uint64_t copDeadline_ = UINT64_MAX;
    bool copLogged_ = false;

    uint64_t scsrReads_ = 0, copWrites_ = 0, activity_ = 0;
};

}  // namespace sim
