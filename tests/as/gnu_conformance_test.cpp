// Cross-checks the object bytes of `as` against GNU's m68hc11 assembler.
//
// Every mnemonic of the instruction table is assembled in every addressing
// mode that GNU also has, by both programs run as processes on real files.
// Cases are generated from one table of operand shapes and rendered in each
// assembler's syntax:
//
//   mode            ours                 GNU
//   immediate       #$41                 #0x41
//   direct          $41 (value < 256)    *0x41      (GNU takes extended unless "*")
//   extended        $1041  or  >$41      0x1041  /  0x41
//   indexed         5,x   5,y            5,x   5,y
//   relative        *+N                  t = s + N on a line of its own; "." in
//                                        GNU expressions is not the line address
//   bit operations  $10 #$80 [*+N]       *0x10 #0x80 [t]
//
// Each case sits in its own 8-byte block (org / .org), so a wrong length in
// one case cannot shift the others. GNU's bytes are read with objcopy -O
// binary and cut with the end label of each block (nm); ours are read from
// the S-record file, whose records are also checked with srec_info.
//
// The cases where the two assemblers legitimately differ (our addressing
// rules, truncation instead of refusal, no branch relaxation) are listed in
// kDifferences with what each side does, and checked as such.
#include <gtest/gtest.h>

#include "as_process.h"
#include "srec_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;


// Operand shapes of the instruction classes.
enum class Shape {
    Inherent,     // classes INHERENT and INHERENT_Y
    Branch,       // relative branches
    General8,     // 8-bit immediate, direct, extended, indexed
    General16,    // 16-bit immediate, direct, extended, indexed (with prebytes)
    NoImmediate,  // stores and jsr: direct, extended, indexed
    Memory,       // shifts, clr, jmp, ...: extended and indexed only
    BitSetClear,  // bset/bclr: address or offset, mask
    BitBranch,    // brset/brclr: address or offset, mask, target
};

struct Mnemonic {
    const char* name;
    Shape shape;
    const char* gnu_name = nullptr;  // GNU's name when it lacks our alternative name
};

constexpr Mnemonic kMnemonics[] = {
    // Inherent, including the prebyte-18 forms.
    {"aba", Shape::Inherent}, {"abx", Shape::Inherent}, {"asla", Shape::Inherent},
    {"aslb", Shape::Inherent}, {"asld", Shape::Inherent}, {"asra", Shape::Inherent},
    {"asrb", Shape::Inherent}, {"cba", Shape::Inherent}, {"clc", Shape::Inherent},
    {"cli", Shape::Inherent}, {"clra", Shape::Inherent}, {"clrb", Shape::Inherent},
    {"clv", Shape::Inherent}, {"coma", Shape::Inherent}, {"comb", Shape::Inherent},
    {"daa", Shape::Inherent}, {"deca", Shape::Inherent}, {"decb", Shape::Inherent},
    {"des", Shape::Inherent}, {"dex", Shape::Inherent}, {"fdiv", Shape::Inherent},
    {"idiv", Shape::Inherent}, {"inca", Shape::Inherent}, {"incb", Shape::Inherent},
    {"ins", Shape::Inherent}, {"inx", Shape::Inherent}, {"lsla", Shape::Inherent},
    {"lslb", Shape::Inherent}, {"lsld", Shape::Inherent}, {"lsra", Shape::Inherent},
    {"lsrb", Shape::Inherent}, {"lsrd", Shape::Inherent}, {"mul", Shape::Inherent},
    {"nega", Shape::Inherent}, {"negb", Shape::Inherent}, {"nop", Shape::Inherent},
    {"psha", Shape::Inherent}, {"pshb", Shape::Inherent}, {"pshx", Shape::Inherent},
    {"pula", Shape::Inherent}, {"pulb", Shape::Inherent}, {"pulx", Shape::Inherent},
    {"rola", Shape::Inherent}, {"rolb", Shape::Inherent}, {"rora", Shape::Inherent},
    {"rorb", Shape::Inherent}, {"rti", Shape::Inherent}, {"rts", Shape::Inherent},
    {"sba", Shape::Inherent}, {"sec", Shape::Inherent}, {"sei", Shape::Inherent},
    {"sev", Shape::Inherent}, {"stop", Shape::Inherent}, {"swi", Shape::Inherent},
    {"tab", Shape::Inherent}, {"tap", Shape::Inherent}, {"tba", Shape::Inherent},
    {"tpa", Shape::Inherent}, {"tsta", Shape::Inherent}, {"tstb", Shape::Inherent},
    {"tsx", Shape::Inherent}, {"txs", Shape::Inherent}, {"wai", Shape::Inherent},
    {"xgdx", Shape::Inherent},
    {"aby", Shape::Inherent}, {"dey", Shape::Inherent}, {"iny", Shape::Inherent},
    {"pshy", Shape::Inherent}, {"puly", Shape::Inherent}, {"tsy", Shape::Inherent},
    {"tys", Shape::Inherent}, {"xgdy", Shape::Inherent},
    // 8-bit accumulator operations.
    {"adca", Shape::General8}, {"adcb", Shape::General8}, {"adda", Shape::General8},
    {"addb", Shape::General8}, {"anda", Shape::General8}, {"andb", Shape::General8},
    {"bita", Shape::General8}, {"bitb", Shape::General8}, {"cmpa", Shape::General8},
    {"cmpb", Shape::General8}, {"eora", Shape::General8}, {"eorb", Shape::General8},
    {"lda", Shape::General8, "ldaa"}, {"ldaa", Shape::General8},
    {"ldab", Shape::General8}, {"ldb", Shape::General8, "ldab"},
    {"ora", Shape::General8, "oraa"}, {"oraa", Shape::General8},
    {"orab", Shape::General8}, {"orb", Shape::General8, "orab"},
    {"sbca", Shape::General8}, {"sbcb", Shape::General8}, {"suba", Shape::General8},
    {"subb", Shape::General8},
    // Branches.
    {"bcc", Shape::Branch}, {"bcs", Shape::Branch}, {"beq", Shape::Branch},
    {"bge", Shape::Branch}, {"bgt", Shape::Branch}, {"bhi", Shape::Branch},
    {"bhs", Shape::Branch}, {"ble", Shape::Branch}, {"blo", Shape::Branch},
    {"bls", Shape::Branch}, {"blt", Shape::Branch}, {"bmi", Shape::Branch},
    {"bne", Shape::Branch}, {"bpl", Shape::Branch}, {"bra", Shape::Branch},
    {"brn", Shape::Branch}, {"bsr", Shape::Branch}, {"bvc", Shape::Branch},
    {"bvs", Shape::Branch},
    // No immediate form.
    {"jsr", Shape::NoImmediate}, {"sta", Shape::NoImmediate, "staa"},
    {"staa", Shape::NoImmediate}, {"stab", Shape::NoImmediate},
    {"stad", Shape::NoImmediate, "std"}, {"stb", Shape::NoImmediate, "stab"},
    {"std", Shape::NoImmediate}, {"sts", Shape::NoImmediate},
    {"stx", Shape::NoImmediate}, {"sty", Shape::NoImmediate},
    // Memory operations: extended and indexed only.
    {"asl", Shape::Memory}, {"asr", Shape::Memory}, {"clr", Shape::Memory},
    {"com", Shape::Memory}, {"dec", Shape::Memory}, {"inc", Shape::Memory},
    {"jmp", Shape::Memory}, {"lsl", Shape::Memory}, {"lsr", Shape::Memory},
    {"neg", Shape::Memory}, {"rol", Shape::Memory}, {"ror", Shape::Memory},
    {"tst", Shape::Memory},
    // 16-bit operations, with the prebytes of D, X and Y.
    {"addd", Shape::General16}, {"ldad", Shape::General16, "ldd"},
    {"ldd", Shape::General16}, {"lds", Shape::General16}, {"subd", Shape::General16},
    {"cmpd", Shape::General16}, {"cpd", Shape::General16},
    {"cmpx", Shape::General16}, {"cpx", Shape::General16}, {"ldx", Shape::General16},
    {"cmpy", Shape::General16}, {"cpy", Shape::General16}, {"ldy", Shape::General16},
    // Bit manipulation.
    {"bclr", Shape::BitSetClear}, {"bset", Shape::BitSetClear},
    {"brclr", Shape::BitBranch}, {"brset", Shape::BitBranch},
};
static_assert(std::size(kMnemonics) == 155, "every row of the instruction table is cross-checked");

enum class Mode {
    Inherent, Immediate, Direct, Extended, ExtendedForced, IndexX, IndexY, IndexXEmpty,
    Relative, BitDirect, BitIndexX, BitIndexY,
};

// One instruction to assemble: value is the immediate, address or offset;
// mask is the bit mask; delta is the branch target relative to the
// instruction's first byte.
struct Case {
    const Mnemonic* mnemonic;
    Mode mode;
    int value = 0;
    int mask = 0;
    int delta = 0;
    bool upper = false;  // mnemonic and index register written in capitals
};

std::string hex(int v, bool gnu) {
    char buf[16];
    std::snprintf(buf, sizeof buf, gnu ? "0x%X" : "$%X", v);
    return buf;
}

std::string signed_delta(const char* base, int delta) {
    return std::string(base) + (delta < 0 ? "-" : "+") + std::to_string(std::abs(delta));
}

// The operand text in one syntax; `target` names GNU's branch target label.
std::string operand(const Case& c, bool gnu, const std::string& target) {
    const bool branch = c.mnemonic->shape == Shape::BitBranch;
    std::string tail;
    if (branch) tail = " " + (gnu ? target : signed_delta("*", c.delta));
    switch (c.mode) {
    case Mode::Inherent: return "";
    case Mode::Immediate: return "#" + hex(c.value, gnu);
    case Mode::Direct: return (gnu ? "*" : "") + hex(c.value, gnu);
    case Mode::Extended:
        return c.value < 0 ? std::to_string(c.value) : hex(c.value, gnu);
    case Mode::ExtendedForced: return (gnu ? "" : ">") + hex(c.value, gnu);
    case Mode::IndexX: return std::to_string(c.value) + ",x";
    case Mode::IndexY: return std::to_string(c.value) + ",y";
    case Mode::IndexXEmpty: return ",x";
    case Mode::Relative: return gnu ? target : signed_delta("*", c.delta);
    case Mode::BitDirect: return (gnu ? "*" : "") + hex(c.value, gnu) + " #" + hex(c.mask, gnu) + tail;
    case Mode::BitIndexX: return std::to_string(c.value) + ",x #" + hex(c.mask, gnu) + tail;
    case Mode::BitIndexY: return std::to_string(c.value) + ",y #" + hex(c.mask, gnu) + tail;
    }
    return "";
}

// Capitals in the mnemonic and the register letter, where the case asks for them.
std::string cased(const Case& c, std::string text, size_t from) {
    if (!c.upper) return text;
    for (size_t i = from; i < text.size(); ++i) {
        const bool register_letter = i > 0 && text[i - 1] == ',' && (text[i] == 'x' || text[i] == 'y');
        if (i < text.find(' ', from) || register_letter)
            text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    return text;
}

std::string our_line(const Case& c) {
    return cased(c, std::string(" ") + c.mnemonic->name + " " + operand(c, false, ""), 1);
}

std::string gnu_line(const Case& c, const std::string& target) {
    const char* name = c.mnemonic->gnu_name ? c.mnemonic->gnu_name : c.mnemonic->name;
    return cased(c, std::string(name) + " " + operand(c, true, target), 0);
}

bool has_target(const Case& c) {
    return c.mode == Mode::Relative || c.mnemonic->shape == Shape::BitBranch;
}

// Every mnemonic in every mode GNU has, with operand values that differ from
// row to row, plus boundary operands on a few rows.
std::vector<Case> all_cases() {
    std::vector<Case> cases;
    int i = 0;
    for (const Mnemonic& m : kMnemonics) {
        const int byte = (0x41 + 37 * i) & 0xFF;
        const int word = ((0x1234 + 0x0F1D * i) & 0xFFFF) | 0x100;
        const int delta = (i % 2 ? -1 : 1) * (3 + i % 100);
        ++i;
        switch (m.shape) {
        case Shape::Inherent: cases.push_back({&m, Mode::Inherent}); break;
        case Shape::Branch:
            for (int d : {delta, 2, 0, 129, -126}) cases.push_back({&m, Mode::Relative, 0, 0, d});
            break;
        case Shape::General8:
        case Shape::General16:
            cases.push_back({&m, Mode::Immediate, m.shape == Shape::General8 ? byte : word});
            [[fallthrough]];
        case Shape::NoImmediate:
            cases.push_back({&m, Mode::Direct, byte});
            cases.push_back({&m, Mode::Extended, word});
            cases.push_back({&m, Mode::ExtendedForced, byte});
            cases.push_back({&m, Mode::IndexX, byte});
            cases.push_back({&m, Mode::IndexY, byte});
            break;
        case Shape::Memory:
            cases.push_back({&m, Mode::Extended, word});
            cases.push_back({&m, Mode::Extended, byte});  // no direct form: still three bytes
            cases.push_back({&m, Mode::IndexX, byte});
            cases.push_back({&m, Mode::IndexY, byte});
            break;
        case Shape::BitSetClear:
        case Shape::BitBranch:
            for (Mode mode : {Mode::BitDirect, Mode::BitIndexX, Mode::BitIndexY}) {
                // The offset counts from the next instruction: length + offset.
                const int length = mode == Mode::BitIndexY ? 5 : 4;
                for (int d : {delta, length, length + 127, length - 128}) {
                    cases.push_back({&m, mode, byte, (byte * 7) & 0xFF, d});
                    if (m.shape == Shape::BitSetClear) break;
                }
            }
            break;
        }
    }
    auto row = [](const char* name) {
        for (const Mnemonic& m : kMnemonics)
            if (std::string(name) == m.name) return &m;
        return static_cast<const Mnemonic*>(nullptr);
    };
    const Mnemonic* ldaa = row("ldaa");
    const Mnemonic* ldd = row("ldd");
    const Mnemonic* ldy = row("ldy");
    const Mnemonic* stx = row("stx");
    const Case boundaries[] = {
        {ldaa, Mode::Immediate, 0}, {ldaa, Mode::Immediate, 0xFF},
        {ldaa, Mode::Direct, 0}, {ldaa, Mode::Direct, 0xFF},
        {ldaa, Mode::Extended, 0x100}, {ldaa, Mode::Extended, 0xFFFF},
        {ldaa, Mode::Extended, -1}, {ldaa, Mode::ExtendedForced, 0},
        {ldaa, Mode::IndexX, 0}, {ldaa, Mode::IndexX, 255}, {ldaa, Mode::IndexXEmpty},
        {ldaa, Mode::IndexY, 0}, {ldaa, Mode::IndexY, 255},
        {ldd, Mode::Immediate, 0}, {ldd, Mode::Immediate, 0xFFFF},
        {ldy, Mode::Immediate, 0xFFFF}, {ldy, Mode::IndexXEmpty},
        {stx, Mode::Direct, 0}, {stx, Mode::IndexY, 255},
    };
    cases.insert(cases.end(), std::begin(boundaries), std::end(boundaries));
    // Operations and register letters are matched without regard to case.
    for (size_t k = 0; k < cases.size(); k += 7) cases[k].upper = true;
    return cases;
}

// ---- processes and files --------------------------------------------------

struct Run {
    int status;
    std::string output;
};

Run run(const std::string& command) {
    Run r{-1, ""};
    FILE* p = popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool have_gnu() {
    return run("command -v m68hc11-as && command -v m68hc11-objcopy && command -v m68hc11-nm && "
               "command -v m68hc11-ld")
               .status == 0;
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Image = std::map<int, int>;  // address -> byte

// Reads an S-record file written by us; fails the test on a malformed
// record or a wrong checksum.
Image parse_srecords(const std::string& text) {
    Image image;
    std::istringstream in(text);
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "S9030000FC") { ended = true; continue; }
        EXPECT_FALSE(ended) << "record after the end record: " << line;
        if (line.size() < 10 || line.compare(0, 2, "S1") != 0) {
            ADD_FAILURE() << "not an S1 record: " << line;
            continue;
        }
        auto byte = [&](size_t k) { return std::stoi(line.substr(2 + 2 * k, 2), nullptr, 16); };
        const int count = byte(0);
        if (line.size() != 4 + 2 * static_cast<size_t>(count)) {
            ADD_FAILURE() << "count does not match length: " << line;
            continue;
        }
        int sum = 0;
        for (int k = 0; k < count; ++k) sum += byte(k);
        EXPECT_EQ((~sum) & 0xFF, byte(count)) << "checksum of " << line;
        const int address = byte(1) << 8 | byte(2);
        for (int k = 3; k < count; ++k) image[(address + k - 3) & 0xFFFF] = byte(k);
    }
    EXPECT_TRUE(ended) << "no end record";
    return image;
}

std::string bytes_text(const std::vector<int>& bytes) {
    std::string s;
    char buf[4];
    for (int b : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", b);
        s += buf;
    }
    return s;
}

struct OurResult {
    Run run;
    Image image;
};

// Assembles `source` with our program in `dir`; the object file is checked
// with srec_info when it is complete.
OurResult assemble_ours(const fs::path& dir, const std::string& source) {
    write_file(dir / "ours.asm", source);
    const astest::Run ran = astest::run_in(dir, {"ours.asm"});
    OurResult r{{ran.status, ran.out}, {}};
    const std::string object = read_file(dir / "ours.s19");
    if (object.find("S9030000FC") != std::string::npos) {
        const srec::Info info = srec::srec_info(dir / "ours.s19");
        EXPECT_EQ(0, info.status) << "srec_info refuses our object file:\n" << info.text;
        r.image = parse_srecords(object);
    }
    return r;
}

struct GnuResult {
    bool refused = true;
    std::string messages;
    std::string text;                 // section contents
    std::map<std::string, int> labels;  // label -> offset
};

// Assembles `source` with GNU's assembler. The object is relocatable, so
// with `link` set it is linked by GNU's linker, whose default memory map
// places the code at 8000 and resolves the references to labels.
GnuResult assemble_gnu(const fs::path& dir, const std::string& source, bool link = false) {
    GnuResult g;
    write_file(dir / "gnu.s", source);
    const std::string d = quote(dir.string());
    const Run as = run("cd " + d + " && m68hc11-as -o gnu.o gnu.s");
    g.messages = as.output;
    if (as.status != 0) return g;
    std::string object = "gnu.o";
    if (link) {
        const Run ld = run("cd " + d + " && m68hc11-ld -e 0 -o gnu.elf gnu.o");
        EXPECT_EQ(0, ld.status) << ld.output;
        object = "gnu.elf";
    }
    const Run copy = run("cd " + d + " && m68hc11-objcopy -O binary -j .text " + object + " gnu.bin");
    EXPECT_EQ(0, copy.status) << copy.output;
    const Run nm = run("cd " + d + " && m68hc11-nm " + object);
    EXPECT_EQ(0, nm.status) << nm.output;
    std::istringstream in(nm.output);
    std::string value, type, name;
    while (in >> value >> type >> name) g.labels[name] = std::stoi(value, nullptr, 16);
    g.text = read_file(dir / "gnu.bin");
    g.refused = false;
    return g;
}

constexpr int kBlock = 8;        // bytes set aside per case
constexpr int kOurBase = 0x1000;  // our blocks start here; GNU's at section offset 0

class GnuConformance : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_gnu()) GTEST_SKIP() << "m68hc11-as (binutils-m68hc1x) is not installed";
        ASSERT_FALSE(dir_.path().empty()) << "cannot make a temporary directory";
        ASSERT_TRUE(fs::exists(astest::as_program())) << "assembler not built";
    }
    astest::TempDir dir_;
};

TEST_F(GnuConformance, EveryMnemonicInEveryModeGivesGnusBytes) {
    const std::vector<Case> cases = all_cases();
    std::string ours, gnu;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int offset = static_cast<int>(i) * kBlock;
        const std::string n = std::to_string(i);
        ours += " org " + hex(kOurBase + offset, false) + "\n" + our_line(cases[i]) + "\n";
        gnu += "\t.org " + std::to_string(offset) + "\ns" + n + ":\t" + gnu_line(cases[i], "t" + n) +
               "\ne" + n + ":\n";
        if (has_target(cases[i])) gnu += "t" + n + " = s" + n + signed_delta(" ", cases[i].delta) + "\n";
    }
    const GnuResult g = assemble_gnu(dir_.path(), gnu);
    ASSERT_FALSE(g.refused) << "GNU refuses the translated source:\n" << g.messages;
    const OurResult o = assemble_ours(dir_.path(), ours);
    EXPECT_EQ(0, o.run.status);
    EXPECT_EQ("", o.run.output) << "no message expected for valid instructions";

    int mismatches = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int offset = static_cast<int>(i) * kBlock;
        const auto end = g.labels.find("e" + std::to_string(i));
        ASSERT_NE(end, g.labels.end());
        std::vector<int> theirs, mine;
        for (int a = offset; a < end->second; ++a)
            theirs.push_back(static_cast<unsigned char>(g.text.at(a)));
        for (int a = kOurBase + offset; a < kOurBase + offset + kBlock; ++a) {
            const auto it = o.image.find(a);
            if (it == o.image.end()) break;
            mine.push_back(it->second);
        }
        if (mine != theirs && ++mismatches <= 40)
            ADD_FAILURE() << "\n  ours: \"" << our_line(cases[i]) << "\" -> " << bytes_text(mine)
                          << "\n  GNU:  \"" << gnu_line(cases[i], "<target>") << "\" -> "
                          << bytes_text(theirs);
    }
    EXPECT_EQ(0, mismatches) << "of " << cases.size() << " instructions";
    // Nothing outside the case blocks.
    for (const auto& [address, byte] : o.image)
        EXPECT_LT((address - kOurBase) % kBlock, 5) << "stray byte at " << address;
}

// A small program in both syntaxes: labels, branches both ways, a forward
// equ (extended in both passes), data pseudo-operations and comments.
constexpr std::pair<const char*, const char*> kProgram[] = {
    {"* copy a message to the port", "* copy a message to the port"},
    {"port    equ     $1004", "port = 0x1004"},
    {"ram     equ     $40", "ram = 0x40"},
    {"start   ldx     #msg", "start:\tldx\t#msg"},
    {"        ldy     #buffer", "\tldy\t#buffer"},
    {"loop    ldaa    0,x             ; next character", "loop:\tldaa\t0,x\t; next character"},
    {"        beq     done", "\tbeq\tdone"},
    {"        staa    port", "\tstaa\tport"},
    {"        staa    ram", "\tstaa\t*ram"},
    {"        staa    0,y", "\tstaa\t0,y"},
    {"        inx", "\tinx"},
    {"        iny", "\tiny"},
    {"        brclr   ram #$80 loop", "\tbrclr\t*ram #0x80 loop"},
    {"        bset    0,y #$01", "\tbset\t0,y #0x01"},
    {"        bra     loop", "\tbra\tloop"},
    {"done    ldd     limit           ; defined below", "done:\tldd\tlimit\t; defined below"},
    {"        addd    #msg+2", "\taddd\t#msg+2"},
    {"        std     ram+2", "\tstd\t*ram+2"},
    {"        bsr     sub", "\tbsr\tsub"},
    {"        swi", "\tswi"},
    {"sub     rts", "sub:\trts"},
    {"msg     fcc     /HELLO, WORLD/", "msg:\t.ascii\t\"HELLO, WORLD\""},
    {"        fcb     0,$0D,255,-1", "\t.byte\t0,0x0D,255,-1"},
    {"        fdb     $1234,done,msg+1", "\t.word\t0x1234,done,msg+1"},
    {"        zmb     3", "\t.skip\t3"},
    {"buffer  fill    $AA,2", "buffer:\t.fill\t2,1,0xAA"},
    {"limit   equ     $0123", "limit = 0x0123"},
};

TEST_F(GnuConformance, ProgramWithLabelsAndDataGivesGnusBytes) {
    std::string ours = " org $8000\n", gnu;
    for (const auto& [o, g] : kProgram) {
        ours += std::string(o) + "\n";
        gnu += std::string(g) + "\n";
    }
    const GnuResult g = assemble_gnu(dir_.path(), gnu, true);
    ASSERT_FALSE(g.refused) << g.messages;
    const OurResult o = assemble_ours(dir_.path(), ours);
    EXPECT_EQ(0, o.run.status) << o.run.output;
    std::vector<int> mine, theirs;
    int next = 0x8000;
    for (const auto& [address, byte] : o.image) {
        EXPECT_EQ(next, address) << "a gap in our object";
        next = address + 1;
        mine.push_back(byte);
    }
    for (char c : g.text) theirs.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(bytes_text(theirs), bytes_text(mine));
}

// Where our assembler deliberately does something else than GNU's. Each
// row is assembled alone at address 0 by both programs.
struct Difference {
    const char* ours;           // our source line
    const char* gnu;            // GNU's source line(s)
    const char* our_bytes;      // what we emit
    const char* our_message;    // text expected in our output ("" for none)
    int our_status;             // our exit status
    const char* gnu_bytes;      // what GNU emits; nullptr when GNU refuses the line
    const char* why;
};

constexpr Difference kDifferences[] = {
    {" ldaa $41", "ldaa 0x41", "96 41", "", 0, "B6 00 41",
     "an address of 0 to 255 without a mark is direct here; GNU needs \"*\" for direct"},
    {" ldaa #300", "ldaa #300", "86 2C", "", 0, nullptr,
     "only the low byte of an 8-bit immediate counts; GNU refuses the value"},
    {" ldaa #$FFFF", "ldaa #0xFFFF", "86 FF", "", 0, nullptr,
     "only the low byte of an 8-bit immediate counts; GNU refuses the value"},
    {" ldaa 300,x", "ldaa 300,x", "A6 2C", "Warning --- Value Truncated", 0, nullptr,
     "an indexed offset above 255 is truncated with a warning; GNU refuses it"},
    {" ldaa <$1041", "ldaa *0x1041", "96 41", "", 0, nullptr,
     "\"<\" forces the direct form and keeps the low byte; GNU refuses the value"},
    {" bra *+130", "s: bra t\nt = s + 130", "20 FE", "Branch out of Range", 1, "7E 00 00",
     "a branch out of range is an error and branches to itself; GNU relaxes it to jmp "
     "(its address left to the linker)"},
    {" jmp #5", "jmp #5", "7E 00 05", "", 0, nullptr,
     "\"#\" before an address is skipped by the term reader; GNU refuses it"},
    {" bset $10,$80", "bset *0x10,#0x80", "1C 10 50", "", 0, "14 10 80",
     "a comma after the address always means indexing by X and the mask is read after "
     "two characters; GNU also accepts a comma before the mask"},
    {" ldaa 5, x", "ldaa 5, x", "A6 05", "Warning --- Indexed Addressing Assumed", 0, "A6 05",
     "the same bytes, but a blank after the comma draws a warning here"},
};

TEST_F(GnuConformance, DocumentedDifferencesBehaveAsDefined) {
    for (const Difference& d : kDifferences) {
        SCOPED_TRACE(std::string("ours \"") + d.ours + "\", GNU \"" + d.gnu + "\": " + d.why);
        const OurResult o = assemble_ours(dir_.path(), std::string(d.ours) + "\n");
        EXPECT_EQ(d.our_status, o.run.status) << o.run.output;
        if (*d.our_message)
            EXPECT_NE(std::string::npos, o.run.output.find(d.our_message)) << o.run.output;
        else
            EXPECT_EQ("", o.run.output);
        std::vector<int> mine;
        for (const auto& [address, byte] : o.image) mine.push_back(byte);
        EXPECT_EQ(d.our_bytes, bytes_text(mine));

        const GnuResult g = assemble_gnu(dir_.path(), std::string(d.gnu) + "\n");
        if (!d.gnu_bytes) {
            EXPECT_TRUE(g.refused) << "GNU now accepts the line; move it to the common cases";
            continue;
        }
        ASSERT_FALSE(g.refused) << g.messages;
        std::vector<int> theirs;
        for (char c : g.text) theirs.push_back(static_cast<unsigned char>(c));
        EXPECT_EQ(d.gnu_bytes, bytes_text(theirs));
    }
}

}  // namespace
