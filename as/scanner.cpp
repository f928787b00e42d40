// Source line scanner: cuts a line into label, operation and operand and
// dispatches it as a label, an instruction or a pseudo-operation.
//
// line_buffer is NUL-terminated at the line end, so every field scan stops
// there. The label and operand fields are views into line_buffer; the
// operation is copied, folded to lower case.
#include "as/bytescan.h"
#include "as/mnemonics.h"
#include "as/phases.h"

namespace as {

namespace {

// Blanks and NULs of the first 64 bytes of the line buffer, one bit a byte.
struct LineBits {
    uint64_t blank = 0;
    uint64_t nul = 0;
};

LineBits line_bits(const char* line) {
    static_assert(sizeof(AsmState::line_buffer) >= 64, "the scan reads 64 bytes of the line buffer");
    LineBits b;
    for (int i = 0; i < 4; ++i) {
        uint32_t bits = blanks_and_nuls(line + 16 * i);
        b.blank |= static_cast<uint64_t>(bits & 0xFFFF) << (16 * i);
        b.nul |= static_cast<uint64_t>(bits >> 16) << (16 * i);
    }
    return b;
}

// Index of the first set bit at or after `from` (below 64), or 64 when none.
int first_from(uint64_t bits, int from) {
    bits &= ~uint64_t{0} << from;
    return bits ? __builtin_ctzll(bits) : 64;
}

// The operation is already in operation_field, NUL-terminated.
void set_fields(AsmState& s, const char* label, size_t label_length, int n, const char* operand) {
    if (label_length > 0 && label[label_length - 1] == ':') --label_length;
    s.label_field = std::string_view(label, label_length);
    s.operation_length = n;
    s.operand_field = operand;
}

// The same cut one byte at a time, for lines whose fields reach past byte 63.
void split_slowly(AsmState& s) {
    const char* p = s.line_buffer;
    const char* label = p;
    while (*p && !is_blank(*p)) ++p;
    size_t label_length = static_cast<size_t>(p - label);
    skip_blanks_in(p);
    int n = 0;
    while (*p && !is_blank(*p)) s.operation_field[n++] = fold(*p++);
    s.operation_field[n] = '\0';
    skip_blanks_in(p);
    set_fields(s, label, label_length, n, p);
}

}  // namespace

// The label runs to the first blank or the line end, the operation is the
// next run of non-blanks, and the operand starts at the next non-blank. The
// bytes after the line's NUL are left over from earlier lines: the NUL stops
// every run and is not a blank, so nothing past it is ever taken.
bool split_line(AsmState& s) {
    const char* line = s.line_buffer;
    s.label_field = {};
    s.operation_length = 0;
    s.operation_field[0] = '\0';
    s.operand_field = line + s.line_length;   // the terminating NUL
    if (*line == '*' || *line == '\0') return false;

    LineBits b = line_bits(line);
    uint64_t stop = b.blank | b.nul;
    int label_end = first_from(stop, 0);
    int op_start = label_end < 64 ? first_from(~b.blank, label_end) : 64;
    int op_end = op_start < 64 ? first_from(stop, op_start) : 64;
    int operand = op_end < 64 ? first_from(~b.blank, op_end) : 64;
    if (operand == 64) {
        split_slowly(s);
        return true;
    }
    int n = op_end - op_start;
    fold_copy(s.operation_field, line + op_start, n);
    set_fields(s, line, static_cast<size_t>(label_end), n, line + operand);
    return true;
}

// The label and the first name of the operand of a raw source line, found
// with a bit scan like split_line's. It is only a guess from the raw text
// (a name further on in the operand is not fetched, a word of fcc text is
// fetched for nothing), so it is kept cheap.
void prefetch_symbols(const AsmState& s, std::string_view line) {
    if (line.empty() || line[0] == '*') return;
    const char* p = line.data();
    uint64_t blank = 0, stop = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t b = blanks_and_nuls(p + 16 * i);
        blank |= (b & 0xFFFF) << (16 * i);
        stop |= (b >> 16 | bytes_equal(p + 16 * i, '\n')) << (16 * i);
    }
    if (line.size() < 64) stop |= ~uint64_t{0} << line.size();
    int label_end = first_from(blank | stop, 0);
    if (label_end > 0 && is_symbol_start(p[0]))
        s.symbols.prefetch(SymbolTable::hash(std::string_view(p, static_cast<size_t>(label_end - (p[label_end - 1] == ':')))));
    int op_start = label_end < 64 ? first_from(~blank, label_end) : 64;
    int op_end = op_start < 64 ? first_from(blank | stop, op_start) : 64;
    int operand = op_end < 64 ? first_from(~blank, op_end) : 64;
    if (operand >= 64 || (stop >> operand & 1)) return;
    const char* name = p + operand;
    if (*name == '#' || *name == '<' || *name == '>') ++name;
    if (!is_symbol_start(*name)) return;
    uint32_t symbol = (symbol_chars(name) & 0xFFFF) | (symbol_chars(name + 16) & 0xFFFF) << 16;
    int length = ~symbol ? __builtin_ctz(~symbol) : 32;
    s.symbols.prefetch(SymbolTable::hash(std::string_view(name, static_cast<size_t>(length))));
}

void process_line(AsmState& s) {
    s.line_start = s.location_counter;
    s.scan = s.operand_field;
    if (s.operation_length == 0) {
        if (!s.label_field.empty()) define_symbol(s, s.label_field, s.location_counter);
        return;
    }
    const MnemonicEntry* e = find_mnemonic_padded(s.operation_field, static_cast<size_t>(s.operation_length));
    if (!e) {
        report_error(s, "Unrecognized Mnemonic");
        return;
    }
    if (e->klass == kPseudo) {
        do_pseudo(s, e->opcode);
        return;
    }
    if (!s.label_field.empty()) define_symbol(s, s.label_field, s.location_counter);
    if (s.cycles_on) s.line_cycles = e->cycles;
    encode_instruction(s, e->opcode, e->klass);
}

}  // namespace as
