// The HC11 core: decode through the opcode table, one switch over the
// mnemonic, the condition code rules of the manual's instruction glossary.
#include "sim/core.h"

#include "sim/opcodes.h"

namespace sim {

namespace {

using namespace flag;
using Mn = Mnemonic;

// The four arithmetic flags; helpers that set flags through this mask leave H, I, X and S as they
// were.
constexpr uint8_t kNZVC = N | Z | V | C;

// N from bit 7 and Z from an all-zero result, never both: $80 gives N alone, $00 gives Z alone.
constexpr uint8_t nz8(uint8_t r) { return static_cast<uint8_t>((r & 0x80 ? N : 0) | (r == 0 ? Z : 0)); }
constexpr uint8_t nz16(uint16_t r) { return static_cast<uint8_t>((r & 0x8000 ? N : 0) | (r == 0 ? Z : 0)); }

// Sets the flags in `mask` to `flags`, leaving the others.
inline void setFlags(uint8_t& cc, uint8_t mask, uint8_t flags) {
    // Bits of `flags` outside `mask` would be ORed in as well, so every caller keeps `flags`
    // within `mask`. Example: cc $DB, mask N|Z|V, flags Z gives $D1 | $04 = $D5, and C stays set.
    cc = static_cast<uint8_t>((cc & ~mask) | flags);
}

// Loads, stores, logic and transfers: N and Z from the result, V cleared.
inline uint8_t logic8(uint8_t& cc, uint8_t r) {
    setFlags(cc, N | Z | V, nz8(r));
    return r;
}
inline uint16_t logic16(uint8_t& cc, uint16_t r) {
    setFlags(cc, N | Z | V, nz16(r));
    return r;
}

// ADD, ADC, ABA: H is the carry out of bit 3.
inline uint8_t add8(uint8_t& cc, uint8_t a, uint8_t m, unsigned carry) {
    // The sum is kept unnarrowed up to $1FF, so bit 8 is the carry out of bit 7; `carry` is 0 or 1
    // (ADC passes the C flag as a bool).
    const unsigned r = a + m + carry;
    const uint8_t r8 = static_cast<uint8_t>(r);
    uint8_t f = nz8(r8);
    // A result bit 4 that differs from the XOR of the operands' bit 4 means a carry came into bit
    // 4. Example: $0F + $01 = $10 gives $0F ^ $01 ^ $10 = $1E, so H is set.
    if ((a ^ m ^ r) & 0x10) f |= H;
    // Overflow only when both operands have the same sign and the result's sign differs: $7F + $01
    // = $80 gives ($7F^$80) & ($01^$80) = $81, so V is set.
    if ((a ^ r) & (m ^ r) & 0x80) f |= V;
    if (r & 0x100) f |= C;
    setFlags(cc, H | kNZVC, f);
    return r8;
}

// SUB, SBC, CMP, CBA, SBA, NEG: C is the borrow.
inline uint8_t sub8(uint8_t& cc, uint8_t a, uint8_t m, unsigned borrow) {
    // The unsigned subtraction wraps modulo 2^32, and any borrow leaves bit 8 set, since the
    // deficit is at most $100. Example: 0 - 1 = $FFFFFFFF, so r8 is $FF with C set.
    const unsigned r = a - m - borrow;
    const uint8_t r8 = static_cast<uint8_t>(r);
    uint8_t f = nz8(r8);
    // V when the operands differ in sign and the result's sign differs from `a`: $80 - $01 = $7F
    // sets V.
    if ((a ^ m) & (a ^ r) & 0x80) f |= V;
    if (r & 0x100) f |= C;
    setFlags(cc, kNZVC, f);
    return r8;
}

inline uint16_t add16(uint8_t& cc, uint16_t a, uint16_t m) {
    // The same rules at 16 bits: bit 16 of the 32-bit sum is the carry. H is not computed, and
    // ADDD leaves it alone.
    const uint32_t r = uint32_t{a} + m;
    const uint16_t r16 = static_cast<uint16_t>(r);
    uint8_t f = nz16(r16);
    if ((a ^ r) & (m ^ r) & 0x8000) f |= V;
    if (r & 0x10000) f |= C;
    setFlags(cc, kNZVC, f);
    return r16;
}

inline uint16_t sub16(uint8_t& cc, uint16_t a, uint16_t m) {
    // Wraps modulo 2^32 like sub8, so bit 16 is set exactly when m > a. Example: 0 - 1 gives $FFFF
    // with C set.
    const uint32_t r = uint32_t{a} - m;
    const uint16_t r16 = static_cast<uint16_t>(r);
    uint8_t f = nz16(r16);
    if ((a ^ m) & (a ^ r) & 0x8000) f |= V;
    if (r & 0x10000) f |= C;
    setFlags(cc, kNZVC, f);
    return r16;
}

// Shifts and rotates: C is the bit shifted out, V = N xor C.
inline uint8_t shiftFlags(uint8_t& cc, uint8_t r, bool carry) {
    // V comes from the result's bit 7 and the bit shifted out. Example: ASL of $40 gives $80 with
    // C clear, so N and V are set.
    uint8_t f = nz8(r);
    if (carry) f |= C;
    if (((r & 0x80) != 0) != carry) f |= V;
    setFlags(cc, kNZVC, f);
    return r;
}

inline uint8_t asl8(uint8_t& cc, uint8_t m) { return shiftFlags(cc, static_cast<uint8_t>(m << 1), m & 0x80); }
// Bit 7 is copied back in, keeping the sign: $81 gives $C0 with C=1 and N=1, so V is clear.
inline uint8_t asr8(uint8_t& cc, uint8_t m) { return shiftFlags(cc, static_cast<uint8_t>((m >> 1) | (m & 0x80)), m & 1); }
inline uint8_t lsr8(uint8_t& cc, uint8_t m) { return shiftFlags(cc, static_cast<uint8_t>(m >> 1), m & 1); }
inline uint8_t rol8(uint8_t& cc, uint8_t m) {
    // `cc & C` is evaluated before shiftFlags overwrites cc, so the old C enters bit 0.
    return shiftFlags(cc, static_cast<uint8_t>((m << 1) | (cc & C)), m & 0x80);
}
inline uint8_t ror8(uint8_t& cc, uint8_t m) {
    // The old C is moved from bit 0 to bit 7 as it rotates in.
    return shiftFlags(cc, static_cast<uint8_t>((m >> 1) | ((cc & C) << 7)), m & 1);
}

// 0 - m sets C for any m other than 0; NEG of $80 gives $80 with V set.
inline uint8_t neg8(uint8_t& cc, uint8_t m) { return sub8(cc, 0, m, 0); }
inline uint8_t com8(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(~m);
    // COM always sets C and clears V.
    setFlags(cc, kNZVC, nz8(r) | C);
    return r;
}
inline uint8_t dec8(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m - 1);
    // V only when $80 goes to $7F. C is outside the mask, so loops that use DEC keep their carry.
    setFlags(cc, N | Z | V, static_cast<uint8_t>(nz8(r) | (m == 0x80 ? V : 0)));
    return r;
}
inline uint8_t inc8(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m + 1);
    // V only when $7F goes to $80; C is untouched.
    setFlags(cc, N | Z | V, static_cast<uint8_t>(nz8(r) | (r == 0x80 ? V : 0)));
    return r;
}
// TST clears V and C and sets N and Z from the operand.
inline void tst8(uint8_t& cc, uint8_t m) { setFlags(cc, kNZVC, nz8(m)); }
inline uint8_t clr8(uint8_t& cc) {
    // CLR leaves only Z set among N, Z, V and C.
    setFlags(cc, kNZVC, Z);
    return 0;
}

// Z only (INX, DEX, INY, DEY).
inline uint16_t zOnly(uint8_t& cc, uint16_t r) {
    // Only Z changes. Example: INX from $FFFF wraps to 0 and sets Z while N, V and C keep their
    // values.
    setFlags(cc, Z, r == 0 ? Z : 0);
    return r;
}

// TAP and RTI: every bit from `value` except that X, once clear, stays clear.
inline uint8_t keepXClear(uint8_t old, uint8_t value) { return static_cast<uint8_t>(value & (old | ~X)); }

}  // namespace

// push16 stores the low byte first at the higher address, so PCL ends up on top and CCR at the
// lowest address. That makes nine bytes, with SP left one below CCR, and RTI pulls them back in
// reverse order.
void Core::stackFrame() {
    push16(s.pc);
    push16(s.y);
    push16(s.x);
    push8(s.a);
    push8(s.b);
    push8(s.ccr);
}

void Core::reset() {
    waiting_ = stopped_ = false;
    s.ccr |= S | X | I;
    vectorTo(vectors::Reset);
}

int Core::idle() {
    cycles += 1;
    return 1;
}

// Called when a line is held or the core waits or stops. Returns the cycles
// taken (an interrupt or an idle cycle), or 0 to run the next instruction.
int Core::takeInterrupt() {
    // A line counts only when it is held and unmasked; XIRQ is masked by X, IRQ by I.
    const bool xirq = xirq_ && !(s.ccr & X);
    const bool irq = irq_ && !(s.ccr & I);
    if (stopped_) {
        // XIRQ held while X is set ends STOP with no stacking; returning 0 lets step() run the
        // instruction after STOP in the same call.
        if (xirq_ && (s.ccr & X)) {
            // XIRQ masked by X ends STOP without an interrupt: on after STOP.
            stopped_ = false;
            return 0;
        }
        // Still stopped: each call costs one idle E cycle until a line that can end STOP is held.
        if (!xirq && !irq) return idle();
        stopped_ = false;
    }
    // Nothing unmasked: WAI spends an idle cycle, while a held but masked line lets the next
    // instruction run.
    if (!xirq && !irq) return waiting_ ? idle() : 0;
    // WAI has already pushed the frame, so only the vector fetch remains: 3 cycles instead of 14.
    const bool stacked = waiting_;
    waiting_ = false;
    if (!stacked) stackFrame();
    // XIRQ wins when both lines are ready, and it masks both, while IRQ sets only I.
    s.ccr |= xirq ? (X | I) : I;
    vectorTo(xirq ? vectors::Xirq : vectors::Irq);
    const int c = stacked ? kInterruptFromWaitCycles : kInterruptCycles;
    cycles += static_cast<uint64_t>(c);
    return c;
}

int Core::trap(uint16_t start, int prefixBytes) {
    // PC is rewound so that the stacked return address is the undefined opcode's first byte,
    // prefix included.
    s.pc = start;
    stackFrame();
    s.ccr |= I;
    vectorTo(vectors::IllegalOpcode);
    // One extra cycle for a prefix byte: 15 cycles with a prefix, 14 without.
    const int c = kInterruptCycles + prefixBytes;
    cycles += static_cast<uint64_t>(c);
    return c;
}

int Core::step() {
    // Interrupts are polled only while a line is held or the core waits or stops; a 0 from
    // takeInterrupt falls through to a normal instruction.
    if (irq_ || xirq_ || waiting_ || stopped_) [[unlikely]] {
        if (const int c = takeInterrupt()) return c;
    }
    const uint16_t start = s.pc;
    uint8_t op = fetch();
    uint8_t prefix = 0;
    unsigned page = 0;
    // The three prefix bytes pick a table page: $18 $08 looks up index 1*256 + $08 = $108.
    if (op == 0x18 || op == 0x1A || op == 0xCD) [[unlikely]] {
        prefix = op;
        page = op == 0x18 ? 1 : op == 0x1A ? 2 : 3;
        op = fetch();
    }
    // These are recorded before the undefined-opcode check, so a trap is traced with its opcode
    // and address.
    lastOpcode_ = op;
    lastPrefix_ = prefix;
    lastPc_ = start;
    const DecodedOpcode d = kDecodedOpcodes[page * 256 + op];
    // A table entry with zero cycles marks an undefined opcode on that page.
    if (d.cycles == 0) [[unlikely]] return trap(start, prefix ? 1 : 0);

    // The effective address: the operand's own address for immediates, the
    // branch target for relative branches.
    uint16_t ea = 0;
    switch (d.mode) {
    case Mode::Inherent: break;
    // For immediates, ea is the operand's own address, so the same read(ea) path serves every
    // mode.
    case Mode::Immediate8: ea = s.pc++; break;
    case Mode::Immediate16: ea = s.pc; s.pc = static_cast<uint16_t>(s.pc + 2); break;
    // A direct address is one byte, so it reaches only $0000-$00FF. For bit modes, the mask and
    // branch offset are fetched later, in the mnemonic's case.
    case Mode::Direct: case Mode::BitDirect: case Mode::BitBranchDirect: ea = fetch(); break;
    case Mode::Extended: {
        const uint8_t hi = fetch();
        ea = static_cast<uint16_t>(hi << 8 | fetch());
        break;
    }
    case Mode::IndexedX: case Mode::BitIndexedX: case Mode::BitBranchX:
        // The offset is unsigned and the sum wraps at 16 bits: X = $FFF0 with offset $20 gives
        // $0010.
        ea = static_cast<uint16_t>(s.x + fetch());
        break;
    case Mode::IndexedY: case Mode::BitIndexedY: case Mode::BitBranchY:
        ea = static_cast<uint16_t>(s.y + fetch());
        break;
    case Mode::Relative: {
        // The offset is signed and taken from the PC after the offset byte: BRA $FE at $1000
        // targets $1002 - 2 = $1000.
        const auto offset = static_cast<int8_t>(fetch());
        ea = static_cast<uint16_t>(s.pc + offset);
        break;
    }
    }

    uint8_t& cc = s.ccr;
    const auto branch = [&](bool taken) {
        if (taken) s.pc = ea;
    };
    // The flags before the instruction; ADC and SBC take their carry from this copy, and the
    // conditional branches test it.
    const bool n = cc & N, z = cc & Z, v = cc & V, c = cc & C;

    switch (d.mnemonic) {
    // Loads and stores.
    case Mn::LDAA: s.a = logic8(cc, read(ea)); break;
    case Mn::LDAB: s.b = logic8(cc, read(ea)); break;
    case Mn::LDD: s.setD(logic16(cc, read16(ea))); break;
    case Mn::LDS: s.sp = logic16(cc, read16(ea)); break;
    case Mn::LDX: s.x = logic16(cc, read16(ea)); break;
    case Mn::LDY: s.y = logic16(cc, read16(ea)); break;
    // Stores set N and Z from the stored value and clear V, like loads.
    case Mn::STAA: write(ea, logic8(cc, s.a)); break;
    case Mn::STAB: write(ea, logic8(cc, s.b)); break;
    case Mn::STD: write16(ea, logic16(cc, s.d())); break;
    case Mn::STS: write16(ea, logic16(cc, s.sp)); break;
    case Mn::STX: write16(ea, logic16(cc, s.x)); break;
    case Mn::STY: write16(ea, logic16(cc, s.y)); break;

    // Arithmetic and logic with a memory operand.
    case Mn::ADDA: s.a = add8(cc, s.a, read(ea), 0); break;
    case Mn::ADDB: s.b = add8(cc, s.b, read(ea), 0); break;
    // The bool `c` converts to 0 or 1 as the carry in.
    case Mn::ADCA: s.a = add8(cc, s.a, read(ea), c); break;
    case Mn::ADCB: s.b = add8(cc, s.b, read(ea), c); break;
    case Mn::SUBA: s.a = sub8(cc, s.a, read(ea), 0); break;
    case Mn::SUBB: s.b = sub8(cc, s.b, read(ea), 0); break;
    case Mn::SBCA: s.a = sub8(cc, s.a, read(ea), c); break;
    case Mn::SBCB: s.b = sub8(cc, s.b, read(ea), c); break;
    // Compares run the subtraction only for its flags; the accumulator is unchanged.
    case Mn::CMPA: sub8(cc, s.a, read(ea), 0); break;
    case Mn::CMPB: sub8(cc, s.b, read(ea), 0); break;
    case Mn::ANDA: s.a = logic8(cc, s.a & read(ea)); break;
    case Mn::ANDB: s.b = logic8(cc, s.b & read(ea)); break;
    case Mn::BITA: logic8(cc, s.a & read(ea)); break;
    case Mn::BITB: logic8(cc, s.b & read(ea)); break;
    case Mn::EORA: s.a = logic8(cc, s.a ^ read(ea)); break;
    case Mn::EORB: s.b = logic8(cc, s.b ^ read(ea)); break;
    case Mn::ORAA: s.a = logic8(cc, s.a | read(ea)); break;
    case Mn::ORAB: s.b = logic8(cc, s.b | read(ea)); break;
    case Mn::ADDD: s.setD(add16(cc, s.d(), read16(ea))); break;
    case Mn::SUBD: s.setD(sub16(cc, s.d(), read16(ea))); break;
    case Mn::CPD: sub16(cc, s.d(), read16(ea)); break;
    case Mn::CPX: sub16(cc, s.x, read16(ea)); break;
    case Mn::CPY: sub16(cc, s.y, read16(ea)); break;

    // Read-modify-write on memory.
    case Mn::ASL: write(ea, asl8(cc, read(ea))); break;
    // Each read-modify-write reads ea once and writes it once.
    case Mn::ASR: write(ea, asr8(cc, read(ea))); break;
    case Mn::LSR: write(ea, lsr8(cc, read(ea))); break;
    case Mn::ROL: write(ea, rol8(cc, read(ea))); break;
    case Mn::ROR: write(ea, ror8(cc, read(ea))); break;
    case Mn::NEG: write(ea, neg8(cc, read(ea))); break;
    case Mn::COM: write(ea, com8(cc, read(ea))); break;
    case Mn::DEC: write(ea, dec8(cc, read(ea))); break;
    case Mn::INC: write(ea, inc8(cc, read(ea))); break;
    case Mn::TST: tst8(cc, read(ea)); break;
    // CLR writes without reading, so a register with a read side effect is not read.
    case Mn::CLR: write(ea, clr8(cc)); break;

    // The same on the accumulators.
    case Mn::ASLA: s.a = asl8(cc, s.a); break;
    case Mn::ASLB: s.b = asl8(cc, s.b); break;
    case Mn::ASRA: s.a = asr8(cc, s.a); break;
    case Mn::ASRB: s.b = asr8(cc, s.b); break;
    case Mn::LSRA: s.a = lsr8(cc, s.a); break;
    case Mn::LSRB: s.b = lsr8(cc, s.b); break;
    case Mn::ROLA: s.a = rol8(cc, s.a); break;
    case Mn::ROLB: s.b = rol8(cc, s.b); break;
    case Mn::RORA: s.a = ror8(cc, s.a); break;
    case Mn::RORB: s.b = ror8(cc, s.b); break;
    case Mn::NEGA: s.a = neg8(cc, s.a); break;
    case Mn::NEGB: s.b = neg8(cc, s.b); break;
    case Mn::COMA: s.a = com8(cc, s.a); break;
    case Mn::COMB: s.b = com8(cc, s.b); break;
    case Mn::DECA: s.a = dec8(cc, s.a); break;
    case Mn::DECB: s.b = dec8(cc, s.b); break;
    case Mn::INCA: s.a = inc8(cc, s.a); break;
    case Mn::INCB: s.b = inc8(cc, s.b); break;
    case Mn::TSTA: tst8(cc, s.a); break;
    case Mn::TSTB: tst8(cc, s.b); break;
    case Mn::CLRA: s.a = clr8(cc); break;
    case Mn::CLRB: s.b = clr8(cc); break;
    // V is the result's bit 15 XOR the bit shifted out: $4000 gives $8000, N set, C clear, so V is
    // set.
    case Mn::ASLD: {
        const uint16_t dd = s.d();
        const auto r = static_cast<uint16_t>(dd << 1);
        const bool out = dd & 0x8000;
        s.setD(r);
        setFlags(cc, kNZVC, static_cast<uint8_t>(nz16(r) | (out ? C : 0) | (((r & 0x8000) != 0) != out ? V : 0)));
        break;
    }
    case Mn::LSRD: {
        const uint16_t dd = s.d();
        const auto r = static_cast<uint16_t>(dd >> 1);
        s.setD(r);
        // N is 0, so V = N xor C = C.
        setFlags(cc, kNZVC, static_cast<uint8_t>(nz16(r) | (dd & 1 ? C | V : 0)));
        break;
    }

    // Between the accumulators.
    case Mn::ABA: s.a = add8(cc, s.a, s.b, 0); break;
    case Mn::SBA: s.a = sub8(cc, s.a, s.b, 0); break;
    case Mn::CBA: sub8(cc, s.a, s.b, 0); break;
    case Mn::TAB: s.b = logic8(cc, s.a); break;
    case Mn::TBA: s.a = logic8(cc, s.b); break;
    // Example: A=$9A with H and C clear; the low digit $A > 9 adds $06, and a high digit of 9 with
    // a low digit above 9 adds $60. So A=$00 with Z and C set, and V cleared.
    case Mn::DAA: {
        // The manual's correction table: $06 for a low digit above 9 or a
        // half carry, $60 for a high digit above 9 (or 9 with a low digit
        // above 9) or a carry; C is set exactly when $60 is added.
        const uint8_t lo = s.a & 0x0F, hi = s.a >> 4;
        unsigned fix = 0;
        if ((cc & H) || lo > 9) fix |= 0x06;
        if (c || hi > 9 || (hi == 9 && lo > 9)) fix |= 0x60;
        s.a = static_cast<uint8_t>(s.a + fix);
        setFlags(cc, kNZVC, static_cast<uint8_t>(nz8(s.a) | (fix & 0x60 ? C : 0)));
        break;
    }
    // Example: A=$12, B=$34 gives D=$03A8; bit 7 of $A8 is set, so C is set. No other flag
    // changes.
    case Mn::MUL: {
        const auto r = static_cast<uint16_t>(s.a * s.b);
        s.setD(r);
        // C is bit 7 of the result, to round the upper byte.
        setFlags(cc, C, r & 0x80 ? C : 0);
        break;
    }
    // Example: D=100, X=7 leaves X=14 and D=2. V is always cleared here.
    case Mn::IDIV: {
        // Divide by zero: quotient $FFFF, C set, D (the remainder) keeps the
        // numerator, as the shift-and-subtract leaves it.
        const uint16_t num = s.d(), den = s.x;
        uint16_t q = 0xFFFF, r = num;
        if (den != 0) {
            q = static_cast<uint16_t>(num / den);
            r = static_cast<uint16_t>(num % den);
        }
        s.x = q;
        s.setD(r);
        setFlags(cc, Z | V | C, static_cast<uint8_t>((q == 0 ? Z : 0) | (den == 0 ? C : 0)));
        break;
    }
    case Mn::FDIV: {
        // D / X as a binary fraction. X <= D overflows (V; X = 0 also sets
        // C): quotient $FFFF, D left as it was.
        const uint16_t num = s.d(), den = s.x;
        // Example: D=1, X=2 scales 1 to $10000, so X=$8000 (one half) and D=0.
        uint16_t q = 0xFFFF, r = num;
        if (den > num) {
            const uint32_t scaled = uint32_t{num} << 16;
            q = static_cast<uint16_t>(scaled / den);
            r = static_cast<uint16_t>(scaled % den);
        }
        s.x = q;
        s.setD(r);
        setFlags(cc, Z | V | C,
                 static_cast<uint8_t>((q == 0 ? Z : 0) | (den <= num ? V : 0) | (den == 0 ? C : 0)));
        break;
    }

    // Index registers and the stack pointer.
    case Mn::ABX: s.x = static_cast<uint16_t>(s.x + s.b); break;
    // B is added unsigned and no flag changes.
    case Mn::ABY: s.y = static_cast<uint16_t>(s.y + s.b); break;
    case Mn::INX: s.x = zOnly(cc, static_cast<uint16_t>(s.x + 1)); break;
    case Mn::DEX: s.x = zOnly(cc, static_cast<uint16_t>(s.x - 1)); break;
    case Mn::INY: s.y = zOnly(cc, static_cast<uint16_t>(s.y + 1)); break;
    case Mn::DEY: s.y = zOnly(cc, static_cast<uint16_t>(s.y - 1)); break;
    case Mn::INS: ++s.sp; break;
    case Mn::DES: --s.sp; break;
    // SP points at the next free byte, so X points at the last byte pushed; TXS and TYS below undo
    // the +1.
    case Mn::TSX: s.x = static_cast<uint16_t>(s.sp + 1); break;
    case Mn::TSY: s.y = static_cast<uint16_t>(s.sp + 1); break;
    case Mn::TXS: s.sp = static_cast<uint16_t>(s.x - 1); break;
    case Mn::TYS: s.sp = static_cast<uint16_t>(s.y - 1); break;
    case Mn::XGDX: {
        const uint16_t t = s.x;
        s.x = s.d();
        s.setD(t);
        break;
    }
    case Mn::XGDY: {
        const uint16_t t = s.y;
        s.y = s.d();
        s.setD(t);
        break;
    }
    // Pushes and pulls change no flags.
    case Mn::PSHA: push8(s.a); break;
    case Mn::PSHB: push8(s.b); break;
    case Mn::PSHX: push16(s.x); break;
    case Mn::PSHY: push16(s.y); break;
    case Mn::PULA: s.a = pull8(); break;
    case Mn::PULB: s.b = pull8(); break;
    case Mn::PULX: s.x = pull16(); break;
    case Mn::PULY: s.y = pull16(); break;

    // Condition codes.
    case Mn::CLC: cc &= static_cast<uint8_t>(~C); break;
    case Mn::SEC: cc |= C; break;
    case Mn::CLV: cc &= static_cast<uint8_t>(~V); break;
    case Mn::SEV: cc |= V; break;
    case Mn::CLI: cc &= static_cast<uint8_t>(~I); break;
    case Mn::SEI: cc |= I; break;
    // TAP can clear X but never set it again; RTI follows the same rule.
    case Mn::TAP: cc = keepXClear(cc, s.a); break;
    case Mn::TPA: s.a = cc; break;

    // Branches, jumps, subroutines.
    case Mn::BRA: s.pc = ea; break;
    // BRN has already consumed its offset byte, so only its cycles count.
    case Mn::BRN: break;
    case Mn::BHI: branch(!(c || z)); break;
    case Mn::BLS: branch(c || z); break;
    case Mn::BCC: branch(!c); break;
    case Mn::BCS: branch(c); break;
    case Mn::BNE: branch(!z); break;
    case Mn::BEQ: branch(z); break;
    case Mn::BVC: branch(!v); break;
    case Mn::BVS: branch(v); break;
    case Mn::BPL: branch(!n); break;
    case Mn::BMI: branch(n); break;
    case Mn::BGE: branch(n == v); break;
    case Mn::BLT: branch(n != v); break;
    case Mn::BGT: branch(!z && n == v); break;
    case Mn::BLE: branch(z || n != v); break;
    // The pushed return address is the PC after the operand bytes.
    case Mn::BSR: push16(s.pc); s.pc = ea; break;
    case Mn::JMP: s.pc = ea; break;
    case Mn::JSR: push16(s.pc); s.pc = ea; break;
    case Mn::RTS: s.pc = pull16(); break;
    // Pulled in reverse of stackFrame: CCR first, PC last.
    case Mn::RTI: {
        cc = keepXClear(cc, pull8());
        s.b = pull8();
        s.a = pull8();
        s.x = pull16();
        s.y = pull16();
        s.pc = pull16();
        break;
    }

    // Bit manipulation: mask (and offset) follow the address byte.
    case Mn::BSET: {
        // The mask follows the address byte; N and Z come from the new value and V is cleared.
        const uint8_t mask = fetch();
        write(ea, logic8(cc, read(ea) | mask));
        break;
    }
    case Mn::BCLR: {
        const uint8_t mask = fetch();
        write(ea, logic8(cc, static_cast<uint8_t>(read(ea) & ~mask)));
        break;
    }
    // BRSET branches when every mask bit is set, BRCLR when every mask bit is clear. Example:
    // m=$81, mask $80: BRSET tests ~m = $7E & $80 = 0 and branches. A zero mask always branches.
    case Mn::BRSET: case Mn::BRCLR: {
        const uint8_t mask = fetch();
        const auto offset = static_cast<int8_t>(fetch());
        const uint8_t m = read(ea);
        const uint8_t tested = d.mnemonic == Mn::BRSET ? static_cast<uint8_t>(~m) : m;
        if ((tested & mask) == 0) s.pc = static_cast<uint16_t>(s.pc + offset);
        break;
    }

    // Traps, waits and the rest.
    case Mn::SWI:
        stackFrame();
        cc |= I;
        vectorTo(vectors::Swi);
        break;
    case Mn::WAI:
        // The frame is stacked now; later steps idle until an interrupt, which then skips
        // stacking.
        stackFrame();
        waiting_ = true;
        break;
    case Mn::STOP:
        // With S set, STOP acts as a NOP.
        if (!(cc & S)) stopped_ = true;
        break;
    case Mn::NOP: break;
    }
    // Only instructions reach this point; traps and interrupts returned their cycles earlier.
    cycles += d.cycles;
    return d.cycles;
}

}  // namespace sim
