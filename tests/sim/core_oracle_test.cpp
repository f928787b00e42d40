// The core against an independent reference: random instruction streams over
// every documented opcode, traced by MAME's HC11E1 (scripts/core-oracle.sh)
// into tests/sim/oracle/*.trace. Each trace is replayed on sim::Core over the
// same RAM and ROM: after every instruction the registers, the flags and the
// E cycles it took must match the trace, and RAM must match at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/core.h"
#include "sim/opcodes.h"

namespace {

namespace fs = std::filesystem;

// Where MAME departs from the reference manual, the manual holds; these are
// the only departures the replay allows.
//
// 1. MAME gives these indexed-by-Y forms one E cycle too few; the manual's
//    cycle tables give 7 (their indexed-by-X forms take 6 on both).
struct CycleFault {
    uint8_t prefix, opcode;
    int mame, manual;
};
constexpr CycleFault kMameCycleFaults[] = {
    {0x18, 0x66, 6, 7},  // ROR ind,Y
    {0x18, 0x69, 6, 7},  // ROL ind,Y
    {0x18, 0x6D, 6, 7},  // TST ind,Y
    {0x18, 0xAD, 6, 7},  // JSR ind,Y
};

int expectedCycles(uint8_t prefix, uint8_t opcode, int traced) {
    for (const CycleFault& f : kMameCycleFaults)
        if (f.prefix == prefix && f.opcode == opcode && f.mame == traced) return f.manual;
    return traced;
}

// 2. MAME's LSR and ROR on memory (ind,X, extended, ind,Y) store the right
//    byte but set N, Z and V from something else: ROR with C set gives N
//    clear, LSR of a non-zero byte gives Z set. For these the core's N, Z and
//    V are checked against the manual's rule on the byte it stored (N = bit 7,
//    Z = byte is 0, V = N xor C) and MAME's flags are taken for the rest of
//    the trace. C and the stored byte are compared as everywhere else.
bool mameShiftFlagsWrong(const sim::OpcodeRow& row) {
    using sim::Mnemonic, sim::Mode;
    return (row.mnemonic == Mnemonic::LSR || row.mnemonic == Mnemonic::ROR) &&
           (row.mode == Mode::Extended || row.mode == Mode::IndexedX || row.mode == Mode::IndexedY);
}

// 3. After IDIV by zero, and after FDIV by zero or with X <= D (V set), the
//    manual leaves the remainder in D indeterminate (MAME gives $FFFF): any D
//    is accepted there and MAME's is taken for the rest of the trace.
bool remainderIndeterminate(const sim::OpcodeRow& row, uint8_t ccrAfter) {
    using sim::Mnemonic, sim::flag::C, sim::flag::V;
    return (row.mnemonic == Mnemonic::IDIV && (ccrAfter & C)) ||
           (row.mnemonic == Mnemonic::FDIV && (ccrAfter & (C | V)));
}

struct Record {
    int line;
    sim::CpuState s;
    uint64_t t;           // MAME's E-cycle counter before the instruction
    std::string mnemonic; // MAME's disassembly, for messages
};

struct Trace {
    std::string name;
    uint16_t load = 0, end = 0;
    std::map<uint16_t, uint8_t> rom;
    std::array<uint8_t, 0x200> ramBefore{}, ramAfter{};
    std::vector<Record> records;
};

void hexInto(const std::string& hex, uint16_t at, auto&& store) {
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        store(static_cast<uint16_t>(at + i / 2), static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
}

Trace readTrace(const fs::path& path) {
    Trace tr;
    tr.name = path.filename().string();
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        if (word == "seed") continue;
        std::string hex;
        if (word == "load" || word == "end") {
            ls >> hex;
            (word == "load" ? tr.load : tr.end) = static_cast<uint16_t>(std::stoul(hex, nullptr, 16));
        } else if (word == "rom" || word == "ram" || word == "final") {
            std::string at;
            ls >> at >> hex;
            const auto base = static_cast<uint16_t>(std::stoul(at, nullptr, 16));
            if (word == "rom")
                hexInto(hex, base, [&](uint16_t a, uint8_t v) { tr.rom[a] = v; });
            else
                hexInto(hex, base, [&](uint16_t a, uint8_t v) { (word == "ram" ? tr.ramBefore : tr.ramAfter).at(a) = v; });
        } else {
            Record r{n, {}, 0, {}};
            std::string a, b, x, y, sp, cc;
            ls >> a >> b >> x >> y >> sp >> cc >> r.t >> r.mnemonic;
            if (!ls) throw std::runtime_error(tr.name + ":" + std::to_string(n) + ": unreadable line");
            auto h = [](const std::string& s) { return static_cast<uint16_t>(std::stoul(s, nullptr, 16)); };
            r.s.pc = h(word);
            r.s.a = static_cast<uint8_t>(h(a));
            r.s.b = static_cast<uint8_t>(h(b));
            r.s.x = h(x);
            r.s.y = h(y);
            r.s.sp = h(sp);
            r.s.ccr = static_cast<uint8_t>(h(cc));
            tr.records.push_back(r);
        }
    }
    return tr;
}

std::vector<fs::path> traceFiles() {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(KIT_SOURCE_DIR) / "tests/sim/oracle";
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".trace") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// RAM $0000-$01FF and ROM $8000-$FFFF, as on MAME's mw4pole; any other access
// is a fault of the core (the streams keep to these two).
class OracleBus : public sim::Bus {
public:
    explicit OracleBus(const Trace& tr) : ram(tr.ramBefore) {
        rom.fill(0xFF);
        for (auto [a, v] : tr.rom) rom.at(a - 0x8000u) = v;
    }
    uint8_t peek(uint16_t a) const { return a < 0x200 ? ram[a] : a >= 0x8000 ? rom[a - 0x8000u] : 0xFF; }
    uint8_t read(uint16_t a) override {
        if (a < 0x200 || a >= 0x8000) return peek(a);
        faults.push_back("read of $" + hex4(a));
        return 0xFF;
    }
    void write(uint16_t a, uint8_t v) override {
        if (a < 0x200)
            ram[a] = v;
        else
            faults.push_back("write of $" + hex2(v) + " to $" + hex4(a));
    }
    static std::string hex2(unsigned v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
        return buf;
    }
    static std::string hex4(unsigned v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
        return buf;
    }
    std::array<uint8_t, 0x200> ram;
    std::array<uint8_t, 0x8000> rom;
    std::vector<std::string> faults;
};

// The row of the instruction at pc, or nullptr for an undefined opcode.
const sim::OpcodeRow* rowAt(const OracleBus& bus, uint16_t pc) {
    const uint8_t first = bus.peek(pc);
    if (first == 0x18 || first == 0x1A || first == 0xCD)
        return sim::findOpcode(first, bus.peek(static_cast<uint16_t>(pc + 1)));
    return sim::findOpcode(0, first);
}

// The instruction at pc as bytes and mnemonic, e.g. "18 AD 05 (JSR)".
std::string describe(const OracleBus& bus, uint16_t pc) {
    const sim::OpcodeRow* row = rowAt(bus, pc);
    const uint8_t first = bus.peek(pc);
    const int n = row ? sim::instructionBytes(*row) : (first == 0x18 || first == 0x1A || first == 0xCD ? 2 : 1);
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + OracleBus::hex2(bus.peek(static_cast<uint16_t>(pc + i)));
    out += " (" + (row ? std::string(sim::mnemonicName(row->mnemonic)) : std::string("undefined")) + ")";
    return out;
}

std::string state(const sim::CpuState& s) {
    return "PC=" + OracleBus::hex4(s.pc) + " A=" + OracleBus::hex2(s.a) + " B=" + OracleBus::hex2(s.b) +
           " X=" + OracleBus::hex4(s.x) + " Y=" + OracleBus::hex4(s.y) + " SP=" + OracleBus::hex4(s.sp) +
           " CCR=" + OracleBus::hex2(s.ccr);
}

bool same(const sim::CpuState& a, const sim::CpuState& b) {
    return a.pc == b.pc && a.a == b.a && a.b == b.b && a.x == b.x && a.y == b.y && a.sp == b.sp && a.ccr == b.ccr;
}

// The memory operand's address of a one-operand instruction in state s.
uint16_t operandAddress(const OracleBus& bus, const sim::OpcodeRow& row, const sim::CpuState& s) {
    const auto at = static_cast<uint16_t>(s.pc + (row.prefix ? 2 : 1));
    switch (row.mode) {
    case sim::Mode::Extended: return static_cast<uint16_t>(bus.peek(at) << 8 | bus.peek(static_cast<uint16_t>(at + 1)));
    case sim::Mode::IndexedX: return static_cast<uint16_t>(s.x + bus.peek(at));
    case sim::Mode::IndexedY: return static_cast<uint16_t>(s.y + bus.peek(at));
    default: return bus.peek(at);
    }
}

struct Replay {
    std::string mismatch;  // the first difference; empty when the whole trace matched
    int allowed = 0;       // instructions where a departure of MAME's was allowed
};

Replay replay(const Trace& tr) {
    Replay out;
    OracleBus bus(tr);
    sim::Core core(bus);
    if (tr.records.empty()) return {tr.name + ": no instructions"};
    core.s = tr.records.front().s;
    auto fail = [&](const Record& before, const std::string& what) {
        out.mismatch = tr.name + " line " + std::to_string(before.line) + ", " + describe(bus, before.s.pc) +
                       " at $" + OracleBus::hex4(before.s.pc) + " [MAME: " + before.mnemonic + "]: " + what;
    };
    for (size_t i = 0; i + 1 < tr.records.size(); ++i) {
        const Record& before = tr.records[i];
        const Record& after = tr.records[i + 1];
        const sim::OpcodeRow* row = rowAt(bus, core.s.pc);
        if (!row) {
            fail(before, "undefined opcode");
            return out;
        }
        const uint16_t operand = operandAddress(bus, *row, core.s);
        const int cycles = core.step();
        if (!bus.faults.empty()) {
            fail(before, bus.faults.front());
            return out;
        }
        const int expected = expectedCycles(row->prefix, row->opcode, static_cast<int>(after.t - before.t));
        sim::CpuState want = after.s;
        bool takeMames = false;
        if (mameShiftFlagsWrong(*row)) {
            using namespace sim::flag;
            const uint8_t stored = bus.peek(operand);
            const bool n = stored & 0x80, c = want.ccr & C;
            want.ccr = static_cast<uint8_t>((want.ccr & ~(N | Z | V)) | (n ? N : 0) | (stored == 0 ? Z : 0) |
                                            (n != c ? V : 0));
            takeMames = want.ccr != after.s.ccr;
        }
        if (remainderIndeterminate(*row, after.s.ccr)) {
            want.a = core.s.a;
            want.b = core.s.b;
            takeMames = want.d() != after.s.d();
        }
        if (!same(core.s, want) || cycles != expected) {
            fail(before, "expected " + state(want) + " in " + std::to_string(expected) + " cycles, got " +
                             state(core.s) + " in " + std::to_string(cycles));
            return out;
        }
        if (takeMames) {
            core.s = after.s;
            ++out.allowed;
        }
    }
    // The last traced instruction is the WAI at the end: it stacks the frame
    // and waits. MAME's RAM was read after that.
    const Record& last = tr.records.back();
    if (last.s.pc != tr.end) {
        fail(last, "the trace does not end at $" + OracleBus::hex4(tr.end));
        return out;
    }
    core.step();
    if (!core.waiting()) {
        fail(last, "the core is not waiting after WAI");
        return out;
    }
    for (unsigned a = 0; a < bus.ram.size(); ++a) {
        if (bus.ram[a] != tr.ramAfter[a]) {
            const auto n = std::count_if(bus.ram.begin(), bus.ram.end(),
                                         [&, i = 0u](uint8_t v) mutable { return v != tr.ramAfter[i++]; });
            fail(last, "RAM at the end differs in " + std::to_string(n) + " bytes, first at $" + OracleBus::hex4(a) +
                           ": expected " + OracleBus::hex2(tr.ramAfter[a]) + ", got " + OracleBus::hex2(bus.ram[a]));
            return out;
        }
    }
    if (!bus.faults.empty()) fail(last, bus.faults.front());
    return out;
}

class OracleTrace : public ::testing::TestWithParam<fs::path> {};

TEST_P(OracleTrace, CoreMatchesTheReferenceAfterEveryInstructionAndInRamAtTheEnd) {
    const Trace tr = readTrace(GetParam());
    ASSERT_GT(tr.records.size(), 100u) << tr.name;
    ASSERT_EQ(tr.records.front().s.pc, tr.load) << "the trace starts at the program's load address";
    const Replay r = replay(tr);
    EXPECT_EQ(r.mismatch, "");
    RecordProperty("departures_allowed", r.allowed);
}

INSTANTIATE_TEST_SUITE_P(Mame, OracleTrace, ::testing::ValuesIn(traceFiles()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.stem().string();
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                                        name.end());
                             return name;
                         });

TEST(OracleTraces, TogetherRunEveryDocumentedOpcode) {
    const auto files = traceFiles();
    ASSERT_FALSE(files.empty()) << "no traces in tests/sim/oracle";
    std::set<std::pair<int, int>> ran;  // (prefix, opcode); (-1, -1) for an undefined one
    for (const auto& f : files) {
        // Code in RAM is never written by the streams, so RAM as loaded decodes it.
        const Trace tr = readTrace(f);
        const OracleBus bus(tr);
        for (const Record& r : tr.records) {
            const sim::OpcodeRow* row = rowAt(bus, r.s.pc);
            ran.insert(row ? std::pair<int, int>{row->prefix, row->opcode} : std::pair<int, int>{-1, -1});
        }
    }
    std::vector<std::string> missing;
    for (const sim::OpcodeRow& row : sim::opcodeTable())
        if (!ran.count({row.prefix, row.opcode}))
            missing.push_back((row.prefix ? OracleBus::hex2(row.prefix) + " " : std::string()) +
                              OracleBus::hex2(row.opcode) + " " + std::string(sim::mnemonicName(row.mnemonic)));
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(ran.count({-1, -1}), 0u) << "a trace runs an undefined opcode";
}

TEST(OracleReplay, ReportsTheFirstDifferenceWithItsInstruction) {
    // LDAA #$12; NOP; WAI, traced with NOP taking 3 cycles instead of 2.
    Trace tr;
    tr.name = "made-up";
    tr.load = 0x8000;
    tr.end = 0x8003;
    const uint8_t program[] = {0x86, 0x12, 0x01, 0x3E};
    for (uint16_t i = 0; i < sizeof program; ++i) tr.rom[static_cast<uint16_t>(0x8000 + i)] = program[i];
    sim::CpuState s;
    s.pc = 0x8000;
    s.sp = 0x01FF;
    tr.records.push_back({10, s, 0, "ldaa"});
    s.pc = 0x8002;
    s.a = 0x12;
    tr.records.push_back({11, s, 2, "nop"});
    s.pc = 0x8003;
    tr.records.push_back({12, s, 5, "wai"});
    const Replay r = replay(tr);
    EXPECT_NE(r.mismatch.find("line 11, 01 (NOP) at $8002"), std::string::npos) << r.mismatch;
    EXPECT_NE(r.mismatch.find("in 3 cycles, got"), std::string::npos) << r.mismatch;
    EXPECT_TRUE(r.mismatch.ends_with(" in 2")) << r.mismatch;
}

}  // namespace
