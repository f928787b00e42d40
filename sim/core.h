// The HC11 CPU core: every opcode of the four opcode pages (sim/opcodes.h)
// with the reference manual's E cycles and condition code rules, and the
// interrupt sequence for IRQ, XIRQ, SWI and the illegal-opcode trap.
//
// The core is pure: everything it reads or writes goes through a Bus (the
// part's memory map with its devices), and its only time is its cycle
// counter. Every read an instruction makes is one the instruction needs
// (no dummy cycles on the bus), so a device register with a read side
// effect sees exactly the reads the program asks for.
//
// Interrupts: before each instruction a pending, unmasked XIRQ (X clear)
// or IRQ (I clear) stacks the frame (unless WAI already stacked it), sets
// I (and X for XIRQ) and loads PC from its vector at vectorBase + 0x34 or
// + 0x32. The frame, from the top of the stack down, is PCL PCH IYL IYH
// IXL IXH A B CCR; SP is left below CCR. SWI (+0x36) and an undefined
// opcode (+0x38) stack the same frame; the trap stacks the address of the
// undefined opcode's first byte (its prefix, if any).
//
// X can only be cleared by TAP and RTI: once clear, they leave it clear.
// STOP with S set is a NOP; with S clear the core stops until XIRQ (taken
// when X is clear, else execution goes on after STOP) or an unmasked IRQ.
#pragma once

#include <cstdint>

namespace sim {

// What the core reads and writes: the part's memory map with its devices.
class Bus {
public:
    virtual ~Bus() = default;
    virtual uint8_t read(uint16_t address) = 0;
    virtual void write(uint16_t address, uint8_t value) = 0;
};

namespace flag {
constexpr uint8_t S = 0x80, X = 0x40, H = 0x20, I = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;
}

// Vector offsets from Core::vectorBase.
namespace vectors {
constexpr uint16_t Irq = 0x32, Xirq = 0x34, Swi = 0x36, IllegalOpcode = 0x38, Cop = 0x3A, ClockMonitor = 0x3C,
                   Reset = 0x3E;
}

struct CpuState {
    uint8_t a = 0, b = 0;
    uint16_t x = 0, y = 0, sp = 0, pc = 0;
    uint8_t ccr = 0xD0;  // S X H I N Z V C, bit 7 = S
    uint16_t d() const { return static_cast<uint16_t>(a << 8 | b); }
    void setD(uint16_t v) {
        a = static_cast<uint8_t>(v >> 8);
        b = static_cast<uint8_t>(v);
    }
};

class Core {
public:
    explicit Core(Bus& bus) : bus_(bus) {}
    CpuState s;
    uint64_t cycles = 0;            // E cycles run since construction
    uint16_t vectorBase = 0xFFC0;   // $BFC0 in bootstrap/special modes (vectors at base + 0x00..0x3F)
    // Runs one instruction (or takes a pending interrupt, or one idle E cycle
    // while in WAI/STOP); returns the E cycles it took and adds them to cycles.
    int step();
    // Interrupt lines, level-sensitive, held by devices: IRQ (masked by I),
    // XIRQ (masked by X). The SCI etc. use irq(true/false).
    void setIrq(bool level) { irq_ = level; }
    void setXirq(bool level) { xirq_ = level; }
    void reset();                   // loads PC from vectorBase + 0x3E, sets S, X, I
    bool waiting() const { return waiting_; }   // in WAI
    bool stopped() const { return stopped_; }   // in STOP
    uint8_t lastOpcode() const { return lastOpcode_; }  // the opcode byte proper, after any prefix

    // For traces and logs: the prefix of the last instruction run (0, $18,
    // $1A or $CD) and the address of its first byte. An interrupt or an
    // idle cycle leaves them as they were.
    uint8_t lastPrefix() const { return lastPrefix_; }
    uint16_t lastPc() const { return lastPc_; }
    bool irqLine() const { return irq_; }
    bool xirqLine() const { return xirq_; }

    // E cycles of an interrupt taken while running (the SWI sequence) and
    // of one taken from WAI, whose stacking WAI has already done.
    static constexpr int kInterruptCycles = 14;
    static constexpr int kInterruptFromWaitCycles = 3;

private:
    uint8_t read(uint16_t a) { return bus_.read(a); }
    void write(uint16_t a, uint8_t v) { bus_.write(a, v); }
    uint16_t read16(uint16_t a) { return static_cast<uint16_t>(read(a) << 8 | read(static_cast<uint16_t>(a + 1))); }
    void write16(uint16_t a, uint16_t v) {
        write(a, static_cast<uint8_t>(v >> 8));
        write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v));
    }
    uint8_t fetch() { return read(s.pc++); }
    void push8(uint8_t v) { write(s.sp--, v); }
    void push16(uint16_t v) {
        push8(static_cast<uint8_t>(v));
        push8(static_cast<uint8_t>(v >> 8));
    }
    uint8_t pull8() { return read(++s.sp); }
    uint16_t pull16() {
        const uint8_t hi = pull8();
        return static_cast<uint16_t>(hi << 8 | pull8());
    }
    void stackFrame();
    void vectorTo(uint16_t offset) { s.pc = read16(static_cast<uint16_t>(vectorBase + offset)); }
    int takeInterrupt();
    int idle();
    int trap(uint16_t start, int prefixBytes);

    Bus& bus_;
    bool irq_ = false, xirq_ = false;
    bool waiting_ = false, stopped_ = false;
    uint8_t lastOpcode_ = 0, lastPrefix_ = 0;
    uint16_t lastPc_ = 0;
};

}  // namespace sim
