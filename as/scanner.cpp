// Source line scanner: cuts a line into label, operation and operand and
// dispatches it as a label, an instruction or a pseudo-operation.
//
// line_buffer is NUL-terminated at the line end, so every field scan stops
// there. The label and operand fields are views into line_buffer; the
// operation is copied, folded to lower case.
#include "as/mnemonics.h"
#include "as/phases.h"

namespace as {

bool split_line(AsmState& s) {
    const char* p = s.line_buffer;
    s.label_field = {};
    s.operation_length = 0;
    s.operation_field[0] = '\0';
    s.operand_field = p + s.line_length;   // the terminating NUL
    if (*p == '*' || *p == '\0') return false;

    const char* label = p;
    while (*p && !is_blank(*p)) ++p;
    size_t label_length = static_cast<size_t>(p - label);
    if (label_length > 0 && label[label_length - 1] == ':') --label_length;
    s.label_field = std::string_view(label, label_length);

    skip_blanks_in(p);
    int n = 0;
    while (*p && !is_blank(*p)) s.operation_field[n++] = fold(*p++);
    s.operation_field[n] = '\0';
    s.operation_length = n;

    skip_blanks_in(p);
    s.operand_field = p;
    return true;
}

void process_line(AsmState& s) {
    s.line_start = s.location_counter;
    s.scan = s.operand_field;
    if (s.operation_length == 0) {
        if (!s.label_field.empty()) define_symbol(s, s.label_field, s.location_counter);
        return;
    }
    const MnemonicEntry* e = find_mnemonic(std::string_view(s.operation_field, static_cast<size_t>(s.operation_length)));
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
