// The HC11 instruction set as data: one row per opcode of the four opcode
// pages (no prefix, $18, $1A, $CD) with its mnemonic, addressing mode and E
// cycles as the reference manual's instruction tables give them. The core
// dispatches on the decoded form of this table; tests and traces read the
// rows themselves.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

// Mnemonics in the manual's spelling (ASL for LSL, BCC/BCS for BHS/BLO).
#define SIM_HC11_MNEMONICS(M) \
    M(ABA) M(ABX) M(ABY) M(ADCA) M(ADCB) M(ADDA) M(ADDB) M(ADDD) M(ANDA) M(ANDB) M(ASL) M(ASLA) \
    M(ASLB) M(ASLD) M(ASR) M(ASRA) M(ASRB) M(BCC) M(BCLR) M(BCS) M(BEQ) M(BGE) M(BGT) M(BHI) M(BITA) \
    M(BITB) M(BLE) M(BLS) M(BLT) M(BMI) M(BNE) M(BPL) M(BRA) M(BRCLR) M(BRN) M(BRSET) M(BSET) M(BSR) \
    M(BVC) M(BVS) M(CBA) M(CLC) M(CLI) M(CLR) M(CLRA) M(CLRB) M(CLV) M(CMPA) M(CMPB) M(COM) M(COMA) \
    M(COMB) M(CPD) M(CPX) M(CPY) M(DAA) M(DEC) M(DECA) M(DECB) M(DES) M(DEX) M(DEY) M(EORA) M(EORB) \
    M(FDIV) M(IDIV) M(INC) M(INCA) M(INCB) M(INS) M(INX) M(INY) M(JMP) M(JSR) M(LDAA) M(LDAB) M(LDD) \
    M(LDS) M(LDX) M(LDY) M(LSR) M(LSRA) M(LSRB) M(LSRD) M(MUL) M(NEG) M(NEGA) M(NEGB) M(NOP) M(ORAA) \
    M(ORAB) M(PSHA) M(PSHB) M(PSHX) M(PSHY) M(PULA) M(PULB) M(PULX) M(PULY) M(ROL) M(ROLA) M(ROLB) \
    M(ROR) M(RORA) M(RORB) M(RTI) M(RTS) M(SBA) M(SBCA) M(SBCB) M(SEC) M(SEI) M(SEV) M(STAA) M(STAB) \
    M(STD) M(STOP) M(STS) M(STX) M(STY) M(SUBA) M(SUBB) M(SUBD) M(SWI) M(TAB) M(TAP) M(TBA) M(TPA) \
    M(TST) M(TSTA) M(TSTB) M(TSX) M(TSY) M(TXS) M(TYS) M(WAI) M(XGDX) M(XGDY)

enum class Mnemonic : uint8_t {
#define SIM_HC11_ENUM(name) name,
    SIM_HC11_MNEMONICS(SIM_HC11_ENUM)
#undef SIM_HC11_ENUM
};

// Operand layout after the opcode byte(s).
enum class Mode : uint8_t {
    Inherent,          // none
    Immediate8,        // one byte
    Immediate16,       // two bytes, high first
    Direct,            // address low byte (page 0)
    Extended,          // 16-bit address
    IndexedX,          // unsigned 8-bit offset from X
    IndexedY,          // unsigned 8-bit offset from Y
    Relative,          // signed 8-bit branch offset
    BitDirect,         // direct address, mask
    BitIndexedX,       // X offset, mask
    BitIndexedY,       // Y offset, mask
    BitBranchDirect,   // direct address, mask, branch offset
    BitBranchX,        // X offset, mask, branch offset
    BitBranchY,        // Y offset, mask, branch offset
};

struct OpcodeRow {
    uint8_t prefix;    // 0 for the unprefixed page, else $18, $1A or $CD
    uint8_t opcode;
    Mnemonic mnemonic;
    Mode mode;
    uint8_t cycles;    // E cycles, prefix fetch included; a branch takes the same taken or not
};

// Every defined opcode, sorted by prefix then opcode (307 rows).
std::span<const OpcodeRow> opcodeTable();
// The row of an opcode, or nullptr when the pair is undefined (and traps).
const OpcodeRow* findOpcode(uint8_t prefix, uint8_t opcode);
std::string_view mnemonicName(Mnemonic m);

constexpr int operandBytes(Mode m) {
    switch (m) {
    case Mode::Inherent: return 0;
    case Mode::Immediate8: case Mode::Direct: case Mode::IndexedX: case Mode::IndexedY: case Mode::Relative:
        return 1;
    case Mode::Immediate16: case Mode::Extended: case Mode::BitDirect: case Mode::BitIndexedX:
    case Mode::BitIndexedY:
        return 2;
    case Mode::BitBranchDirect: case Mode::BitBranchX: case Mode::BitBranchY: return 3;
    }
    return 0;
}

constexpr int instructionBytes(const OpcodeRow& r) { return (r.prefix ? 2 : 1) + operandBytes(r.mode); }

// Page number 0-3 of a prefix byte (0 for none), or -1 when the byte is no prefix.
constexpr int pageOfPrefix(uint8_t prefix) {
    switch (prefix) {
    case 0x00: return 0;
    case 0x18: return 1;
    case 0x1A: return 2;
    case 0xCD: return 3;
    default: return -1;
    }
}

// What the core dispatches on, indexed by page * 256 + opcode; cycles 0
// marks an undefined opcode.
struct DecodedOpcode {
    Mnemonic mnemonic;
    Mode mode;
    uint8_t cycles;
};
extern const std::array<DecodedOpcode, 4 * 256> kDecodedOpcodes;

}  // namespace sim
