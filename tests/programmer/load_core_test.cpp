// The Load end to end on every part: the programmer over a pseudo-terminal
// against the simulated part, which runs the talker the build assembled on
// its core and its own devices. A file either ends up in the PROM byte for
// byte, with no other cell touched and the programmed code running, or the
// programmer stops with its own report of the echo that came back wrong.
#include <sstream>

#include "sim/parts.h"
#include "sim_support.h"

namespace {

using progtest::s1;
using progtest::SimTest;

struct Record {
    uint16_t address;
    std::vector<uint8_t> data;
};

// LDAA #$5A, STAA $80, BRA *: leaves its mark in RAM, then loops at +4.
const std::vector<uint8_t> kMarker = {0x86, 0x5A, 0x97, 0x80, 0x20, 0xFE};
constexpr uint16_t kMarkAt = 0x0080;
constexpr uint8_t kMark = 0x5A;
const std::vector<uint8_t> kTable = {0x11, 0x22, 0x33, 0x44, 0x00, 0xFE};

std::string fileOf(const std::vector<Record>& records) {
    std::string f = "S00600004844521B\n";
    for (const Record& r : records) f += s1(r.address, r.data) + "\n";
    return f + "S9030000FC\n";
}

struct LoadCase {
    const char* what;
    const char* part;
    char key;
    bool vpp;
    std::vector<std::pair<uint16_t, uint8_t>> start;  // PROM cells that are not erased at power-on
    std::vector<Record> file;
    uint16_t loopsAt;                 // where the programmed code ends up looping; 0: the Load fails
    size_t goodRecords;               // records programmed before a failure (all when it succeeds)
    std::vector<std::string> report;  // the programmer's report from row 16 on, when it fails
    const char* partNote;             // the first rule the part notes as broken, if any
};

std::vector<std::string> wrongEcho(int sent, int received, int confirmed) {
    return {"Value Returned Wrong",
            "Value Sent =  " + std::to_string(sent),
            "Value Received from HC11 = " + std::to_string(received),
            "Hit Return to End?",
            "Verification failed.",
            "Successfully sent  " + std::to_string(confirmed) + "  bytes."};
}

// The part's notes but those of the COP, which is off in bootstrap mode:
// the programmed code's loop does not serve it.
std::vector<std::string> rulesBroken(const sim::State& s) {
    std::vector<std::string> r;
    for (const std::string& n : s.notes)
        if (n.find("(the COP is off in bootstrap mode)") == std::string::npos) r.push_back(n);
    return r;
}

// Everything the part shows: its notes, its last registers.
std::string partState(const sim::State& s) {
    std::ostringstream o;
    o << sim::phaseName(s.phase) << (s.running ? ", running" : "") << ", PC $" << std::hex << s.cpu.pc;
    for (const std::string& n : s.notes) o << "\n  " << n;
    return o.str();
}

TEST_F(SimTest, EachPartProgramsTheFileWithItsOwnTalkerOrTheProgrammerReportsTheWrongEcho) {
    const std::vector<std::string> done = {};
    const LoadCase cases[] = {
        {"A1: EEPROM, started at the first record", "A1", '1', false, {}, {{0xB600, kMarker}}, 0xB604, 1, done,
         nullptr},
        {"811A2: EEPROM with the reset vector set", "A2", 'A', false, {},
         {{0xF800, kTable}, {0xF810, kMarker}, {0xFFFE, {0xF8, 0x10}}}, 0xF814, 3, done, nullptr},
        {"811E2: EEPROM cells that need an erase first; a cell outside the file keeps its contents", "E2", 'E',
         false, {{0xF810, 0x00}, {0xF811, 0x5B}, {0xF900, 0x42}},
         {{0xF810, kMarker}, {0xFFFE, {0xF8, 0x10}}}, 0xF814, 2, done, nullptr},
        {"711E9: EEPROM needs no 12 V", "E9", '9', false, {}, {{0xB600, kMarker}, {0xB7F0, kTable}}, 0xB604, 2,
         done, nullptr},
        {"711E9: EPROM with the reset vector set", "E9", '9', true, {},
         {{0xD000, kTable}, {0xD100, kMarker}, {0xFFFE, {0xD1, 0x00}}}, 0xD104, 3, done, nullptr},
        {"711D3: EPROM with the reset vector set", "D3", 'D', true, {},
         {{0xF000, kMarker}, {0xF010, kTable}, {0xFFFE, {0xF0, 0x00}}}, 0xF004, 3, done, nullptr},
        {"711E9: an address outside the PROM is left alone and its echo differs", "E9", '9', true, {},
         {{0xD000, kMarker}, {0x4000, {0x12}}}, 0, 1, wrongEcho(0x12, 0xFF, 1 + 3 + 6 + 3), nullptr},
        // PROGE9 serves the A1 too: it leaves $D000 alone there (no rule broken,
        // nothing written) and the read-back refuses the load.
        {"A1: no EPROM at $D000", "A1", '1', false, {}, {{0xD000, kMarker}}, 0, 0, wrongEcho(0x86, 0xFF, 4),
         nullptr},
        {"711E9: EPROM without 12 V", "E9", '9', false, {}, {{0xD000, kMarker}}, 0, 0, wrongEcho(0x86, 0xFF, 4),
         "without the programming voltage"},
        {"711E9: an EPROM bit cannot go from 0 to 1", "E9", '9', true, {{0xD000, 0x00}}, {{0xD000, kMarker}}, 0,
         0, wrongEcho(0x86, 0x00, 4), "needs 0 bits turned to 1"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        progtest::copyBuiltTalkers();
        write("user.s19", fileOf(c.file));
        sim::Options o = realPart(c.part, c.vpp);
        o.promStart = c.start;
        start(o, c.key);
        const bool succeeds = c.loopsAt != 0;
        keys.line("user.s19");
        if (succeeds) keys.line("y");
        else keys.enter();  // "Hit Return to End?"
        ASSERT_EQ(call(prog::LOADPROM), succeeds ? -1 : 1) << screen();
        EXPECT_FALSE(hostLink->isOpen());

        if (succeeds) {
            EXPECT_EQ(row(1), "PROM has been programmed and should be running program.");
            // The talker hands over to the programmed code, which runs.
            EXPECT_TRUE(target->waitUntil(
                [&](const sim::State& s) { return s.running && s.cpu.pc == c.loopsAt; }, 3000))
                << partState(target->snapshot());
        } else {
            std::vector<std::string> report = rows(16, 15 + int(c.report.size()));
            for (std::string& r : report)
                if (r.rfind("Hit Return to End?", 0) == 0) r = "Hit Return to End?";
            EXPECT_EQ(report, c.report);
        }
        sim::State s = target->snapshot();
        if (succeeds) {
            const uint16_t mark = uint16_t(kMarkAt - sim::findPart(c.part)->ramBase);
            ASSERT_GT(s.ram.size(), mark);
            EXPECT_EQ(s.ram[mark], kMark) << "the programmed code wrote its mark";
        }

        // The PROM: the start contents with the records that went through on
        // top, and not a cell written outside the file.
        std::map<uint16_t, uint8_t> expected(c.start.begin(), c.start.end()), fileCells;
        for (size_t i = 0; i < c.file.size(); ++i)
            for (size_t k = 0; k < c.file[i].data.size(); ++k) {
                const uint16_t a = uint16_t(c.file[i].address + k);
                fileCells[a] = c.file[i].data[k];
                if (i < c.goodRecords) expected[a] = c.file[i].data[k];
            }
        ASSERT_TRUE(s.prom);
        std::ostringstream wrong;
        for (int a = 0; a < 0x10000; ++a) {
            auto e = expected.find(uint16_t(a));
            const uint8_t want = e == expected.end() ? 0xFF : e->second, got = s.prom->bytes[size_t(a)];
            if (got != want) wrong << std::hex << " $" << a << "=" << int(got) << "(not " << int(want) << ")";
            if (s.prom->written[size_t(a)] && !fileCells.count(uint16_t(a))) wrong << std::hex << " $" << a << " written";
        }
        EXPECT_EQ(wrong.str(), "") << partState(s);

        // The part's own account: no rule broken, or the one expected.
        const std::vector<std::string> broken = rulesBroken(s);
        if (c.partNote) {
            ASSERT_FALSE(broken.empty()) << partState(s);
            EXPECT_NE(broken[0].find(c.partNote), std::string::npos) << partState(s);
        } else {
            EXPECT_EQ(broken, std::vector<std::string>{}) << partState(s);
        }
        EXPECT_EQ(s.resets, 0);
        target.reset();
    }
}

// The connection test's jump brings a 711E9 back to its loader, so a Load
// right after it works without resetting the part.
TEST_F(SimTest, TestThenLoadProgramsThe711E9WithoutAReset) {
    progtest::copyBuiltTalkers();
    write("user.s19", fileOf({{0xD000, kMarker}, {0xFFFE, {0xD0, 0x00}}}));
    start(realPart("E9", true), '9');
    keys.enter();
    ASSERT_EQ(call(prog::CONNTEST), -1);
    EXPECT_EQ(row(15), "The HC11 is responding correctly.");
    ASSERT_TRUE(target->waitUntil([](const sim::State& s) { return s.jumpBacks == 1; }, 3000))
        << partState(target->snapshot());
    EXPECT_EQ(target->snapshot().phase, sim::Phase::WaitingForStart);

    pc::machine().console().cls();  // back in the main menu
    keys.clear();
    keys.line("user.s19").line("y");
    ASSERT_EQ(call(prog::LOADPROM), -1) << screen();
    EXPECT_EQ(row(1), "PROM has been programmed and should be running program.");
    EXPECT_TRUE(target->waitUntil([](const sim::State& s) { return s.running && s.cpu.pc == 0xD004; }, 3000))
        << partState(target->snapshot());
    sim::State s = target->snapshot();
    EXPECT_EQ(s.resets, 0);
    EXPECT_EQ(s.jumpBacks, 1);
    EXPECT_EQ(s.downloads.size(), 2u) << "the jump, then the talker";
    ASSERT_TRUE(s.prom);
    EXPECT_EQ(s.prom->bytes[0xD000], kMarker[0]);
    EXPECT_EQ(s.prom->bytes[0xFFFF], 0x00);
    EXPECT_EQ(rulesBroken(s), std::vector<std::string>{}) << partState(s);
}

}  // namespace
