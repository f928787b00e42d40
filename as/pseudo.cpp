// Pseudo-operations: reserve and fill memory, place constants and text, set
// the location counter, name values, switch the listing and start pages.
//
// Like instructions they run in both passes and emit the same number of
// bytes in each; rmb, org, equ, zmb and bsz refuse an operand that is not
// known in pass 1, since it would change addresses.
#include <cstring>

#include "as/mnemonics.h"
#include "as/phases.h"

namespace as {

namespace {

// Reported by rmb, org, equ and zmb when evaluate returns false. Nothing is emitted or changed in
// that case.
constexpr const char* kUndefinedInPass1 = "Undefined Operand during Pass One";

// Matches from the start of the operand field, case-sensitively. The word counts only when a line
// end or one of the listed separators follows it. So "c" does not match "contc", and that operand
// falls through to the "contc" row.
bool match_opt_word(const AsmState& s, std::string_view word) {
    const char* p = s.operand_field;
    if (std::strncmp(p, word.data(), word.size()) != 0) return false;
    // Reading here stays within the string, because strncmp matched every byte of the word, none
    // of them NUL.
    char after = p[word.size()];
    return after == '\0' || std::strchr(" \t\n,+-];*", after) != nullptr;
}

void do_fcb(AsmState& s) {
    // The value goes out as its low byte. After each item the next character is consumed even if
    // it is not a comma, but the loop never steps past the NUL.
    do {
        skip_blanks(s);
        evaluate(s);
        if (s.value > 255 && !s.force_direct) report_warning(s, "Value truncated");
        emit_byte(s, static_cast<uint8_t>(s.value));
    } while (*s.scan && *s.scan++ == ',');
}

// Each item is emitted as two bytes, high byte first, using the same comma loop as fcb.
void do_fdb(AsmState& s) {
    do {
        skip_blanks(s);
        evaluate(s);
        emit_word(s, static_cast<uint16_t>(s.value));
    } while (*s.scan && *s.scan++ == ',');
}

// The operand's first character is the delimiter, and every byte up to its next occurrence is
// emitted unchanged. For /AB/, two bytes are emitted. An empty operand emits nothing. Without a
// closing delimiter, the rest of the line is still emitted before the error is reported.
void do_fcc(AsmState& s) {
    const char* p = s.operand_field;
    if (*p == '\0') return;
    char delimiter = *p++;
    while (*p && *p != delimiter) emit_byte(s, static_cast<unsigned char>(*p++));
    if (*p == delimiter) ++p;
    else report_error(s, "Missing Delimiter");
    s.scan = p;
}

void do_fill(AsmState& s) {
    evaluate(s);
    auto fill = static_cast<uint8_t>(s.value);
    char c = *s.scan;
    // The character after the fill value is consumed whether or not it is a comma.
    step(s);
    if (c != ',') {
        report_error(s, "Bad fill");
        return;
    }
    skip_blanks(s);
    evaluate(s);
    // The count is cut to 16 bits, so at most 65535 bytes are emitted, and a count of 0 emits
    // none.
    for (unsigned n = static_cast<uint16_t>(s.value); n > 0; --n) emit_byte(s, fill);
}

struct OptWord {
    std::string_view word;
    bool AsmState::*flag;
    bool set;
};

// Searched in order, and the first match wins, so only one option takes effect per opt line.
constexpr OptWord kOptWords[] = {
    {"l", &AsmState::listing_on, true},  {"nol", &AsmState::listing_on, false},
    {"c", &AsmState::cycles_on, true},   {"noc", &AsmState::cycles_on, false},
    {"contc", &AsmState::cycles_on, true}, {"s", &AsmState::symbols_on, true},
    {"cre", &AsmState::xref_on, true},
};

void do_opt(AsmState& s) {
    for (const OptWord& w : kOptWords) {
        if (match_opt_word(s, w.word)) {
            s.*w.flag = w.set;
            return;
        }
    }
    report_error(s, "Unrecognized OPT");
}

}  // namespace

void do_pseudo(AsmState& s, int kind) {
    // Every kind except equ gives its label the location counter from before the operation. equ
    // gives its label the operand's value instead.
    if (kind != EQU && !s.label_field.empty()) define_symbol(s, s.label_field, s.location_counter);
    s.show_address = true;
    switch (kind) {
    case RMB:
        if (!evaluate(s)) { report_error(s, kUndefinedInPass1); return; }
        // Wraps at 16 bits, so FFF0h plus 20h gives 0010h. The flush that follows writes any
        // waiting bytes and starts the next record at the new counter.
        s.location_counter = static_cast<uint16_t>(s.location_counter + s.value);
        flush_record(s);
        return;
    case FCB: do_fcb(s); return;
    case FDB: do_fdb(s); return;
    case FCC: do_fcc(s); return;
    case ORG:
        if (!evaluate(s)) { report_error(s, kUndefinedInPass1); return; }
        s.location_counter = static_cast<uint16_t>(s.value);
        // line_start is moved to the new origin, so the line carries that address rather than the
        // old counter.
        s.line_start = static_cast<uint16_t>(s.value);
        flush_record(s);
        return;
    case EQU:
        if (s.label_field.empty()) { report_error(s, "EQU requires label"); return; }
        if (!evaluate(s)) { report_error(s, kUndefinedInPass1); return; }
        define_symbol(s, s.label_field, static_cast<uint16_t>(s.value));
        // An equ line carries its value in line_start, in place of an address.
        s.line_start = static_cast<uint16_t>(s.value);
        return;
    case ZMB:
        if (!evaluate(s)) { report_error(s, kUndefinedInPass1); return; }
        // Like fill, the count is cut to 16 bits before zero bytes are emitted.
        for (unsigned n = static_cast<uint16_t>(s.value); n > 0; --n) emit_byte(s, 0);
        return;
    case FILL: do_fill(s); return;
    case OPT: s.show_address = false; do_opt(s); return;
    case IGNORED: s.show_address = false; return;
    case PAGE:
        s.show_address = false;
        s.suppress_line = true;
        // A page header is produced only in pass 2 with the listing on, and the page number is
        // advanced after it is printed.
        if (s.pass == 2 && s.listing_on) {
            page_header(s);
            ++s.page_number;
        }
        return;
    // Reached only for a kind that none of the cases handle, which stops the whole run.
    default: fatal_error("Pseudo error");
    }
}

}  // namespace as
