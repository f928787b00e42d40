// Generates a large, realistic 68HC11 source for the assembler benchmark,
// in our syntax or in GNU's, with the same object bytes either way.
//
//   gen_source <lines> ours|gnu <output file> [labels|symbols|forms]
//
// Profile "labels" (the default): the source is a run of 10-line blocks,
// each opened by a label in sorted order (L000001, L000002, ...), so the
// symbol table receives names in ascending order. A block is one of four
// templates (code, loop, data, arithmetic) with forward branches to the next
// label and backward branches to the previous one (every branch stays within
// -128..127), fcb/fdb/fcc data, equ constants (some defined only at the end,
// so they are forward references), direct, extended, indexed and immediate
// operands, comment lines and trailing comments. Values vary from block to
// block.
//
// Profile "symbols": most operands name symbols, picked at random (half of
// them among the last few defined of their family, half anywhere before)
// from about one symbol per ten lines of mixed families: I/O registers (IO012),
// direct-page variables (Z0001), long numbered constants sharing long
// prefixes (MOTOR_CONTROL_LIMIT_000123), equates defined from other symbols
// (BUF17 equ SERIAL_BUFFER_OFFSET_000012+5), constants used before their
// definition further down (TIMEOUT_00042), and labels of four shapes
// (L000123, loop124, HANDLE_COMMAND_000125, next126). Blocks are 20 lines:
// a definition, 18 lines of code or data, and a closing line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Line {
    const char* ours;
    const char* gnu;
};

// {L} this block's label, {F} the next, {B} the previous; {V} a byte and
// {W} a word in hex digits; {K} a small decimal offset; {R} a RAM variable
// number; {S} a subroutine number.
constexpr Line kTemplates[4][10] = {
    {   // code
        {"{L}  ldaa    PORTB           ; read the port", "{L}:\tldaa\tPORTB\t\t; read the port"},
        {"        anda    #${V}", "\tanda\t#0x{V}"},
        {"        staa    RAM{R}", "\tstaa\t*RAM{R}"},
        {"        ldx     #TABLE", "\tldx\t#TABLE"},
        {"        ldab    {K},x", "\tldab\t{K},x"},
        {"        addb    RAM{R}          ; running sum", "\taddb\t*RAM{R}\t\t; running sum"},
        {"        stab    {K},y", "\tstab\t{K},y"},
        {"        beq     {F}", "\tbeq\t{F}"},
        {"        ldd     ${W}", "\tldd\t0x{W}"},
        {"        bne     {B}", "\tbne\t{B}"},
    },
    {   // loop
        {"{L}  ldy     #${W}", "{L}:\tldy\t#0x{W}"},
        {"* walk the buffer until a letter shows up", "* walk the buffer until a letter shows up"},
        {"        ldaa    0,y", "\tldaa\t0,y"},
        {"        cmpa    #'A", "\tcmpa\t#'A"},
        {"        bhi     {F}", "\tbhi\t{F}"},
        {"        inc     COUNT           ; defined at the end", "\tinc\tCOUNT\t\t; defined at the end"},
        {"        bset    RAM{R} #$80", "\tbset\t*RAM{R} #0x80"},
        {"        brclr   {K},x #$01 {F}", "\tbrclr\t{K},x #0x01 {F}"},
        {"        jsr     SUB{S}", "\tjsr\tSUB{S}"},
        {"        bra     {B}", "\tbra\t{B}"},
    },
    {   // data
        {"{L}  bra     {F}             ; skip the table", "{L}:\tbra\t{F}\t\t; skip the table"},
        {"        fcb     $01,$02,${V},255", "\t.byte\t0x01,0x02,0x{V},255"},
        {"        fdb     ${W},TABLE+{K}", "\t.word\t0x{W},TABLE+{K}"},
        {"        fcc     /MESSAGE {L}/", "\t.ascii\t\"MESSAGE {L}\""},
        {"* end of the message table", "* end of the message table"},
        {"        fcb     {K}", "\t.byte\t{K}"},
        {"        zmb     2", "\t.skip\t2"},
        {"        ldx     TABLE+{K}", "\tldx\tTABLE+{K}"},
        {"        stx     RAM{R}", "\tstx\t*RAM{R}"},
        {"        bcs     {B}", "\tbcs\t{B}"},
    },
    {   // arithmetic
        {"{L}  ldd     RAM{R}", "{L}:\tldd\t*RAM{R}"},
        {"        addd    #${W}", "\taddd\t#0x{W}"},
        {"        std     {K},x", "\tstd\t{K},x"},
        {"        subd    {K},y", "\tsubd\t{K},y"},
        {"        xgdx", "\txgdx"},
        {"        cpx     #TABLE+{K}", "\tcpx\t#TABLE+{K}"},
        {"        bls     {F}", "\tbls\t{F}"},
        {"        ldaa    >RAM{R}         ; the long way", "\tldaa\tRAM{R}\t\t; the long way"},
        {"        lsra", "\tlsra"},
        {"        bpl     {B}", "\tbpl\t{B}"},
    },
};

std::string label(long n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "L%06ld", n);
    return buf;
}

std::string hex(unsigned v, int digits) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

void put(std::string& out, std::string_view text, long n, long last) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{' || i + 2 >= text.size() || text[i + 2] != '}') {
            out += text[i];
            continue;
        }
        switch (text[i + 1]) {
        case 'L': out += label(n); break;
        case 'F': out += label(n + 1 <= last ? n + 1 : n); break;
        case 'B': out += label(n > 1 ? n - 1 : n); break;
        case 'V': out += hex(static_cast<unsigned>(n * 37) & 0xFF, 2); break;
        case 'W': out += hex((static_cast<unsigned>(n * 0x1F3) & 0xFFFF) | 0x100, 4); break;
        case 'K': out += std::to_string(n % 32); break;
        case 'R': out += std::to_string(n % 8); break;
        case 'S': out += std::to_string(n % 4); break;
        default: out.append(text.substr(i, 3)); break;
        }
        i += 2;
    }
    out += '\n';
}


// Profile "symbols".
//
// {L} this block's label, {F} the next block's, {V} a byte and {W} a word in
// hex digits, {K} a small decimal offset; the rest name symbols picked at
// random among those already defined: {Z} a direct-page variable (value
// below 100 hex), {C} a long-named constant, {D} a BUF equate, {I} an I/O
// register, {P} a TIMEOUT constant (or a long-named one before the first
// is defined); {N} names the TIMEOUT constant of this group of four blocks,
// defined at the end of its last block, so every use of it is a forward
// reference. Every operand that is not direct or indexed has a value of 200
// hex or more, so both assemblers take the extended form for it; GNU's
// needs "*" for the direct page.
constexpr Line kSymbolTemplates[4][18] = {
    {   // I/O and variables
        {"{L}  ldaa    {I}             ; read the port", "{L}:\tldaa\t{I}\t\t; read the port"},
        {"        anda    #${V}", "\tanda\t#0x{V}"},
        {"        staa    {Z}", "\tstaa\t*{Z}"},
        {"        ldx     #{C}", "\tldx\t#{C}"},
        {"        ldab    {Z},x", "\tldab\t{Z},x"},
        {"        addb    {Z}             ; running sum", "\taddb\t*{Z}\t\t; running sum"},
        {"        stab    {K},y", "\tstab\t{K},y"},
        {"        beq     {F}", "\tbeq\t{F}"},
        {"        ldd     {C}", "\tldd\t{C}"},
        {"        std     {D}", "\tstd\t{D}"},
        {"        ldaa    {N}             ; set further down", "\tldaa\t{N}\t\t; set further down"},
        {"        bne     {L}", "\tbne\t{L}"},
        {"        ldy     #{P}", "\tldy\t#{P}"},
        {"        bset    {Z} #$80", "\tbset\t*{Z} #0x80"},
        {"        brclr   {Z} #$01 {F}", "\tbrclr\t*{Z} #0x01 {F}"},
        {"        jsr     {C}", "\tjsr\t{C}"},
        {"        cpx     #{D}+{K}", "\tcpx\t#{D}+{K}"},
        {"        stx     {P}", "\tstx\t{P}"},
    },
    {   // tables
        {"{L}  bra     {F}             ; skip the table", "{L}:\tbra\t{F}\t\t; skip the table"},
        {"        fdb     {C},{D}+2,{N}", "\t.word\t{C},{D}+2,{N}"},
        {"        fdb     {P},{C}-{K}", "\t.word\t{P},{C}-{K}"},
        {"        fcb     {Z},{K},${V}", "\t.byte\t{Z},{K},0x{V}"},
        {"        fcc     /MESSAGE/", "\t.ascii\t\"MESSAGE\""},
        {"* handlers of the commands", "* handlers of the commands"},
        {"        fdb     {C},{C},{D}", "\t.word\t{C},{C},{D}"},
        {"        fcb     {Z},{Z},{Z},{Z}", "\t.byte\t{Z},{Z},{Z},{Z}"},
        {"        fdb     {I},{P}", "\t.word\t{I},{P}"},
        {"        fdb     {N}+{K}", "\t.word\t{N}+{K}"},
        {"        fdb     {D}", "\t.word\t{D}"},
        {"        fcb     {Z}", "\t.byte\t{Z}"},
        {"        fdb     {C},{I}", "\t.word\t{C},{I}"},
        {"* limits", "* limits"},
        {"        fdb     {C}+{K},{C}", "\t.word\t{C}+{K},{C}"},
        {"        fdb     {P}", "\t.word\t{P}"},
        {"        fcb     {K},{Z}", "\t.byte\t{K},{Z}"},
        {"        fdb     {D}-{K}", "\t.word\t{D}-{K}"},
    },
    {   // arithmetic
        {"{L}  ldd     {Z}", "{L}:\tldd\t*{Z}"},
        {"        addd    #{C}", "\taddd\t#{C}"},
        {"        std     {K},x", "\tstd\t{K},x"},
        {"        subd    {D}", "\tsubd\t{D}"},
        {"        xgdx", "\txgdx"},
        {"        cpx     #{C}+{K}", "\tcpx\t#{C}+{K}"},
        {"        bls     {F}", "\tbls\t{F}"},
        {"        ldaa    >{Z}            ; the long way", "\tldaa\t{Z}\t\t; the long way"},
        {"        lsra", "\tlsra"},
        {"        adda    {I}", "\tadda\t{I}"},
        {"        staa    {N}", "\tstaa\t{N}"},
        {"        ldd     #{N}-{K}", "\tldd\t#{N}-{K}"},
        {"        std     {P}", "\tstd\t{P}"},
        {"        ldab    {Z}", "\tldab\t*{Z}"},
        {"        andb    #{Z}", "\tandb\t#{Z}"},
        {"        orab    {I}", "\torab\t{I}"},
        {"        stab    {Z},y", "\tstab\t{Z},y"},
        {"        bpl     {L}", "\tbpl\t{L}"},
    },
    {   // loop
        {"{L}  ldy     #{C}", "{L}:\tldy\t#{C}"},
        {"* walk the buffer until a letter shows up", "* walk the buffer until a letter shows up"},
        {"        ldaa    0,y", "\tldaa\t0,y"},
        {"        cmpa    #'A", "\tcmpa\t#'A"},
        {"        bhi     {F}", "\tbhi\t{F}"},
        {"        inc     {N}             ; defined further down", "\tinc\t{N}\t\t; defined further down"},
        {"        bset    {Z} #$80", "\tbset\t*{Z} #0x80"},
        {"        brclr   {K},x #$01 {F}", "\tbrclr\t{K},x #0x01 {F}"},
        {"        jsr     {C}", "\tjsr\t{C}"},
        {"        ldx     {D}", "\tldx\t{D}"},
        {"        ldab    {I}", "\tldab\t{I}"},
        {"        eorb    {Z}", "\teorb\t*{Z}"},
        {"        stab    {I}", "\tstab\t{I}"},
        {"        ldaa    {P}", "\tldaa\t{P}"},
        {"        oraa    #{Z}", "\toraa\t#{Z}"},
        {"        staa    {Z}", "\tstaa\t*{Z}"},
        {"        dey", "\tdey"},
        {"        bne     {L}", "\tbne\t{L}"},
    },
};

// Placeholders of a template line in order: both syntaxes of a line must
// draw the same random symbols in the same order.
std::string placeholders(std::string_view text) {
    std::string order;
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '{' && text[i + 2] == '}') order += text[i + 1];
    return order;
}

class SymbolSource {
public:
    SymbolSource(long lines, bool gnu) : gnu_(gnu) {
        const long header = 2 + kIo + kFirst * 3 + 1;
        blocks_ = lines > header + 2 + 20 ? (lines - header - 2) / 20 : 1;
    }

    void write(FILE* f) {
        out_.reserve(1 << 20);
        out_ += "* Benchmark source with symbols of many kinds\n";
        out_ += "* I/O registers, direct-page variables and constants come first\n";
        for (long i = 0; i < kIo; ++i) equ(name('I', i), hex(0x1000 + static_cast<unsigned>(i), 4));
        for (long i = 0; i < kFirst; ++i) define_variable();
        for (long i = 0; i < kFirst; ++i) define_constant();
        for (long i = 0; i < kFirst; ++i) define_buffer();
        // Ours places the code at 8000; GNU's object is relocatable, so a
        // comment keeps the line count the same.
        out_ += gnu_ ? "* code section\n" : "        org     $8000\n";

        for (long n = 1; n <= blocks_; ++n) {
            block(n);
            if (out_.size() > (1 << 20) - 8192) {
                std::fwrite(out_.data(), 1, out_.size(), f);
                out_.clear();
            }
        }
        // The last block's forward constant may belong to a group cut short.
        if (timeouts_ <= blocks_ / 4) define_timeout();
        line(gnu_ ? "{L}:\trts" : "{L}  rts", blocks_ + 1);
        std::fwrite(out_.data(), 1, out_.size(), f);
    }

private:
    static constexpr long kIo = 256;     // IO000..IO255 at 1000..10FF
    static constexpr long kFirst = 16;   // variables, constants and buffers of the header

    // Names of the symbol families: 'I' I/O register, 'Z' variable,
    // 'C' long-named constant, 'D' buffer equate, 'T' timeout constant.
    static std::string name(char family, long i) {
        static constexpr const char* kConstantNames[] = {
            "MOTOR_CONTROL_LIMIT_", "SERIAL_BUFFER_OFFSET_", "DISPLAY_SEGMENT_PATTERN_"};
        char buf[64];
        switch (family) {
        case 'I': std::snprintf(buf, sizeof buf, "IO%03ld", i); break;
        case 'Z': std::snprintf(buf, sizeof buf, "Z%04ld", i); break;
        case 'C': std::snprintf(buf, sizeof buf, "%s%06ld", kConstantNames[i % 3], i); break;
        case 'D': std::snprintf(buf, sizeof buf, "BUF%ld", i); break;
        default: std::snprintf(buf, sizeof buf, "TIMEOUT_%05ld", i); break;
        }
        return buf;
    }

    static std::string label(long n) {
        static constexpr const char* kShapes[] = {"L%06ld", "loop%ld", "HANDLE_COMMAND_%06ld", "next%ld"};
        char buf[40];
        std::snprintf(buf, sizeof buf, kShapes[n % 4], n);
        return buf;
    }

    // A value from 200 to CFFF hex, so that neither assembler takes the
    // direct form for it and an offset below 32 cannot wrap it.
    static std::string wide(long i, unsigned step) { return hex(0x200 + static_cast<unsigned>(i) * step % 0xD000, 4); }

    void equ(const std::string& symbol, const std::string& hex_value) {
        out_ += gnu_ ? symbol + " = 0x" + hex_value + "\n" : symbol + "  equ  $" + hex_value + "\n";
    }
    void define_variable() { equ(name('Z', variables_), hex(static_cast<unsigned>(variables_ * 29 + 16) & 0xFF, 2)), ++variables_; }
    void define_constant() { equ(name('C', constants_), wide(constants_, 0x1F3)), ++constants_; }
    void define_timeout() { equ(name('T', timeouts_), wide(timeouts_, 0x3A7)), ++timeouts_; }
    void define_buffer() {
        std::string base = pick('C') + "+" + std::to_string(next() % 32);
        std::string symbol = name('D', buffers_++);
        out_ += gnu_ ? symbol + " = " + base + "\n" : symbol + "  equ  " + base + "\n";
    }

    uint64_t next() {   // xorshift64*
        rng_ ^= rng_ >> 12;
        rng_ ^= rng_ << 25;
        rng_ ^= rng_ >> 27;
        return rng_ * 0x2545F4914F6CDD1Dull;
    }
    // One of the first `count` symbols of a family: every other pick among
    // the 64 defined last (the code near a definition uses it most), the
    // others anywhere in the file so far.
    long among(long count) {
        uint64_t r = next();
        long window = (r & 1) && count > 64 ? 64 : count;
        return count - 1 - static_cast<long>((r >> 1) % static_cast<uint64_t>(window));
    }
    std::string pick(char family) {
        switch (family) {
        case 'I': return name('I', static_cast<long>(next() % kIo));
        case 'Z': return name('Z', among(variables_));
        case 'D': return name('D', among(buffers_));
        case 'P': if (timeouts_ > 0) return name('T', among(timeouts_));
                  [[fallthrough]];
        default: return name('C', among(constants_));
        }
    }

    void line(std::string_view text, long n) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '{' || i + 2 >= text.size() || text[i + 2] != '}') {
                out_ += text[i];
                continue;
            }
            switch (char c = text[i + 1]) {
            case 'L': out_ += label(n); break;
            case 'F': out_ += label(n + 1); break;
            case 'V': out_ += hex(static_cast<unsigned>(n * 37) & 0xFF, 2); break;
            case 'K': out_ += std::to_string(n % 32); break;
            case 'N': out_ += name('T', n / 4); break;
            default: out_ += pick(c); break;
            }
            i += 2;
        }
        out_ += '\n';
    }

    // Block n: its definition (a variable, a constant or a buffer; in every
    // fourth block a comment, that block's timeout constant closing it), a
    // template, and a closing line.
    void block(long n) {
        const int kind = static_cast<int>(n % 4);
        if (kind == 0) define_variable();
        else if (kind == 1) define_constant();
        else if (kind == 2) define_buffer();
        else out_ += "* group " + std::to_string(n / 4) + "\n";
        static constexpr int kOrder[] = {0, 3, 2, 0, 1, 3, 2, 0, 3};
        for (const Line& l : kSymbolTemplates[kOrder[n % 9]]) line(gnu_ ? l.gnu : l.ours, n);
        if (kind == 3) define_timeout();
        else line(gnu_ ? "\tstaa\t{I}" : "        staa    {I}", n);
    }

    bool gnu_;
    long blocks_;
    std::string out_;
    uint64_t rng_ = 0x9E3779B97F4A7C15ull;
    long variables_ = 0, constants_ = 0, buffers_ = 0, timeouts_ = 0;
};

// Profile "forms": operands written in every form the syntax allows. Both
// syntaxes of a line draw the same placeholders in the same order; ours
// combines operators left to right, so GNU's version of an expression with
// more than one operator carries the parentheses that give the same value.
//
// {L} this block's label, {F} the next block's, {B} the previous block's,
// {n} the block's number; {I} an I/O register equate (1000-10FF hex),
// {Z} a direct-page variable equate, {O} a field offset equate (0-31),
// {M} a bit mask equate; {X} a byte in hex, {Y} a byte in binary, {T} a
// byte in octal (written "$", "%" and "@" in ours, "0x", "0b" and "0" in
// GNU's); {c} a letter for a character constant. Fields are separated by
// tabs or blanks, operations are written in either case, and trailing
// comments come with or without ";" (always with it in GNU's syntax). The
// listing pseudo-operations (nam, ttl, spc, page) are GNU's .title, .sbttl,
// .list and .eject.
constexpr Line kFormTemplates[4][10] = {
    {   // code
        {"{L}\tLDAA\t{I}\t\t; read the port", "{L}:\tLDAA\t{I}\t\t; read the port"},
        {"        ANDA    #{Y}", "\tANDA\t#{Y}"},
        {"\tORAA\t#{X}|{Y}\tset the bits", "\tORAA\t#{X}|{Y}\t; set the bits"},
        {"        staa    {Z}", "\tstaa\t*{Z}"},
        {"\tLDAB\t{O},X", "\tLDAB\t{O},X"},
        {"        addb    {O}+1,y         ; the next field", "\taddb\t{O}+1,y\t\t; the next field"},
        {"\tCMPB\t#'{c}", "\tCMPB\t#'{c}"},
        {"\tBNE\t{B}\tround again", "\tBNE\t{B}\t; round again"},
        {"        ldd     #{O}*4+{T}", "\tldd\t#({O}*4)+{T}"},
        {"\tBRA\t{F}", "\tBRA\t{F}"},
    },
    {   // data and listing
        {"{L}:   ldx     #{I}+{O}", "{L}:\tldx\t#{I}+{O}"},
        {"\tnam\tMODULE{n}", "\t.title\t\"MODULE{n}\""},
        {"        fcb     {X},{Y},{T},'{c}", "\t.byte\t{X},{Y},{T},'{c}"},
        {"\tFDB\t*-{L},{I}-{O}\t; the table", "\t.word\t.-{L},{I}-{O}\t; the table"},
        {"        staa    >{I}            the long way", "\tstaa\t{I}\t\t; the long way"},
        {"\tbset\t{O},x #{M}", "\tbset\t{O},x #{M}"},
        {"\tttl\tsection {n}", "\t.sbttl\t\"section {n}\""},
        {"        LDY     #{Z}*2+{X}&$FF", "\tLDY\t#(({Z}*2)+{X})&0xFF"},
        {"\tSTY\t{Z}", "\tSTY\t*{Z}"},
        {"        bcs     {B}", "\tbcs\t{B}"},
    },
    {   // arithmetic
        {"{L}  LDX     #{M}-1/2", "{L}:\tLDX\t#({M}-1)/2"},
        {"* work out the next value", "* work out the next value"},
        {"\tspc", "\t.list"},
        {"        LDAA    #*-{L}+{O}      ; distance", "\tLDAA\t#(.-{L})+{O}\t; distance"},
        {"\tjsr\t{I}", "\tjsr\t{I}"},
        {"        brclr   {Z} #{Y} {F}", "\tbrclr\t*{Z} #{Y} {F}"},
        {"\tldab\t#{O}%7+1\tremainder", "\tldab\t#({O}%7)+1\t; remainder"},
        {"        STD     {O}+{O},y", "\tSTD\t{O}+{O},y"},
        {"\teora\t#{X}^{Y}", "\teora\t#{X}^{Y}"},
        {"        BPL     {B}", "\tBPL\t{B}"},
    },
    {   // loop
        {"{L}:\tldy\t#{I}", "{L}:\tldy\t#{I}"},
        {"\tpage", "\t.eject"},
        {"        ldaa    {O},y           ; the next byte", "\tldaa\t{O},y\t\t; the next byte"},
        {"\tCMPA\t#'{c}+1", "\tCMPA\t#'{c}+1"},
        {"        bhi     {F}             past the letters", "\tbhi\t{F}\t\t; past the letters"},
        {"\tINC\t>{I}", "\tINC\t{I}"},
        {"        ADDA    #{T}+{O}&{X}", "\tADDA\t#({T}+{O})&{X}"},
        {"\tstaa\t{O}+2,x", "\tstaa\t{O}+2,x"},
        {"        DEY", "\tDEY"},
        {"\tbne\t{B}", "\tbne\t{B}"},
    },
};

class FormSource {
public:
    FormSource(long lines, bool gnu) : gnu_(gnu) {
        const long header = 2 + kRegisters + kVariables + kOffsets + kMasks + 1;
        blocks_ = lines > header + 1 + 10 ? (lines - header - 1) / 10 : 1;
    }

    void write(FILE* f) {
        out_.reserve(1 << 20);
        out_ += "* Benchmark source with operands in every form\n";
        out_ += "* Registers, variables, field offsets and masks come first\n";
        for (long i = 0; i < kRegisters; ++i) equ(name('I', i), gnu_ ? "0x" + hex(0x1000 + static_cast<unsigned>(i), 4)
                                                                     : "$" + hex(0x1000 + static_cast<unsigned>(i), 4));
        for (long i = 0; i < kVariables; ++i) equ(name('Z', i), std::to_string(i * 3 % 256));
        for (long i = 0; i < kOffsets; ++i) equ(name('O', i), std::to_string(i % 32));
        // Masks from other symbols: a bit or two of a field offset.
        for (long i = 0; i < kMasks; ++i) {
            std::string offset = name('O', i % kOffsets);
            equ(name('M', i), gnu_ ? "(" + offset + "&7)|0x" + hex(1u << (i % 8), 2)
                                   : offset + "&7|$" + hex(1u << (i % 8), 2));
        }
        out_ += gnu_ ? "* code section\n" : "        org     $8000\n";
        for (long n = 1; n <= blocks_; ++n) {
            static constexpr int kOrder[] = {0, 3, 2, 0, 1, 3, 2, 0};
            for (const Line& l : kFormTemplates[kOrder[n % 8]]) line(gnu_ ? l.gnu : l.ours, n);
            if (out_.size() > (1 << 20) - 8192) {
                std::fwrite(out_.data(), 1, out_.size(), f);
                out_.clear();
            }
        }
        line(gnu_ ? "{L}:\trts" : "{L}  rts", blocks_ + 1);
        std::fwrite(out_.data(), 1, out_.size(), f);
    }

private:
    static constexpr long kRegisters = 100, kVariables = 80, kOffsets = 80, kMasks = 40;

    static std::string name(char family, long i) {
        static constexpr const char* kRegisterNames[] = {"PORT", "DDR", "TCTL", "SCSR", "ADR"};
        static constexpr const char* kFieldNames[] = {"count_ofs", "state_ofs", "LIMIT_OFS", "next_ofs"};
        char buf[40];
        switch (family) {
        case 'I': std::snprintf(buf, sizeof buf, "%s%02ld", kRegisterNames[i % 5], i); break;
        case 'Z': std::snprintf(buf, sizeof buf, "var_%03ld", i); break;
        case 'O': std::snprintf(buf, sizeof buf, "%s%ld", kFieldNames[i % 4], i); break;
        default: std::snprintf(buf, sizeof buf, "BIT%ld_MASK", i); break;
        }
        return buf;
    }
    static std::string label(long n) {
        static constexpr const char* kShapes[] = {"Loop%ld", "L%05ld", "Next_%ld", "check%ld"};
        char buf[32];
        std::snprintf(buf, sizeof buf, kShapes[n % 4], n);
        return buf;
    }
    static std::string octal(unsigned v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%o", v);
        return buf;
    }
    static std::string binary(unsigned v) {
        std::string b;
        for (int i = 7; i >= 0; --i) b += (v >> i & 1) ? '1' : '0';
        return b;
    }

    void equ(const std::string& symbol, const std::string& value) {
        out_ += gnu_ ? symbol + " = " + value + "\n" : symbol + (symbol.size() % 2 ? "\tequ\t" : "  EQU  ") + value + "\n";
    }

    uint64_t next() {   // xorshift64*
        rng_ ^= rng_ >> 12;
        rng_ ^= rng_ << 25;
        rng_ ^= rng_ >> 27;
        return rng_ * 0x2545F4914F6CDD1Dull;
    }

    void line(std::string_view text, long n) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '{' || i + 2 >= text.size() || text[i + 2] != '}') {
                out_ += text[i];
                continue;
            }
            const auto r = static_cast<unsigned>(next() >> 32);
            switch (text[i + 1]) {
            case 'L': out_ += label(n); break;
            case 'F': out_ += label(n + 1); break;
            case 'B': out_ += label(n > 1 ? n - 1 : n); break;
            case 'n': out_ += std::to_string(n); break;
            case 'I': out_ += name('I', r % kRegisters); break;
            case 'Z': out_ += name('Z', r % kVariables); break;
            case 'O': out_ += name('O', r % kOffsets); break;
            case 'M': out_ += name('M', r % kMasks); break;
            case 'X': out_ += (gnu_ ? "0x" : "$") + hex(r & 0x7F, 2); break;
            case 'Y': out_ += (gnu_ ? "0b" : "%") + binary(r & 0x7F); break;
            case 'T': out_ += (gnu_ ? "0" : "@") + octal(r & 0x3F); break;
            case 'c': out_ += static_cast<char>('A' + r % 26); break;
            default: out_.append(text.substr(i, 3)); break;
            }
            i += 2;
        }
        out_ += '\n';
    }

    bool gnu_;
    long blocks_;
    std::string out_;
    uint64_t rng_ = 0x2545F4914F6CDD1Dull;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string_view profile = argc == 5 ? argv[4] : "labels";
    if ((argc != 4 && argc != 5) || (std::string_view(argv[2]) != "ours" && std::string_view(argv[2]) != "gnu") ||
        (profile != "labels" && profile != "symbols" && profile != "forms")) {
        std::fprintf(stderr, "usage: %s <lines> ours|gnu <output file> [labels|symbols|forms]\n", argv[0]);
        return 2;
    }
    for (const auto& block : kSymbolTemplates)
        for (const Line& l : block)
            if (placeholders(l.ours) != placeholders(l.gnu)) {
                std::fprintf(stderr, "gen_source: the two syntaxes differ in their placeholders: %s\n", l.ours);
                return 2;
            }
    for (const auto& block : kFormTemplates)
        for (const Line& l : block)
            if (placeholders(l.ours) != placeholders(l.gnu)) {
                std::fprintf(stderr, "gen_source: the two syntaxes differ in their placeholders: %s\n", l.ours);
                return 2;
            }
    const long lines = std::atol(argv[1]);
    const bool gnu = std::string_view(argv[2]) == "gnu";
    FILE* f = std::fopen(argv[3], "w");
    if (!f) {
        std::perror(argv[3]);
        return 1;
    }
    if (profile == "symbols" || profile == "forms") {
        if (profile == "symbols") SymbolSource(lines, gnu).write(f);
        else FormSource(lines, gnu).write(f);
        if (std::fclose(f) != 0) {
            std::perror(argv[3]);
            return 1;
        }
        return 0;
    }

    std::string out;
    out.reserve(1 << 20);
    auto equ = [&](const std::string& name, const std::string& hex_value) {
        out += gnu ? name + " = 0x" + hex_value + "\n" : name + "  equ  $" + hex_value + "\n";
    };
    out += "* Benchmark source of about " + std::to_string(lines) + " lines\n";
    out += "* I/O registers, RAM variables in the direct page, subroutines in ROM\n";
    equ("PORTB", "1004");
    equ("TABLE", "2000");
    for (int r = 0; r < 8; ++r) equ("RAM" + std::to_string(r), hex(0x40 + 2 * r, 4));
    for (int s = 0; s < 4; ++s) equ("SUB" + std::to_string(s), hex(0xE000 + 0x100 * s, 4));
    // Ours places the code at 8000; GNU's object is relocatable, so a
    // comment keeps the line count the same.
    out += gnu ? "* code section\n" : "        org     $8000\n";
    const long header = 2 + 2 + 8 + 4 + 1;
    const long trailer = 2;
    const long blocks = lines > header + trailer + 10 ? (lines - header - trailer) / 10 : 1;
    const long last = blocks + 1;  // the trailer's label

    for (long n = 1; n <= blocks; ++n) {
        // Mostly code, some data: code, loop, code, arithmetic, data, loop, ...
        static constexpr int kOrder[] = {0, 1, 0, 3, 2, 1, 3, 0};
        for (const Line& l : kTemplates[kOrder[n % 8]]) put(out, gnu ? l.gnu : l.ours, n, last);
        if (out.size() > (1 << 20) - 4096) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    put(out, gnu ? "{L}:\trts" : "{L}  rts", last, last);
    equ("COUNT", "1010");
    std::fwrite(out.data(), 1, out.size(), f);
    if (std::fclose(f) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
