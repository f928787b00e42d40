// Expressions: terms in four bases, character constants, "*" and symbols,
// combined strictly left to right in 16-bit two's complement.
//
// A symbol not yet defined in pass 1 counts as 0, makes evaluate return
// false and leaves a forward-reference record for its line; in pass 2 the
// recorded lines take the extended form again so both passes agree on sizes.
// Division or remainder by zero is an error with the value 0, reported once
// the divisor is known (so not for a forward reference in pass 1).
#include <array>
#include <cstdint>

#include "as/bytescan.h"
#include "as/phases.h"

namespace as {

namespace {

struct TermResult {
    uint16_t value = 0;
    bool unknown = false;        // a symbol not defined yet (pass 1)
};

// The end of the name starting at p: 32 bytes at a time while they lie in
// the line buffer (the bytes after the line's NUL are readable and the NUL
// ends the name), one at a time elsewhere.
const char* name_end(const AsmState& s, const char* p) {
    const auto buffer = reinterpret_cast<uintptr_t>(s.line_buffer);
    const uintptr_t buffer_end = buffer + sizeof s.line_buffer;
    while (reinterpret_cast<uintptr_t>(p) >= buffer && reinterpret_cast<uintptr_t>(p) + 32 <= buffer_end) {
        const uint32_t symbol = (symbol_chars(p) & 0xFFFF) | (symbol_chars(p + 16) & 0xFFFF) << 16;
        if (~symbol != 0) return p + __builtin_ctz(~symbol);
        p += 32;
    }
    while (is_symbol_char(*p)) ++p;
    return p;
}

uint16_t symbol_term(AsmState& s, bool& unknown) {
    const char* start = s.scan;
    s.scan = name_end(s, start);
    std::string_view name(start, static_cast<size_t>(s.scan - start));
    uint16_t v = 0;
    int sym = find_symbol(s, name, v);
    if (sym >= 0) {
        // Uses are kept only for the cross-reference. Nothing switches it
        // off and pass 2 starts with the switches pass 1 left, so it is on
        // for all of pass 2 whenever it will be printed.
        if (s.pass == 2 && s.xref_on) add_reference(s, sym);
    } else if (s.pass == 1) {
        note_forward_ref(s);
        if (!s.force_direct) s.force_extended = true;
        unknown = true;
    }
    if (s.pass == 2 && s.next_fwd.file_index == s.file_index && s.next_fwd.line_number == s.line_number) {
        if (!s.force_direct) s.force_extended = true;
        next_forward_ref(s);
    }
    return v;
}

// The value of each byte as a digit (hexadecimal digits in either case),
// 99 for a byte that is no digit: one load per digit instead of three range tests.
constexpr std::array<uint8_t, 256> kDigitValue = [] {
    std::array<uint8_t, 256> d{};
    d.fill(99);
    for (int c = '0'; c <= '9'; ++c) d[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) d[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) d[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 10);
    return d;
}();

uint16_t number(AsmState& s, unsigned base) {
    unsigned v = 0;
    const char* p = s.scan;
    for (unsigned d; (d = kDigitValue[static_cast<unsigned char>(*p)]) < base; ++p) v = v * base + d;
    s.scan = p;
    return static_cast<uint16_t>(v);
}

TermResult read_term(AsmState& s) {
    TermResult t;
    bool negate = false;
    if (*s.scan == '-') { negate = true; ++s.scan; }
    while (*s.scan == '#') ++s.scan;
    char c = *s.scan;
    if (c == '%') { ++s.scan; t.value = number(s, 2); }
    else if (c == '@') { ++s.scan; t.value = number(s, 8); }
    else if (c == '$') { ++s.scan; t.value = number(s, 16); }
    else if (c >= '0' && c <= '9') t.value = number(s, 10);
    else if (c == '*') { ++s.scan; t.value = s.line_start; }
    else if (c == '\'') {
        ++s.scan;
        if (*s.scan) t.value = static_cast<unsigned char>(*s.scan++);
    } else if (is_symbol_start(c)) t.value = symbol_term(s, t.unknown);
    if (negate) t.value = static_cast<uint16_t>(0u - t.value);
    return t;
}

bool is_operator(char c) {
    switch (c) {
    case '+': case '-': case '*': case '/': case '&': case '%': case '|': case '^': return true;
    default: return false;
    }
}

}  // namespace

bool evaluate(AsmState& s) {
    s.force_direct = false;
    s.force_extended = false;
    if (*s.scan == '<') { s.force_direct = true; ++s.scan; }
    else if (*s.scan == '>') { s.force_extended = true; ++s.scan; }

    TermResult first = read_term(s);
    bool known = !first.unknown;
    uint16_t result = first.value;
    while (is_operator(*s.scan)) {
        char op = *s.scan++;
        TermResult t = read_term(s);
        known = known && !t.unknown;
        auto l = static_cast<int16_t>(result);
        auto r = static_cast<int16_t>(t.value);
        switch (op) {
        case '+': result = static_cast<uint16_t>(result + t.value); break;
        case '-': result = static_cast<uint16_t>(result - t.value); break;
        case '*': result = static_cast<uint16_t>(static_cast<uint32_t>(result) * t.value); break;
        case '/':
        case '%':
            if (r == 0) {
                if (!t.unknown) report_error(s, "Division by zero");
                result = 0;
            } else if (r == -1) {
                result = op == '/' ? static_cast<uint16_t>(0u - result) : 0;   // -32768 / -1 wraps to -32768
            } else {
                result = static_cast<uint16_t>(op == '/' ? l / r : l % r);
            }
            break;
        case '&': result &= t.value; break;
        case '|': result |= t.value; break;
        default: result ^= t.value; break;
        }
    }
    s.value = static_cast<int16_t>(result);
    return known || s.pass == 2;
}

}  // namespace as
