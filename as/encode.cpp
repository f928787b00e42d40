// Instruction encoding: addressing-mode detection, prebytes, operand bytes,
// branch offsets, bit-manipulation forms and cycle counts.
//
// It runs alike in both passes so pass 1 measures exactly the bytes pass 2
// writes; only the branch range check waits for pass 2, when every target
// is known.
#include <array>
#include <iterator>

#include "as/bytescan.h"
#include "as/mnemonics.h"
#include "as/phases.h"

namespace as {

namespace {

enum Mode { IMMEDIATE = 0, INDEXED_X = 1, INDEXED_Y = 2, IMMEDIATE_16 = 3, DIRECT_OR_EXTENDED = 4 };

// Prebytes and immediate form of the classes that use the five general modes.
struct GeneralClass {
    uint8_t klass;
    bool refuses_immediate;
    bool immediate_16;
    uint8_t prebyte, prebyte_x, prebyte_y;   // 0 sends nothing
    bool y_counted;
};

constexpr GeneralClass kGeneralClasses[] = {
    {GENERAL, false, false, 0, 0, 0x18, false},
    {NO_IMMEDIATE, true, false, 0, 0, 0x18, false},
    {GENERAL_16, false, true, 0, 0, 0x18, false},
    {D_COMPARE, false, true, 0x1A, 0x1A, 0xCD, true},
    {X_REGISTER, false, true, 0, 0, 0xCD, false},
    {X_STORE, true, false, 0, 0, 0xCD, false},
    {Y_REGISTER, false, true, 0x18, 0x1A, 0x18, true},
    {Y_STORE, true, false, 0x18, 0x1A, 0x18, true},
};

// The row of kGeneralClasses for an instruction class, or nullptr, by
// class number instead of a search on every line.
constexpr size_t kClassCount = 256;
constexpr std::array<int8_t, kClassCount> kGeneralRow = [] {
    std::array<int8_t, kClassCount> row{};
    row.fill(-1);
    for (size_t i = 0; i < std::size(kGeneralClasses); ++i) row[kGeneralClasses[i].klass] = static_cast<int8_t>(i);
    return row;
}();

const GeneralClass* general_class(int klass) {
    if (klass < 0 || klass >= static_cast<int>(kClassCount) || kGeneralRow[static_cast<size_t>(klass)] < 0) return nullptr;
    return &kGeneralClasses[static_cast<size_t>(kGeneralRow[static_cast<size_t>(klass)])];
}

// The first ',' of the operand before a blank or its end, or nullptr. The
// operand lies in the line buffer, where the bytes after the line's NUL
// are readable (and the NUL stops the scan first), so it is read 16 bytes
// at a time while the block fits in the buffer, one byte at a time after.
const char* first_comma(const AsmState& s, const char* p) {
    const auto buffer = reinterpret_cast<uintptr_t>(s.line_buffer);
    const uintptr_t buffer_end = buffer + sizeof s.line_buffer;
    while (reinterpret_cast<uintptr_t>(p) >= buffer && reinterpret_cast<uintptr_t>(p) + 16 <= buffer_end) {
        const uint32_t blank_nul = blanks_and_nuls(p);
        if (uint32_t stop = (blank_nul & 0xFFFF) | (blank_nul >> 16) | bytes_equal(p, ',')) {
            p += __builtin_ctz(stop);
            return *p == ',' ? p : nullptr;
        }
        p += 16;
    }
    for (; *p && !is_blank(*p); ++p)
        if (*p == ',') return p;
    return nullptr;
}

Mode detect_mode(const AsmState& s, const char* operand) {
    if (operand[0] == '#') return IMMEDIATE;
    const char* comma = first_comma(s, operand);
    if (!comma) return DIRECT_OR_EXTENDED;
    return (comma[1] == 'y' || comma[1] == 'Y') ? INDEXED_Y : INDEXED_X;
}

void emit_prebyte(AsmState& s, uint8_t prebyte) {
    if (prebyte) emit_byte(s, prebyte);
}

void encode_indexed(AsmState& s, unsigned opcode) {
    emit_byte(s, opcode);
    evaluate(s);
    if (*s.scan != ',') report_error(s, "Syntax");
    step(s);
    char reg = fold(*s.scan);
    if (reg != 'x' && reg != 'y') report_warning(s, "Indexed Addressing Assumed");
    step(s);
    if (s.value < 0 || s.value > 255) report_warning(s, "Value Truncated");
    emit_byte(s, static_cast<uint8_t>(s.value));
}

void encode_mode(AsmState& s, unsigned op, Mode mode, const GeneralClass& c, bool y_counted) {
    switch (mode) {
    case IMMEDIATE:
    case IMMEDIATE_16:
        step(s);
        emit_prebyte(s, c.prebyte);
        emit_byte(s, op);
        evaluate(s);
        if (mode == IMMEDIATE) emit_byte(s, static_cast<uint8_t>(s.value));
        else emit_word(s, static_cast<uint16_t>(s.value));
        break;
    case INDEXED_X:
        s.line_cycles += 2;
        emit_prebyte(s, c.prebyte_x);
        encode_indexed(s, op + 0x20);
        break;
    case INDEXED_Y:
        s.line_cycles += y_counted ? 2 : 3;
        emit_prebyte(s, c.prebyte_y);
        encode_indexed(s, op + 0x20);
        break;
    case DIRECT_OR_EXTENDED: {
        evaluate(s);
        emit_prebyte(s, c.prebyte);
        bool extended = s.force_extended || (!s.force_direct && (s.value < 0 || s.value > 255));
        if (extended) {
            emit_byte(s, op + 0x30);
            emit_word(s, static_cast<uint16_t>(s.value));
            s.line_cycles += 2;
        } else {
            emit_byte(s, op + 0x10);
            emit_byte(s, static_cast<uint8_t>(s.value));
            s.line_cycles += 1;
        }
        break;
    }
    }
}

void encode_branch(AsmState& s, unsigned op) {
    evaluate(s);
    auto offset = static_cast<int16_t>(s.value - s.location_counter - 2);
    emit_byte(s, op);
    if (s.pass == 2 && (offset > 127 || offset < -128)) {
        report_error(s, "Branch out of Range");
        offset = -2;
    }
    emit_byte(s, static_cast<uint8_t>(offset));
}

void encode_memory(AsmState& s, unsigned op, Mode mode) {
    if (mode == INDEXED_Y) {
        s.line_cycles += 1;
        emit_byte(s, 0x18);
        mode = INDEXED_X;
    }
    if (mode == INDEXED_X) {
        encode_indexed(s, op);
        return;
    }
    evaluate(s);
    emit_byte(s, op + 0x10);
    emit_word(s, static_cast<uint16_t>(s.value));
}

unsigned bit_direct_opcode(unsigned op, int klass) {
    if (klass == BIT_SET_CLEAR) return op - 8;
    if (klass == BIT_BRANCH) return op - 0x0C;
    fatal_error("bitop");
}

void encode_bit(AsmState& s, unsigned op, int klass, Mode mode) {
    bool indexed = mode == INDEXED_X || mode == INDEXED_Y;
    unsigned opcode = indexed ? op : bit_direct_opcode(op, klass);
    if (mode == INDEXED_X) s.line_cycles += 1;
    if (mode == INDEXED_Y) {
        s.line_cycles += 2;
        emit_byte(s, 0x18);
    }
    emit_byte(s, opcode);
    evaluate(s);
    emit_byte(s, static_cast<uint8_t>(s.value));
    if (indexed) { step(s); step(s); }
    skip_blanks(s);
    evaluate(s);
    emit_byte(s, static_cast<uint8_t>(s.value));
    if (klass == BIT_SET_CLEAR) return;
    skip_blanks(s);
    evaluate(s);
    auto offset = static_cast<int16_t>(s.value - s.location_counter - 1);
    if (s.pass == 2 && (offset > 127 || offset < -128)) {
        report_error(s, "Branch out of Range");
        offset = static_cast<int16_t>(s.line_start - s.location_counter - 1);
    }
    emit_byte(s, static_cast<uint8_t>(offset));
}

}  // namespace

void encode_instruction(AsmState& s, uint16_t op, int klass) {
    Mode mode = detect_mode(s, s.operand_field);
    switch (klass) {
    case INHERENT: emit_byte(s, op); return;
    case INHERENT_Y: emit_byte(s, 0x18); emit_byte(s, op); return;
    case BRANCH: encode_branch(s, op); return;
    case MEMORY: encode_memory(s, op, mode); return;
    case BIT_BRANCH:
    case BIT_SET_CLEAR: encode_bit(s, op, klass, mode); return;
    default: break;
    }
    const GeneralClass* c = general_class(klass);
    if (!c) fatal_error("Error in Mnemonic table");
    if (mode == IMMEDIATE && c->refuses_immediate) {
        report_error(s, "Immediate Addressing Illegal");
        return;
    }
    if (mode == IMMEDIATE && c->immediate_16) mode = IMMEDIATE_16;
    bool y_counted = mode == INDEXED_Y && c->y_counted;
    encode_mode(s, op, mode, *c, y_counted);
}

}  // namespace as
