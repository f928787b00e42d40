// The Load command over a real pseudo-terminal against the simulated part:
// the bytes on the wire, the PROM image after a full load, every failure
// report, refused files (nothing sent) and the files that end the program.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_support.h"

namespace {

using progtest::bytesFrom;
using progtest::imageOf;
using progtest::s1;
using progtest::SimTest;

// The talker file for the scripted tests: one S1 record holding the bytes 0 to 15 at $0000, then
// the terminating S9 record; it goes out at 1200 baud after the leading $FF.
const std::string kTalker = s1(0x0000, bytesFrom(0, 16)) + "\nS9030000FC\n";
// The user's file: the same shape, but holding the bytes $40 to $4F, so its bytes on the 9600 baud
// stream cannot be mistaken for the talker's.
const std::string kUser = s1(0x0000, bytesFrom(0x40, 16)) + "\nS9030000FC\n";

// Keeps, in arrival order, only the bytes the part received at one speed, which splits the talker
// download (1200) from the programming stream (9600).
std::vector<uint8_t> at(const sim::State& s, int baud) {
    std::vector<uint8_t> v;
    for (const sim::Received& r : s.received)
        if (r.baud == baud) v.push_back(r.byte);
    return v;
}

// One part per case: the key that selects it at start, and how many zero bytes the talker stream
// must carry after its 16 data bytes (A1: 16 + 240 = 256 talker bytes; E9: just the 16).
struct WireCase {
    const char* part;
    char key;
    size_t fillZeros;  // 00 bytes after the talker's 16
};

TEST_F(SimTest, LoadPutsTheExampleBytesOnTheWireAtBothSpeeds) {
    const WireCase cases[] = {{"A1", '1', 240}, {"E9", '9', 0}};
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.part);
        write("PROGE9.MX", kTalker);
        write("user.s19", kUser);
        start(part(c.part), c.key);
        std::map<int, std::string> atPrompt;
        // Only "u" is typed before the callback, so rows 11 to 15 are read while the prompt shows
        // "u"; the later "ser.s19" completes the name to user.s19.
        keys.text("u").then([&](pc::Machine&) {  // runs once the prompt has taken the "u"
            for (int r = 11; r <= 15; ++r) atPrompt[r] = row(r);
        });
        keys.line("ser.s19").line("y");
        // -1 is the result after answering "y" to continue; "n" gives 0 and GOODBYE (see the
        // 255-record load), and every failure case gives 1.
        ASSERT_EQ(call(prog::LOADPROM), -1);
        // Waits for the whole exchange: $FF, 16 talker bytes, the zero fill and 20 programming
        // bytes; for the E9 that is 1 + 16 + 0 + 20 = 37.
        sim::State s = settled(1 + 16 + c.fillZeros + 20);

        std::vector<uint8_t> talker{0xFF};
        auto data = bytesFrom(0, 16);
        talker.insert(talker.end(), data.begin(), data.end());
        talker.resize(talker.size() + c.fillZeros, 0x00);
        EXPECT_EQ(at(s, 1200), talker);
        // Record count 1, address $0000 as high then low byte, then $13 = 19, the 16 data bytes
        // plus 3; the 16 data bytes follow, making 20 bytes in all.
        std::vector<uint8_t> program{0x01, 0x00, 0x00, 0x13};
        auto user = bytesFrom(0x40, 16);
        program.insert(program.end(), user.begin(), user.end());
        EXPECT_EQ(at(s, 9600), program);
        // Speeds in the order first seen, so 9600 must come after the talker's 1200.
        EXPECT_EQ(s.speedsSeen(), (std::vector<int>{1200, 9600}));
        EXPECT_EQ(s.phase, sim::Phase::Programmed);

        EXPECT_EQ(atPrompt[11], "RAM ready to program PROM.");
        EXPECT_EQ(atPrompt[12], "Enter file to be downloaded into PROM? u");
        EXPECT_EQ(atPrompt[13] + atPrompt[14] + atPrompt[15], "") << "the old output is blanked";
        EXPECT_EQ(row(1), "PROM has been programmed and should be running program.");
        EXPECT_EQ(row(2), "To continue using this program the HC11 must be reset.");
        EXPECT_EQ(row(3), "Would you like to continue with this program? y");
        EXPECT_FALSE(hostLink->isOpen());
        // Drops the simulated part so the next case starts against a fresh one.
        target.reset();
    }
}

// Ways of writing the same program that must all program the same bytes.
struct FileForm {
    // Label for SCOPED_TRACE, naming which form failed.
    const char* what;
    // Turns the assembled S19 text into this form; every form must yield the same image.
    std::string (*transform)(const std::string&);
};

std::string asIs(const std::string& t) { return t; }
// Only A to F are lowered, so the record type letter "S" stays capital and only the hex digits
// change case.
std::string smallLetters(const std::string& t) {
    std::string r = t;
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i] >= 'A' && r[i] <= 'F') r[i] = char(r[i] - 'A' + 'a');
    return r;
}
// Puts an S0 header first, then gives every line three trailing blanks and CR LF; getline splits
// on LF alone.
std::string crlfAndBlanks(const std::string& t) {
    std::string r = "S00600004844521B\r\n";
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) r += line + "   \r\n";
    return r;
}

// The real talker on the part's core programs the example into the 711E9's
// EPROM and starts it.
TEST_F(SimTest, FullLoadLeavesTheUsersProgramInThePromImage) {
    // The user's program, assembled by our assembler (built with the talkers).
    std::filesystem::path as = std::filesystem::path(KIT_BINARY_DIR) / "as" / "as";
    // The assembler must already be built in the binary tree; without it the case stops here.
    ASSERT_TRUE(std::filesystem::exists(as));
    std::filesystem::copy_file(std::filesystem::path(KIT_SOURCE_DIR) / "examples" / "blink.asm", "blink.asm");
    // Assembles blink.asm into blink.s19 in the test's folder; the assembler's output goes to
    // as.out, and a nonzero exit fails the test.
    ASSERT_EQ(std::system((as.string() + " blink.asm >as.out 2>&1").c_str()), 0);
    std::string program;
    {
        std::ifstream in("blink.s19");
        program.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Without a terminating S9 record the load would end the program (see
    // FilesThatCannotBeReadEndTheProgram), so the assembled file must have one.
    ASSERT_NE(program.find("S9"), std::string::npos);
    const FileForm forms[] = {{"as written", asIs}, {"small hex letters", smallLetters},
                              {"CR LF, trailing blanks and a header", crlfAndBlanks}};
    for (const FileForm& f : forms) {
        SCOPED_TRACE(f.what);
        progtest::copyBuiltTalkers();
        write("prog.s19", f.transform(program));
        start(realPart("E9", true), '9');
        keys.line("prog.s19").line("Y");
        ASSERT_EQ(call(prog::LOADPROM), -1);
        // Address to byte map of the file the part was given, used both for the PC check and for
        // the cell-by-cell comparison.
        auto expected = imageOf("prog.s19");
        // The talker has handed over: the part runs the program from its EPROM.
        EXPECT_TRUE(target->waitUntil(
            [&](const sim::State& s) { return s.running && expected.count(s.cpu.pc) && s.cpu.pc >= 0xD000; }, 3000))
            << "PC $" << std::hex << target->snapshot().cpu.pc;
        sim::State s = target->snapshot();
        // The file's cells hold its bytes (an $FF it holds already is left
        // alone); no other cell was written or changed.
        std::map<uint16_t, uint8_t> held, elsewhere;
        // Walks all 64K cells: the file's cells go to held, and any other cell that was written or
        // is not $FF goes to elsewhere, which must stay empty.
        for (int a = 0; a < 0x10000; ++a) {
            const uint8_t b = s.prom->bytes[size_t(a)];
            if (expected.count(uint16_t(a))) held[uint16_t(a)] = b;
            else if (s.prom->written[size_t(a)] || b != 0xFF) elsewhere[uint16_t(a)] = b;
        }
        EXPECT_EQ(held, expected);
        EXPECT_EQ(elsewhere, (std::map<uint16_t, uint8_t>{}));
        // The talker was told of every record of the file.
        size_t records = 0;
        // Counts in the untransformed text, so the S0 header added by one form is not counted; "S"
        // never occurs among hex digits, so each match starts a record.
        for (size_t pos = program.find("S1"); pos != std::string::npos; pos = program.find("S1", pos + 2)) ++records;
        std::vector<uint8_t> programming = at(s, 9600);
        ASSERT_FALSE(programming.empty());
        // The first byte of the programming stream is the record count the talker is told.
        EXPECT_EQ(size_t(programming[0]), records);
        target.reset();
    }
}

struct LoadFault {
    const char* what;
    sim::Fault fault;
    // Compared row by row with what the screen shows from row 16, after the "Hit Return to End?"
    // row is cut to its prompt.
    std::vector<std::string> report;  // from row 16 on
};

TEST_F(SimTest, LoadReportsEachFailedByteAndEnds) {
    using F = sim::Fault;
    // Downloading faults hit the 1200 baud talker stream; Talker faults hit the 9600 baud stream
    // after the file name is given.
    const auto D = sim::Phase::Downloading, T = sim::Phase::Talker;
    const std::vector<std::string> wrong = {"Value Returned Wrong"};
    // Step numbers count bytes on the stream: step 1 is $FF, so talker step 5 is data byte 4; fill
    // step 20 is the third zero after 1 + 16; on the 9600 stream steps 1 to 4 are count, address
    // high, address low and length (19), and step 7 is the third data byte. "Successfully sent"
    // counts the steps before the failing one.
    const LoadFault cases[] = {
        {"talker data", {F::WrongEchoAt, D, 5, 1, 0x55},
         {"Value Returned Wrong", "Value Sent =  4", "Value Received from HC11 = 85", "Hit Return to End?",
          "Verification failed.", "Successfully sent  4  bytes."}},
        {"fill", {F::NoEchoFrom, D, 20, 1},
         {"HC11 NOT RESPONDING TO VALUE", "Connection step  20  (00) failed.     Step  20"}},
        {"record count", {F::NoEchoFrom, T, 1, 1},
         {"HC11 NOT RESPONDING TO VALUE", "Verification of file length failed."}},
        {"address high byte", {F::WrongEchoAt, T, 2, 1, 0x01},
         {"Value Returned Wrong", "Value Sent =  0", "Value Received from HC11 = 1", "Hit Return to End?",
          "Verification of MSB of address failed."}},
        {"address low byte", {F::WrongEchoAt, T, 3, 1, 0x02},
         {"Value Returned Wrong", "Value Sent =  0", "Value Received from HC11 = 2", "Hit Return to End?",
          "Verification of LSB of address failed."}},
        {"length", {F::WrongEchoAt, T, 4, 1, 0x03},
         {"Value Returned Wrong", "Value Sent =  19", "Value Received from HC11 = 3", "Hit Return to End?",
          "Verification of record length failed."}},
        {"data", {F::NoEchoFrom, T, 7, 1},
         {"HC11 NOT RESPONDING TO VALUE", "Verification failed.", "Successfully sent  6  bytes."}},
    };
    for (const LoadFault& c : cases) {
        SCOPED_TRACE(c.what);
        write("PROGE9.MX", kTalker);
        write("user.s19", kUser);
        sim::Options o = part("A1");
        o.faults = {c.fault};
        start(o, '1');
        // Only a Talker fault comes after the talker has loaded, so only then is the file name
        // prompt reached and must be answered.
        if (c.fault.phase == T) keys.line("user.s19");
        // A wrong echo waits at "Hit Return to End?", so one Enter is queued for it.
        if (c.report.front() == "Value Returned Wrong") keys.enter();
        EXPECT_EQ(call(prog::LOADPROM), 1);
        std::vector<std::string> report = rows(16, 15 + int(c.report.size()));
        for (std::string& r : report)
            if (r.rfind("Hit Return to End?", 0) == 0) r = "Hit Return to End?";
        EXPECT_EQ(report, c.report);
        EXPECT_FALSE(hostLink->isOpen());
        EXPECT_FALSE(prog::state().file.isOpen());
        // Every queued key was consumed, so the program asked for exactly the input the case
        // expects.
        EXPECT_TRUE(keys.scriptDone());
        target.reset();
    }
}

// message is checked on row 12; detail, when not empty, on row 13, which moves the "Hit enter to
// continue?" prompt down one row.
struct Refusal {
    const char* what;
    std::string file;
    std::string message, detail;
};

// n four-byte records at $D000 + 4i holding i to i+3, so record 2 sits at $D008; 256 records end
// at $D3FF.
std::string manyRecords(int n) {
    std::string f;
    for (int i = 0; i < n; ++i) f += s1(uint16_t(0xD000 + 4 * i), bytesFrom(i, 4)) + "\n";
    return f + "S9030000FC\n";
}

TEST_F(SimTest, RefusedFilesSendNothingAndReturnToTheMenu) {
    const std::string good = s1(0xD000, bytesFrom(1, 4));
    // The message text is checked as the program prints it.
    const std::string none = "This file contains one or more none S19 records.";
    const Refusal cases[] = {
        {"no S1 records", "S0030000FC\nS9030000FC\n", "There are no S1 records in this file.", ""},
        {"an S5 record", good + "\nS5030001FB\nS9030000FC\n", none, ""},
        {"a blank line", good + "\n\nS9030000FC\n", none, ""},
        {"a bad checksum", "S107D000010203041F\nS9030000FC\n", none,
         "Line 1: checksum of the S1 record does not match."},
        {"a wrong count field", "S0030000FC\n" + good + "\nS108D00001020304FF\nS9030000FC\n", none,
         "Line 3: count field does not match the length of the S1 record."},
        {"a line too short", "S1030000\nS9030000FC\n", none,
         "Line 1: S1 record too short to hold its count, address and checksum."},
        {"a character that is not hex", "S107D0000102030G21\nS9030000FC\n", none,
         "Line 1: S1 record holds a character that is not a hex digit."},
        {"256 records", manyRecords(256), "This file contains more than 255 S1 records.", ""},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        write("PROGE9.MX", kTalker);
        write("user.s19", c.file);
        start(part("E9"), '9');
        // The file name, then Enter for the "Hit enter to continue?" prompt that follows the
        // refusal.
        keys.line("user.s19").enter();
        ASSERT_EQ(call(prog::LOADPROM), -1);
        // Only the start of row 12 is compared, so text after the message does not matter.
        EXPECT_EQ(row(12).substr(0, c.message.size()), c.message);
        int promptRow = 13;
        if (!c.detail.empty()) {
            EXPECT_EQ(row(promptRow++), c.detail);
        }
        EXPECT_EQ(row(promptRow), "Hit enter to continue?");
        // 17 is $FF plus the 16 talker bytes: the talker still goes out at 1200 baud before the
        // file is read and refused.
        sim::State s = settled(17);
        EXPECT_EQ(at(s, 9600), std::vector<uint8_t>{}) << "nothing was sent for the refused file";
        EXPECT_FALSE(hostLink->isOpen());
        EXPECT_FALSE(prog::state().file.isOpen());
        target.reset();
    }
    // 255 records still go: the real talker programs them all into the 711E9's EPROM.
    progtest::copyBuiltTalkers();
    write("user.s19", manyRecords(255));
    start(realPart("E9", true), '9');
    // "n" ends the program, so the call returns 0 and says GOODBYE.
    keys.line("user.s19").line("n");
    EXPECT_EQ(call(prog::LOADPROM), 0);
    EXPECT_EQ(row(5), "GOODBYE");
    sim::State s = target->snapshot();
    std::vector<uint8_t> programming = at(s, 9600);
    ASSERT_FALSE(programming.empty());
    // 255 still fits the one-byte record count; 256 records are refused before any byte is sent.
    EXPECT_EQ(programming[0], 255);
    ASSERT_TRUE(s.prom);
    for (int i = 0; i < 255; ++i)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(s.prom->bytes[size_t(0xD000 + 4 * i + k)], uint8_t(i + k)) << i;
}

// One way the program ends: which talker file exists, the user file's text, the name typed, and
// the message that must appear on screen.
struct Ending {
    const char* what;
    const char* talker;  // nullptr: no talker file
    const char* userFile;
    const char* answer;
    std::string message;
};

TEST_F(SimTest, FilesThatCannotBeReadEndTheProgram) {
    // The talker "T" writes kTalker; the other talker text has no S9 record, and the user file
    // cases give the name typed at the prompt.
    const Ending cases[] = {
        {"missing talker", nullptr, "", "", "File not found"},
        {"talker without S9", "S1130000000102030405060708090A0B0C0D0E0F74\n", "", "", "Input past end of file"},
        {"missing user file", "T", "", "nosuch.s19", "File not found"},
        {"empty answer", "T", "", "", "Bad file name"},
        {"user file without S9", "T", "S107D000010203041E\n", "user.s19", "Input past end of file"},
    };
    for (const Ending& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each case so that "missing talker" really has no file, whatever an earlier case
        // wrote.
        std::filesystem::remove("PROGE9.MX");
        if (c.talker) write("PROGE9.MX", std::string(c.talker) == "T" ? kTalker : c.talker);
        write("user.s19", c.userFile);
        start(part("E9"), '9');
        // Only the complete talker gets as far as the file name prompt; with the other two cases
        // the program ends before asking.
        bool asksForFile = c.talker && std::string(c.talker) == "T";
        if (asksForFile) keys.line(c.answer);
        EXPECT_EQ(call(prog::LOADPROM), 1);
        std::vector<std::string> all = rows(1, 25);
        // The message may land on any row, so all 25 rows are searched.
        EXPECT_NE(std::find(all.begin(), all.end(), c.message), all.end()) << screen();
        // No case gets as far as the 9600 baud stream.
        EXPECT_EQ(at(target->snapshot(), 9600), std::vector<uint8_t>{});
        EXPECT_FALSE(hostLink->isOpen());
        target.reset();
    }
}

// Where the talker comes from: the current directory first, then the folder
// of installed talkers; the user's own file is never looked for there.
struct TalkerPlace {
    const char* what;
    bool inCurrentDir, installed;
    const char* userFile;      // the file name typed at the prompt
    bool userFileInstalled;    // that file only in the installed folder
    uint8_t firstTalkerByte;   // on the wire after FF; 0 when the program ends
    const char* message;       // the ending's message, or nullptr
};

TEST_F(SimTest, TalkerIsTakenFromTheInstalledFolderWhenTheCurrentDirectoryHasNone) {
    // Its data starts at $A0, unlike kTalker's $00, so the first talker byte on the wire shows
    // which file was sent.
    const std::string installedTalker = s1(0x0000, bytesFrom(0xA0, 16)) + "\nS9030000FC\n";
    // In "both places" the first byte is $00, so the current directory's talker wins; in the last
    // case the installed talker goes out ($A0) but the user's file is still not found.
    const TalkerPlace cases[] = {
        {"only installed", false, true, "user.s19", false, 0xA0, nullptr},
        {"in both places: the current directory's", true, true, "user.s19", false, 0x00, nullptr},
        {"in neither place", false, false, "user.s19", false, 0, "File not found"},
        {"the user's file only in the installed folder", false, true, "other.s19", true, 0xA0, "File not found"},
    };
    const std::filesystem::path installed = std::filesystem::current_path() / "installed";
    for (const TalkerPlace& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied and made again so that no file from an earlier case is left in the installed
        // folder.
        std::filesystem::remove_all(installed);
        std::filesystem::create_directories(installed);
        std::filesystem::remove("PROGE9.MX");
        if (c.inCurrentDir) write("PROGE9.MX", kTalker);
        if (c.installed) write((installed / "PROGE9.MX").string(), installedTalker);
        if (c.userFileInstalled) write((installed / c.userFile).string(), kUser);
        else write(c.userFile, kUser);
        // Tells the program where the installed talkers are before it starts.
        talkerDir = installed.string();
        start(part("E9"), '9');
        // With no talker in either place the program ends before the prompt, so no keys are
        // queued.
        if (c.installed || c.inCurrentDir) keys.line(c.userFile).line("y");
        int status = call(prog::LOADPROM);
        if (c.message) {
            EXPECT_EQ(status, 1);
            std::vector<std::string> all = rows(1, 25);
            EXPECT_NE(std::find(all.begin(), all.end(), c.message), all.end()) << screen();
        } else {
            EXPECT_EQ(status, -1) << screen();
        }
        std::vector<uint8_t> talker = at(target->snapshot(), 1200);
        if (c.inCurrentDir || c.installed) {
            // talker[0] is the leading $FF; talker[1] is the talker file's first data byte.
            ASSERT_GE(talker.size(), 2u);
            EXPECT_EQ(talker[1], c.firstTalkerByte);
        } else {
            EXPECT_EQ(talker, std::vector<uint8_t>{});
        }
        if (!c.message) {
            ASSERT_TRUE(target->waitForPhase(sim::Phase::Programmed, 3000));
            // A finished load sends 4 header bytes (count, two address bytes, length) plus the 16
            // data bytes of kUser.
            EXPECT_EQ(at(target->snapshot(), 9600).size(), 4u + 16u);
        } else {
            EXPECT_EQ(at(target->snapshot(), 9600), std::vector<uint8_t>{});
        }
        target.reset();
    }
}

}  // namespace
