// The listing, page headers, symbol table and cross-reference.
//
// Listing line layout (columns from 1, for line numbers below 10000):
//   1-4 line "%04d" | 5 blank | 6-9 address "%04x" or blanks |
//   10-27 six byte places " %02x" | 28-29 blanks |
//   [30-35 "[%2d ] " cycles, only with the cycle column] | source text
// Bytes 7 to 64 of a line follow on lines of six, each starting with 4 blanks.
#include "as/phases.h"

namespace as {

void list_line(AsmState& s) {
    Report& r = s.report;
    r.dec4(s.line_number);
    r.ch(' ');
    if (s.list_count > 0 || s.show_address) r.hex4(s.line_start);
    else r.blanks(4);
    for (int i = 0; i < 6; ++i) {
        if (i < s.list_count) { r.ch(' '); r.hex2(s.list_bytes[i]); }
        else r.blanks(3);
    }
    r.blanks(2);
    if (s.cycles_on) {
        if (s.line_cycles != 0) {
            r.ch('[');
            if (s.line_cycles < 10) r.ch(' ');
            r.dec(s.line_cycles);
            r.text(" ] ");
        } else {
            r.blanks(6);
        }
    }
    r.text(std::string_view(s.line_buffer, static_cast<size_t>(s.line_length)));
    for (int i = 6; i < s.list_count; ++i) {
        if (i % 6 == 0) { r.ch('\n'); r.blanks(4); }
        r.ch(' ');
        r.hex2(s.list_bytes[i]);
    }
    r.newline();
}

void page_header(AsmState& s) {
    Report& r = s.report;
    r.ch('\f');
    r.padded(s.file_names[static_cast<size_t>(s.file_index - 1)], 10);
    r.blanks(35);
    r.text("page ");
    if (s.page_number < 100) r.blanks(s.page_number < 10 ? 2 : 1);
    r.dec(s.page_number);
    r.newline();
}

void print_symbols(AsmState& s) {
    Report& r = s.report;
    for (int sym : s.symbols.sorted()) {
        r.padded(s.symbols.name(sym), 10);
        r.ch(' ');
        r.hex4(s.symbols.at(sym).value);
        r.newline();
    }
}

void print_xref(AsmState& s) {
    Report& r = s.report;
    for (int sym : s.symbols.sorted()) {
        const Symbol& entry = s.symbols.at(sym);
        r.padded(s.symbols.name(sym), 10);
        r.ch(' ');
        r.hex4(entry.value);
        r.text(" *");
        r.dec4(entry.defined_line);
        r.ch(' ');
        int n = 1;
        for (int32_t ref = entry.first_ref; ref >= 0; ref = s.symbols.ref(ref).next) {
            if (n > 0 && n % 10 == 0) { r.ch('\n'); r.blanks(22); }
            r.dec4(s.symbols.ref(ref).line);
            r.ch(' ');
            ++n;
        }
        r.newline();
    }
}

}  // namespace as
