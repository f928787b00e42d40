// The program as a user meets it: command line and object names, listing
// and report formats, source text forms, bad input, and the failure paths
// of the object file. Every object file written is checked with srec_info.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "as/driver.h"
#include "as_process.h"
#include "srec_check.h"

namespace {

namespace fs = std::filesystem;

using astest::TempDir;

// The end record every object file closes with; expected contents are written without it and have
// it appended.
constexpr const char* kEnd = "S9030000FC\n";

struct NameCase {
    const char* source_name;        // relative to the test directory
    std::vector<std::string> args;
    const char* object_name;        // relative to the test directory
    // Empty means the test directory itself.
    const char* run_in = "";        // the working directory, below the test directory
};

// The object goes beside the source, named by the part of the file name before its first dot:
// "prog.old.asm" gives "prog.s19", "prog" gives "prog.s19" and ".hidden.asm" gives ".s19". When
// the first argument does not open ("missing.asm"), the object still takes its name and holds
// b.asm's code.
TEST(CommandLine, ObjectIsNamedAfterTheFirstArgumentCutAtItsFirstDot) {
    const NameCase cases[] = {
        {"prog.asm", {"prog.asm"}, "prog.s19"},
        {"prog.old.asm", {"prog.old.asm"}, "prog.s19"},
        {"prog", {"prog"}, "prog.s19"},
        {".hidden.asm", {".hidden.asm"}, ".s19"},
        {"averyveryverylongsourcename.asm", {"averyveryverylongsourcename.asm"}, "averyveryverylongsourcename.s19"},
        {"b.asm", {"missing.asm", "b.asm"}, "missing.s19"},
        // The cut is at the first "." of the file's own name; the directory stays.
        {"blink.asm", {"../blink.asm"}, "blink.s19", "work"},
        {"v1.0/blink.asm", {"v1.0/blink.asm"}, "v1.0/blink.s19"},
        {"v1.0/src.d/blink.old.asm", {"v1.0/src.d/blink.old.asm"}, "v1.0/src.d/blink.s19"},
        {"v1.0/.blink.asm", {"v1.0/.blink.asm"}, "v1.0/.s19"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.source_name);
        TempDir dir;
        // Parent directories are made so nested names such as "v1.0/blink.asm" can be written.
        fs::create_directories((dir / c.source_name).parent_path());
        fs::create_directories(dir / c.run_in);
        dir.write(c.source_name, " org $F800\n ldaa #$41\n");
        astest::Run run = astest::run_in(dir / c.run_in, c.args);
        EXPECT_EQ(run.status, 0) << run.out;
        ASSERT_TRUE(dir.exists(c.object_name));
        // The same two lines are assembled under every name, so only the object's path differs
        // from case to case.
        EXPECT_EQ(dir.read(c.object_name), std::string("S105F80086413B\n") + kEnd);
        EXPECT_TRUE(srec::srec_check(dir / c.object_name, {{0xF800, 0xF801}}));
    }
}

// Each case has no source name in first place: no arguments, an option word first ("-l a.asm"), an
// option alone, or "-" alone. The usage line names the program by the path it was started with.
TEST(CommandLine, NoSourceFileNamedPrintsUsageAndEndsWithOne) {
    const std::vector<std::string> cases[] = {{}, {"-l", "a.asm"}, {"-l"}, {"-"}};
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
        TempDir dir;
        dir.write("a.asm", " nop\n");
        astest::Run run = astest::run_in(dir.path(), args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Usage: " + astest::as_program().string() + " [files]\n");
        std::vector<std::string> left;
        // The directory must hold only a.asm afterwards: no object file or other file is created.
        for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"a.asm"});
    }
}

// When no named file opens there is nothing to assemble: status 1, and an
// object file already there under that name is left as it was.
TEST(CommandLine, NoSourceFileOpensEndsWithOneAndLeavesTheObjectAlone) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"gone.asm"}, "as: can't open gone.asm\n"},
        {{"gone.asm", "also.asm", "-l"}, "as: can't open gone.asm\nas: can't open also.asm\n"},
        {{"gone.asm", "folder"}, "as: can't open gone.asm\nas: can't open folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        TempDir dir;
        fs::create_directory(dir / "folder");
        // Stands for an object left by an earlier run; it must not be truncated when nothing
        // opens.
        dir.write("gone.s19", "S1 kept\n");
        astest::Run run = astest::run_in(dir.path(), c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(dir.read("gone.s19"), "S1 kept\n");
    }
    // Without an object already there, none is created.
    TempDir dir;
    astest::Run run = astest::run_in(dir.path(), {"gone.asm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(dir.exists("gone.s19"));
}

// listed: source lines are printed; symbols: the symbol table; xref: the cross-reference; cycles:
// the cycle column, which can only show in a listing.
struct OptionCase {
    std::vector<std::string> args;
    bool listed;
    bool symbols;
    bool xref;
    bool cycles;
};

// The cases show the rules: words are matched without regard to case ("-L", "CRE"), only the first
// word may carry a dash ("-s" after "-l" does nothing), a "no" prefix switches a report off, a
// later word overrides an earlier one ("c" then "noc"), and unknown words are ignored.
TEST(CommandLine, OptionWordsAfterTheFilesSwitchTheReports) {
    const OptionCase cases[] = {
        {{"a.asm", "b.asm", "-L"}, true, false, false, false},
        {{"a.asm", "-l", "-s"}, true, false, false, false},
        {{"a.asm", "-l", "s", "cre"}, true, true, true, false},
        {{"a.asm", "-l", "nol"}, false, false, false, false},
        {{"a.asm", "-S", "C"}, false, true, false, false},
        {{"a.asm", "-c", "l", "noc"}, true, false, false, false},
        {{"a.asm", "-c", "l"}, true, false, false, true},
        {{"a.asm", "-unknown", "CRE"}, false, false, true, false},
    };
    for (const OptionCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        TempDir dir;
        dir.write("a.asm", "start ldaa #1\n");
        dir.write("b.asm", "other nop\n");
        astest::Run run = astest::run_in(dir.path(), c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.find("0001 0000 86 01") != std::string::npos, c.listed) << run.out;
        // The second line comes from b.asm only in cases that pass b.asm as well.
        bool both = c.args[1] == "b.asm";
        EXPECT_EQ(run.out.find("0002 0002 01") != std::string::npos, c.listed && both) << run.out;
        EXPECT_EQ(run.out.find("\fstart      0000\n") != std::string::npos, c.symbols) << run.out;
        EXPECT_EQ(run.out.find("start      0000 *0001 \n") != std::string::npos, c.xref) << run.out;
        EXPECT_EQ(run.out.find("[ 2 ] start") != std::string::npos, c.cycles && c.listed) << run.out;
    }
}

// Listing columns, continuation lines, cycle column, page header, symbol
// table and cross-reference, byte for byte.
TEST(Listing, ColumnsHeadersAndReportsAreExact) {
    TempDir dir;
    std::string source =
        "* demo\n"
        "        org $0100\n"
        "start   ldaa #$41\n"
        "five    equ 5\n"
        "        page\n"
        "        fcc /twenty characters!!!/\n"
        "\n"
        "        opt c\n"
        "loop    ldaa 0,y\n"
        "count   bra loop\n";
    // 24 references to count give it 25 line numbers in the cross-reference: rows hold ten
    // numbers, so it takes rows of 10, 10 and 5.
    for (int i = 0; i < 24; ++i) source += "        fdb count\n";
    dir.write("demo.asm", source);
    astest::Run run = astest::run_in(dir.path(), {"demo.asm", "-l", "s", "cre"});
    // Stops here so a failed run is not compared against the long expected text.
    ASSERT_EQ(run.status, 0) << run.out;
    // The cycle column is on from the first line of pass 2: "opt c" carries over from pass 1.
    std::string expected =
        "0001                               * demo\n"
        "0002 0100                                  org $0100\n"
        "0003 0100 86 41              [ 2 ] start   ldaa #$41\n"
        "0004 0005                          five    equ 5\n"
        "\fdemo.asm                                     page   2\n"
        "0006 0102 74 77 65 6e 74 79                fcc /twenty characters!!!/\n"
        "     20 63 68 61 72 61\n"
        "     63 74 65 72 73 21\n"
        "     21 21\n"
        "0007                               \n"
        "0008                                       opt c\n"
        "0009 0116 18 a6 00           [ 5 ] loop    ldaa 0,y\n"
        "0010 0119 20 fb              [ 3 ] count   bra loop\n";
    char buf[128];
    for (int i = 0; i < 24; ++i) {
        // The fdb lines are numbered 11 to 34 at 011Bh + 2i, since bra at 0119h takes two bytes;
        // the six blanks fill the cycle column, which is on but empty for fdb. The last word ends
        // at 014Ah, the end of the range checked below.
        std::snprintf(buf, sizeof buf, "%04d %04x 01 19              %s        fdb count\n", 11 + i, 0x11b + 2 * i, "      ");
        expected += buf;
    }
    expected +=
        "\fcount      0119\n"
        "five       0005\n"
        "loop       0116\n"
        "start      0100\n"
        "\fcount      0119 *0010 0011 0012 0013 0014 0015 0016 0017 0018 0019 \n"
        "                      0020 0021 0022 0023 0024 0025 0026 0027 0028 0029 \n"
        "                      0030 0031 0032 0033 0034 \n"
        "five       0005 *0004 \n"
        "loop       0116 *0009 0010 \n"
        "start      0100 *0003 \n";
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(srec::srec_check(dir / "demo.s19", {{0x100, 0x14A}}));
}

TEST(Listing, OptNolAtTheEndKeepsPassTwoQuietUntilOptL) {
    TempDir dir;
    dir.write("p.asm", " nop\n opt l\n nop\n opt nol\n");
    astest::Run run = astest::run_in(dir.path(), {"p.asm", "-l"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "0002" + std::string(25, ' ') + " opt l\n" +
              "0003 0001 01" + std::string(17, ' ') + " nop\n");
}

TEST(Listing, OptTakesOneWordPerLine) {
    TempDir dir;
    dir.write("p.asm", " opt l,s\n nop\n");
    astest::Run run = astest::run_in(dir.path(), {"p.asm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "0001" + std::string(25, ' ') + " opt l,s\n" +
              "0002 0000 01" + std::string(17, ' ') + " nop\n");
}

TEST(Listing, LineNumbersCountOnIntoTheNextFile) {
    TempDir dir;
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "* line\n";
    dir.write("a.asm", ten);
    dir.write("b.asm", " nop\n");
    astest::Run run = astest::run_in(dir.path(), {"a.asm", "b.asm", "-l"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("0011 0000 01" + std::string(17, ' ') + " nop\n"), std::string::npos) << run.out;
}

// Each listed byte of the 70 'A's appears as " 41"; the listing stops at 64 of them, while the
// object holds all 70, addresses 0 to 69.
TEST(Listing, SixtyFourBytesOfALineAreListedAndAllAreWritten) {
    TempDir dir;
    dir.write("p.asm", " fcc /" + std::string(70, 'A') + "/\n");
    astest::Run run = astest::run_in(dir.path(), {"p.asm", "-l"});
    EXPECT_EQ(run.status, 0);
    size_t listed = 0;
    for (size_t at = 0; (at = run.out.find(" 41", at)) != std::string::npos; at += 3) ++listed;
    EXPECT_EQ(listed, 64u);
    EXPECT_TRUE(srec::srec_check(dir / "p.s19", {{0, 69}}));
}

// Object records: sizes, addresses, checksums and where records end.
struct RecordCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string object;
    // Ranges are inclusive: {0, 0} is the single byte at address 0.
    std::vector<srec::Range> ranges;
};

TEST(Records, FollowTheLocationCounter) {
    // Sixteen bytes of 170 (AAh) on one line; two such lines fill a 32-byte record at 0100h, and
    // the 33rd byte opens a new record at 0120h.
    std::string sixteen = " fcb 170";
    for (int i = 1; i < 16; ++i) sixteen += ",170";
    const std::string fcb33 = " org $100\n" + sixteen + "\n" + sixteen + "\n fcb 1\n";
    const RecordCase cases[] = {
        {"ThirtyThirdByteStartsANewRecord", {{"p.asm", fcb33}},
         "S1230100" + [] { std::string d; for (int i = 0; i < 32; ++i) d += "AA"; return d; }() + "9B\n"
         "S104012001D9\n", {{0x100, 0x120}}},
        {"WordsGoHighByteFirst", {{"p.asm", " org $100\n fdb $1234,5\n"}}, "S107010012340005AC\n", {{0x100, 0x103}}},
        {"RmbEndsTheRecord", {{"p.asm", " fcb 1\n rmb 4\n fcb 2\n"}}, "S104000001FA\nS104000502F4\n", {{0, 0}, {5, 5}}},
        {"ConsecutiveOrgsWriteNoEmptyRecord", {{"p.asm", " org $10\n org $20\n fcb 7\n"}}, "S104002007D4\n", {{0x20, 0x20}}},
        {"EachFileEndsItsRecord", {{"a.asm", " fcb 1\n"}, {"b.asm", " fcb 2\n"}}, "S104000001FA\nS104000102F8\n", {{0, 1}}},
        {"WrapPastTheTopIsOneRecord", {{"p.asm", " org $FFFE\n fcb 1,2,3,4\n"}}, "S107FFFE01020304F1\n", {{0xFFFE, 0x10001}}},
        {"NoOrgStartsAtZero", {{"p.asm", " nop\n"}}, "S104000001FA\n", {{0, 0}}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args;
        for (const auto& [name, text] : c.files) {
            dir.write(name, text);
            args.push_back(name);
        }
        astest::Run run = astest::run_in(dir.path(), args);
        EXPECT_EQ(run.status, 0) << run.out;
        // Same object naming as the program uses: the first file's name up to its first dot, plus
        // ".s19".
        std::string object = c.files[0].first.substr(0, c.files[0].first.find('.')) + ".s19";
        EXPECT_EQ(dir.read(object), c.object + kEnd);
        EXPECT_TRUE(srec::srec_check(dir / object, c.ranges));
    }
}

// Source text forms: line ends, Ctrl-Z, missing last line end, long lines, NUL.
struct TextCase {
    const char* name;
    std::string source;
    std::string object;     // without the end record
};

TEST(SourceText, DosAndUnixFormsAssembleAlike) {
    // 126 characters is the longest line that draws no "Line too long" warning.
    const std::string long_label(126, 'L');
    // Ctrl-Z ends the file even in mid-line, so fcb 3 and fcb 4 are never read; a NUL ends a
    // line's text, so " fcb 9" is ignored but the line still runs to its line end.
    const TextCase cases[] = {
        {"UnixLines", " fcb 1\n fcb 2\n", "S10500000102F7\n"},
        {"DosLines", " fcb 1\r\n fcb 2\r\n", "S10500000102F7\n"},
        {"LastLineWithoutEnd", " fcb 1\n fcb 2", "S10500000102F7\n"},
        {"CtrlZEndsTheFile", " fcb 1\n fcb 2\x1a fcb 3\n fcb 4\n", "S10500000102F7\n"},
        {"CtrlZAtLineStart", " fcb 1\n fcb 2\n\x1a fcb 3\n", "S10500000102F7\n"},
        {"EmptyFile", "", ""},
        {"CommentsOnly", "* one\n*two\n\n   \n", ""},
        {"NulEndsTheLineText", std::string(" fcb 1\0 fcb 9\n fcb 2\n", 21), "S10500000102F7\n"},
        // 126 characters then the line end is one line: a label-only line.
        {"LineOf126IsOneLine", long_label + "\n fcb 1\n", "S1040000 01FA\n"},
        {"LongDosLine", long_label + "\r\n fcb 1\r\n", "S104000001FA\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("p.asm", c.source);
        astest::Run run = astest::run_in(dir.path(), {"p.asm"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "");
        std::string object = c.object;
        // Blanks are removed from the expected record, so a case may space one out for reading.
        object.erase(std::remove(object.begin(), object.end(), ' '), object.end());
        EXPECT_EQ(dir.read("p.s19"), object + kEnd);
        // Ranges come from the object file itself, so only its form is checked here.
        srec::Info info = srec::srec_info(dir / "p.s19");
        EXPECT_TRUE(srec::srec_check(dir / "p.s19", info.ranges));
    }
}

// Text beyond the 126th character of a line is dropped with a warning (in
// each pass, like every warning); the line counts once and the rest of the
// file goes on at the next line end.
TEST(SourceText, LongLineExcessIsDroppedWithAWarning) {
    struct Case {
        const char* name;
        std::string source;
        std::string object;     // without the end record
        std::string out;
        int status;
    };
    const std::string warned = "1: Warning --- Line too long\n";
    const std::string blanks(126, ' ');
    const Case cases[] = {
        {"ExcessIsNotAnInstruction", blanks + " nop\n fcb 1\n", "S104000001FA\n", warned + warned, 0},
        {"LineNumbersDoNotDrift", blanks + " nop\n fcb 1\n bogus\n", "", warned + "3: Unrecognized Mnemonic\n", 1},
        {"ExcessLongerThanAReadBlock", blanks + std::string(600000, 'x') + "\r\n fcb 2\n", "S104000002F9\n",
         warned + warned, 0},
        {"CtrlZInTheExcessEndsTheFile", " fcb 1" + blanks + "\x1a\n fcb 2\n", "S104000001FA\n", warned + warned, 0},
        {"OneCharacterTooMany", std::string(127, ' ') + "\n fcb 1\n", "S104000001FA\n", warned + warned, 0},
        {"CrLfAfter126IsNoExcess", std::string(126, ' ') + "\r\n fcb 1\n", "S104000001FA\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("p.asm", c.source);
        astest::Run run = astest::run_in(dir.path(), {"p.asm"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        // Any error leaves the object file empty.
        EXPECT_EQ(dir.read("p.s19"), c.status == 0 ? c.object + kEnd : "");
    }
}

// The 126-character comment swallows "abc nop", so abc is never defined: the symbol table holds
// only def, at 0000, and the long line is listed cut at 126 characters.
TEST(SourceText, LongLineIsListedOnceWithItsFirst126Characters) {
    TempDir dir;
    std::string comment = "* " + std::string(124, 'c');
    dir.write("p.asm", comment + "abc nop\ndef nop\n");
    astest::Run run = astest::run_in(dir.path(), {"p.asm", "-l", "s"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1: Warning --- Line too long\n"
                       "1: Warning --- Line too long\n"
                       "0001" + std::string(25, ' ') + comment + "\n"
                       "0002 0000 01" + std::string(17, ' ') + "def nop\n"
                       "\fdef        0000\n");
}

TEST(BadInput, ArbitraryBytesEndCleanly) {
    std::string noise;
    // A fixed seed and linear congruential step give the same 20000 bytes on every run; the cast
    // keeps the low byte of the shifted value.
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 16);
    }
    TempDir dir;
    dir.write("p.asm", noise);
    astest::Run run = astest::run_in(dir.path(), {"p.asm", "-l", "s", "cre"});
    // run_in reports a negative status when the program did not exit normally.
    ASSERT_GE(run.status, 0) << "the program did not exit normally";
    // Status 255 would mean a fatal error, and arbitrary bytes must only produce counted errors.
    ASSERT_LT(run.status, 255) << run.out;
    if (run.status == 0) EXPECT_TRUE(srec::srec_check(dir / "p.s19", srec::srec_info(dir / "p.s19").ranges));
    else EXPECT_EQ(dir.read("p.s19"), "");
}

// Failure paths of the object file.
TEST(ObjectFile, UncreatableObjectIsFatal) {
    TempDir dir;
    dir.write("p.asm", " nop\n");
    // A directory named p.s19 stands where the object file must be created.
    fs::create_directory(dir / "p.s19");
    astest::Run run = astest::run_in(dir.path(), {"p.asm"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Can't create object file\n");
}

// "prog.s19" as the first argument names its own object file; in the second case the missing
// prog.asm names the object prog.s19, which is also given as a source. Both runs stop with 255 and
// the file keeps its text.
TEST(ObjectFile, SourceThatWouldBeItsOwnObjectIsNotEmptied) {
    TempDir dir;
    dir.write("prog.s19", " nop\n");
    dir.write("other.asm", " nop\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"prog.s19"}, std::vector<std::string>{"prog.asm", "other.asm", "prog.s19"}}) {
        astest::Run run = astest::run_in(dir.path(), args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "Can't create object file\n");
        EXPECT_EQ(dir.read("prog.s19"), " nop\n");
    }
}

TEST(ObjectFile, WriteFailureIsFatalNeverSuccess) {
    TempDir dir;
    dir.write("p.asm", " nop\n");
    // /dev/full opens for writing but every write fails, so creating the object succeeds and
    // writing it does not.
    fs::create_symlink("/dev/full", dir / "p.s19");
    astest::Run run = astest::run_in(dir.path(), {"p.asm", "-l"});
    EXPECT_EQ(run.status, 255);
    // The listing is printed first; the write failure of this small object shows only after it.
    EXPECT_EQ(run.out, "0001 0000 01" + std::string(17, ' ') + " nop\nCan't write object file\n");
    // A large object fails part way, while records are still being written.
    std::string big;
    // 5000 lines of eight bytes each give 40000 bytes of records.
    for (int i = 0; i < 5000; ++i) big += " fdb $1234,$5678,$9abc,$def0\n";
    dir.write("p.asm", big);
    run = astest::run_in(dir.path(), {"p.asm"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Can't write object file\n");
}

// Forward references are kept by the program itself: a file named
// "Fwd_refs" (or a link of that name) is left alone, nothing is left
// behind, and runs in the same directory do not disturb each other.
TEST(ForwardRefs, NoScratchFileInTheWorkingDirectory) {
    TempDir dir;
    std::string source;
    // 400 forward references and then their definitions; each ldaa takes three bytes, so the
    // object covers addresses 0 to 1199.
    for (int i = 0; i < 400; ++i) source += " ldaa later" + std::to_string(i) + "\n";
    for (int i = 0; i < 400; ++i) source += "later" + std::to_string(i) + " equ " + std::to_string(i) + "\n";
    dir.write("a.asm", source);
    dir.write("b.asm", source);
    dir.write("keep.txt", "precious");
    // A link named Fwd_refs pointing at keep.txt must survive both runs, and keep.txt must keep
    // its text.
    fs::create_symlink("keep.txt", dir / "Fwd_refs");
    astest::Run ra, rb;
    // Both runs share one working directory at the same time; they must still produce equal
    // objects.
    std::thread ta([&] { ra = astest::run_in(dir.path(), {"a.asm"}); });
    std::thread tb([&] { rb = astest::run_in(dir.path(), {"b.asm"}); });
    ta.join();
    tb.join();
    EXPECT_EQ(ra.status, 0) << ra.out;
    EXPECT_EQ(rb.status, 0) << rb.out;
    EXPECT_EQ(dir.read("keep.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "Fwd_refs"));
    EXPECT_EQ(dir.read("a.s19"), dir.read("b.s19"));
    EXPECT_TRUE(srec::srec_check(dir / "a.s19", {{0, 400 * 3 - 1}}));
    size_t entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    EXPECT_EQ(entries, 6u);   // a.asm b.asm keep.txt Fwd_refs a.s19 b.s19
}

TEST(ForwardRefs, RecordsOnLinesTenAndTwentySixAreFoundAgain) {
    TempDir dir;
    std::string source;
    for (int i = 1; i <= 30; ++i) {
        if (i == 10 || i == 26) source += " ldaa late\n";
        else if (i == 28) source += " ldaa late+1\n";
        else source += "* filler\n";
    }
    source += "late equ $40\n";
    dir.write("p.asm", source);
    astest::Run run = astest::run_in(dir.path(), {"p.asm"});
    EXPECT_EQ(run.status, 0) << run.out;
    // Three ldaa instructions in one 9-byte record, the third with the operand 0041h from late+1.
    EXPECT_EQ(dir.read("p.s19"), "S10C0000B60040B60040B6004110\n" + std::string(kEnd));
}

// run() resets everything, so the same source gives the same result again.
TEST(InProcess, RepeatedRunsAreIndependent) {
    // as::run is called in this process three times on the same file, and each call must give the
    // same output and object.
    TempDir dir;
    dir.write("p.asm", "a nop\n bra a\n");
    std::string path = (dir / "p.asm").string();
    for (int i = 0; i < 3; ++i) {
        std::ostringstream out;
        EXPECT_EQ(as::run({path, "-s"}, out), 0);
        EXPECT_EQ(out.str(), "\fa          0000\n");
        EXPECT_EQ(dir.read("p.s19"), "S10600000120FDDB\n" + std::string(kEnd));
    }
    std::ostringstream none;
    // With no arguments the usage line names the program as "as".
    EXPECT_EQ(as::run({}, none), 1);
    EXPECT_EQ(none.str(), "Usage: as [files]\n");
}

TEST(InProcess, ExitStatusKeepsFailuresVisible) {
    // Counts from 0 to 254 pass through, and 255 and above become 254: 255 is the status of the
    // fatal object-file errors above, and an 8-bit exit status would turn 256 into 0, a success.
    const std::pair<long, int> cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 254}, {256, 254}, {65536, 254}};
    for (auto [count, status] : cases) EXPECT_EQ(as::exit_status_for(count), status) << count;
}

}  // namespace
