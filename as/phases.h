// The routines of the assembler's phases, each family in its own file,
// all working on the one AsmState of the run.
#pragma once

#include <string_view>

#include "as/state.h"

namespace as {

// Character classes of the source language.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_symbol_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}
constexpr bool is_symbol_char(char c) { return is_symbol_start(c) || (c >= '0' && c <= '9') || c == '$'; }
constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Steps the operand scan over one character, never past the operand's end.
inline void step(AsmState& s) { if (*s.scan) ++s.scan; }
inline void skip_blanks(AsmState& s) { while (is_blank(*s.scan)) ++s.scan; }
inline void skip_blanks_in(const char*& p) { while (is_blank(*p)) ++p; }

// scanner.cpp
bool split_line(AsmState& s);
void process_line(AsmState& s);
// Starts fetching the symbol table slots that the names of a coming source
// line will need; `line` has 128 readable bytes (only the first size() count).
void prefetch_symbols(const AsmState& s, std::string_view line);

// expr.cpp
bool evaluate(AsmState& s);

// symbol_definitions.cpp
// The index of the symbol named `name` and its value, or -1.
int find_symbol(AsmState& s, std::string_view name, uint16_t& value);
bool define_symbol(AsmState& s, std::string_view name, uint16_t value);
void add_reference(AsmState& s, int symbol);
void note_forward_ref(AsmState& s);
void rewind_forward_refs(AsmState& s);
void next_forward_ref(AsmState& s);

// encode.cpp
void encode_instruction(AsmState& s, uint16_t op, int klass);

// pseudo.cpp
void do_pseudo(AsmState& s, int kind);

// object_bytes.cpp
void emit_byte(AsmState& s, unsigned b);
void emit_word(AsmState& s, unsigned w);
void flush_record(AsmState& s);
void write_end_record(AsmState& s);

// listing.cpp
void list_line(AsmState& s);
void page_header(AsmState& s);
void print_symbols(AsmState& s);
void print_xref(AsmState& s);

// messages.cpp
void report_error(AsmState& s, std::string_view message);
void report_warning(AsmState& s, std::string_view message);
[[noreturn]] void fatal_error(const char* message);

}  // namespace as
