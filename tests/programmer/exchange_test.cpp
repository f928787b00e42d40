// Hex digits, the bytes SENDHEX puts out, the bootstrap fill's edge cases and
// the final question of the Load command, with the in-process link.
#include "support.h"

#include "programmer/srecord.h"

namespace {

using progtest::ProgrammerTest;

// Only 0-9 and capital A-F give values; lower-case hex and any other character count as 0.
TEST_F(ProgrammerTest, HexDigitsOnlyKnowCapitalLetters) {
    const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15},
                                          {'a', 0}, {'e', 0}, {'G', 0},  {' ', 0}};
    for (auto [c, v] : cases) EXPECT_EQ(prog::HEXDIGIT(c), v) << "'" << c << "'";
}

TEST_F(ProgrammerTest, SendHexPutsOutTheByteItsDigitsMake) {
    // The byte is first digit times 16 plus second, each by HEXDIGIT: "7e" gives 7*16+0 = 70h and
    // "G1" gives 0*16+1 = 01h.
    const std::pair<const char*, uint8_t> cases[] = {{"7E", 0x7E}, {"7e", 0x70}, {"G1", 0x01}, {"BF", 0xBF}};
    startUp();
    // Echoing every byte makes each send confirmed, so all four sends raise confirmed to 4.
    link.reply = [](uint8_t b, int) { return std::string(1, char(b)); };
    std::string err;
    link.open("COM2:1200,N,8,1,CS,DS,CD", err);
    for (auto [text, byte] : cases) {
        EXPECT_TRUE(prog::SENDHEX(text)) << text;
        EXPECT_EQ(link.sessions.back().back(), byte) << text;
    }
    EXPECT_EQ(prog::state().confirmed, 4);
}

TEST_F(ProgrammerTest, NoEchoEndsTheWaitAfterOneSecond) {
    startUp();
    // No echo at all: SENDVAL gives up after exactly one second of clock time and reports on row
    // 1.
    link.reply = [](uint8_t, int) { return std::string(); };
    std::string err;
    link.open("COM2:1200,N,8,1,CS,DS,CD", err);
    int64_t before = clock.now;
    EXPECT_FALSE(prog::SENDVAL(0x7E));
    EXPECT_EQ(clock.now - before, 1'000'000);
    EXPECT_EQ(row(1), "HC11 NOT RESPONDING TO VALUE");
}

TEST_F(ProgrammerTest, OverfilledDownloadWarnsAndStillWritesTheLastZero) {
    startUp();
    std::string err;
    link.open("COM2:1200,N,8,1,CS,DS,CD", err);
    // With 300 bytes confirmed against a 256-byte fill, RAMFILL puts out just one zero besides the
    // warning.
    prog::state().fillSize = 256;
    prog::state().confirmed = 300;
    prog::RAMFILL();
    EXPECT_EQ(link.sessions.back(), std::vector<uint8_t>{0x00});
    EXPECT_EQ(row(1), "OverFilled RAM during Bootstrap load.");
}

TEST_F(ProgrammerTest, PortThatCannotBeOpenedEndsTheProgramNamingTheCauseAndTheDevicesSource) {
    startUp();
    prog::state().fillSize = 256;
    prog::state().jumpHi = "BF";
    prog::state().jumpLo = "40";
    const std::string cause = "Cannot open COM2 (/dev/ttyUSB0): No such file or directory";
    const std::string source = "COM2 is /dev/ttyUSB0 (from LOADALL_COM2_DEVICE)";
    // The two-line error is shown a line per row, 14 and 15, and CONNTEST ends the program with
    // status 1.
    link.openError = cause + "\n" + source;
    EXPECT_EQ(call(prog::CONNTEST), 1);
    EXPECT_EQ(row(14), cause);
    EXPECT_EQ(row(15), source);
    EXPECT_EQ(link.specs, std::vector<std::string>{"COM2:1200,N,8,1,CS,DS,CD"});
}

struct Answer {
    const char* typed;
    int status;  // -1: back to the main menu
};

// Only a single Y, either case, returns to the menu; "yes", "N" and an empty answer end with
// GOODBYE.
TEST_F(ProgrammerTest, OnlyASingleYContinuesAfterALoad) {
    const Answer cases[] = {{"Y", -1}, {"y", -1}, {"yes", 0}, {"N", 0}, {"", 0}};
    inScratchDir();
    write("PROGE9.MX", progtest::kTalker16);
    write("user.s19", "S107000001020304EE\nS9030000FC\n");
    for (const Answer& a : cases) {
        SCOPED_TRACE(a.typed);
        resetMachine(pc::Adapter::VgaColour);
        link = progtest::FakeLink{};
        startUp();
        prog::state().fillSize = 1000;
        prog::state().talkerFile = "PROGE9.MX";
        keys.clear();
        keys.line("user.s19").line(a.typed);
        EXPECT_EQ(call(prog::LOADPROM), a.status);
        std::string asked = "Would you like to continue with this program? " + std::string(a.typed);
        // Trailing spaces are trimmed, since an empty answer leaves the question's space at the
        // row's end.
        EXPECT_EQ(row(3), asked.substr(0, asked.find_last_not_of(' ') + 1));
        EXPECT_EQ(row(5), a.status == 0 ? "GOODBYE" : "");
        EXPECT_FALSE(prog::state().file.isOpen());
        EXPECT_FALSE(link.isOpen());
        // The file is the same for each answer, so the second session always carries the same
        // bytes; the answer only decides what comes after the load.
        ASSERT_EQ(link.sessions.size(), 2u);
        EXPECT_EQ(link.sessions[1], (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x07, 0x01, 0x02, 0x03, 0x04}));
    }
}

struct RecordCase {
    const char* line;
    prog::RecordFault fault;
};

TEST(S1Records, ChecksFindWhatTheTalkerWouldWriteWrongly) {
    using F = prog::RecordFault;
    // Checksum worked example: 13h + 00h + 00h + (00h through 0Fh = 78h) = 8Bh, whose ones'
    // complement is 74h, so ...74 passes and ...75 fails.
    const RecordCase cases[] = {
        {"S1130000000102030405060708090A0B0C0D0E0F74", F::None},
        {"S1130000000102030405060708090a0b0c0d0e0f74", F::None},
        {"S1030000FC", F::None},  // no data bytes
        {"S1030000F", F::TooShort},
        {"S103", F::TooShort},
        {"S1130000000102030405060708090A0B0C0D0E0F75", F::BadChecksum},
        {"S1140000000102030405060708090A0B0C0D0E0F73", F::CountMismatch},
        {"S1130000000102030405060708090A0B0C0D0E0F7", F::CountMismatch},
        {"S11300000001020304050607 8090A0B0C0D0E0F74", F::NotHex},
        {"S1130000000102030405060708090A0B0C0D0E0G74", F::NotHex},
    };
    for (const RecordCase& c : cases) EXPECT_EQ(prog::checkS1(c.line), c.fault) << c.line;
    // Trailing spaces, tabs and carriage returns are stripped.
    EXPECT_EQ(prog::trimRecord("S9030000FC \t \r"), "S9030000FC");
    EXPECT_EQ(prog::upperHex("S1030000fc"), "S1030000FC");
    EXPECT_EQ(prog::describeFault(F::BadChecksum, 7), "Line 7: checksum of the S1 record does not match.");
}

TEST_F(ProgrammerTest, TextFileLinesEndInLfOrCrLfAndTheLastMayHaveNoEnd) {
    // A name in a fresh current directory, as a user types it: an absolute
    // host path is out of reach when the drive's root has moved down for a
    // deep start directory.
    inScratchDir();
    std::string path = "lines.txt";
    // The final line ends in a lone CR and still reads as "three"; the empty third line is kept.
    std::ofstream(path) << "one\r\ntwo\n\nthree\r";
    prog::TextFile f;
    std::string error, line;
    ASSERT_TRUE(f.open(path, error)) << error;
    std::vector<std::string> lines;
    while (f.readLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three"}));
    std::filesystem::remove(path);
    EXPECT_FALSE(f.open(path + ".missing", error));
    EXPECT_EQ(error, "File not found");
    // An empty name is told apart from a missing file by its message.
    EXPECT_FALSE(f.open("", error));
    EXPECT_EQ(error, "Bad file name");
}

}  // namespace
