// Defining and finding symbols as the passes do it (with their error
// messages), and the forward-reference records; the table itself is in
// symbol_table.cpp.
//
// Pass 1 enters every definition (a second one is "Symbol Redefined");
// pass 2 only compares (a different value is "Phasing Error"). Names are
// compared whole and exactly, case included.
#include <new>

#include "as/phases.h"

namespace as {

namespace {

// Looks `name` up (leaving its hash in `h`); pass 1 notes the hash, pass 2
// has a later look-up's slot fetched meanwhile.
int look_up(AsmState& s, std::string_view name, uint16_t* value, uint32_t& h) {
    h = SymbolTable::hash(name);
    if (s.pass == 1) s.lookups.note(h);
    else s.lookups.step(s.symbols);
    return s.symbols.find(name, h, value);
}

}  // namespace

int find_symbol(AsmState& s, std::string_view name, uint16_t& value) {
    uint32_t h;
    int sym = look_up(s, name, &value, h);
    if (sym < 0 && s.pass == 2) report_error(s, "symbol Undefined on pass 2");
    return sym;
}

bool define_symbol(AsmState& s, std::string_view name, uint16_t value) {
    if (name.empty() || !is_symbol_start(name[0])) {
        report_error(s, "Illegal Symbol Name");
        return false;
    }
    uint16_t defined = 0;
    uint32_t h;
    if (look_up(s, name, &defined, h) >= 0) {
        if (s.pass == 1) {
            report_error(s, "Symbol Redefined");
            return false;
        }
        if (defined != value) {
            report_error(s, "Phasing Error");
            return false;
        }
        return true;
    }
    try {
        s.symbols.insert(name, h, value, s.line_number);
    } catch (const std::bad_alloc&) {
        report_error(s, "Symbol table full");
        return false;
    }
    return true;
}

void add_reference(AsmState& s, int symbol) { s.symbols.add_reference(symbol, s.line_number); }

void note_forward_ref(AsmState& s) { s.forward_refs.note(s.file_index, s.line_number); }

void rewind_forward_refs(AsmState& s) { s.next_fwd = s.forward_refs.rewind(); }

void next_forward_ref(AsmState& s) { s.next_fwd = s.forward_refs.next(); }

}  // namespace as
