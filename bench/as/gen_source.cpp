// Generates a large, realistic 68HC11 source for the assembler benchmark,
// in our syntax or in GNU's, with the same object bytes either way.
//
//   gen_source <lines> ours|gnu <output file>
//
// The source is a run of 10-line blocks, each opened by a label in sorted
// order (L000001, L000002, ...), so the symbol table receives names in
// ascending order. A block is one of four templates (code, loop, data,
// arithmetic) with forward branches to the next label and backward branches
// to the previous one (every branch stays within -128..127), fcb/fdb/fcc
// data, equ constants (some defined only at the end, so they are forward
// references), direct, extended, indexed and immediate operands, comment
// lines and trailing comments. Values vary from block to block.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string_view(argv[2]) != "ours" && std::string_view(argv[2]) != "gnu")) {
        std::fprintf(stderr, "usage: %s <lines> ours|gnu <output file>\n", argv[0]);
        return 2;
    }
    const long lines = std::atol(argv[1]);
    const bool gnu = std::string_view(argv[2]) == "gnu";
    FILE* f = std::fopen(argv[3], "w");
    if (!f) {
        std::perror(argv[3]);
        return 1;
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
