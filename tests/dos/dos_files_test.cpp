// The DOS file layer through interrupt 21h and resolvePath, on a temporary
// tree mapped as C:.
#include "dos/dos_files.h"

#include <sys/time.h>

#include <ctime>

#include "dos/dos.h"
#include "tests/support/dos_tree.h"

namespace {

// Where each test writes a path for DOS to read. Its 0x200 bytes before kOut hold the longest path
// used here, 260 characters plus the zero byte.
constexpr uint16_t kText = 0x1000;  // where the tests put texts for DOS
// Buffer for 47h's answer, a path of at most 64 bytes, so it ends well before kDtaOff.
constexpr uint16_t kOut = 0x1200;   // and where DOS writes back
// Offset of the disk transfer area that listing() sets with 1Ah. Find first/next write each entry
// there, and FindFillsTheTransferAreaAsDos reads its fields at 0x15 to 0x1E.
constexpr uint16_t kDtaOff = 0x1400;

// The fixture builds on dostest::DosTree, whose machine m, host root and file/dir/exists helpers
// the tests use.
struct DosFilesTest : dostest::DosTree {
    uint16_t seg() const { return m.dataSegment(); }

    // Writes the string followed by a zero byte, the ASCIIZ form DOS calls expect. A NUL inside s
    // therefore ends the path early as DOS sees it. Offsets wrap within the segment.
    void put(uint16_t off, const std::string& s) {
        for (size_t i = 0; i < s.size(); ++i) m.poke(seg(), uint16_t(off + i), uint8_t(s[i]));
        m.poke(seg(), uint16_t(off + s.size()), 0);
    }
    // Reads up to the first zero byte. max stops the read when no terminator comes.
    std::string text(uint16_t off, size_t max = 128) {
        std::string s;
        for (size_t i = 0; i < max; ++i) {
            uint8_t c = m.peek(seg(), uint16_t(off + i));
            if (c == 0) break;
            s += char(c);
        }
        return s;
    }
    // Sets AH to the function with AL zero, points DS:DX at the path and puts the attribute mask
    // in CX for 4Eh. Carry and AX in the returned registers carry any error. An empty path still
    // leaves a zero byte at kText.
    pc::Regs dos(uint8_t ah, const std::string& path = {}, uint16_t cx = 0) {
        put(kText, path);
        pc::Regs r;
        r.ax = uint16_t(ah << 8);
        r.ds = seg();
        r.dx = kText;
        r.cx = cx;
        m.interrupt(0x21, r);
        return r;
    }
    // The DOS error of a call, 0 when it worked.
    int err(const pc::Regs& r) { return r.carry ? r.ax : 0; }
    // 47h with DL 0 for the current drive, 1 for A:, 3 for C:. It gives the path without drive or
    // leading backslash, "" at the root. An error becomes "error N", so the tests compare strings
    // either way.
    std::string cwd(int drive = 0) {
        pc::Regs r;
        r.ax = 0x4700;
        r.dx = uint16_t(drive);
        r.ds = seg();
        r.si = kOut;
        m.interrupt(0x21, r);
        return r.carry ? "error " + std::to_string(r.ax) : text(kOut);
    }
    // Names of every entry find first/next give for a pattern and mask.
    std::vector<std::string> listing(const std::string& spec, uint16_t attrs) {
        // 1Ah points the transfer area at kDtaOff. Find first then runs once, and find next
        // repeats until carry reports no more entries.
        pc::Regs set;
        set.ax = 0x1A00, set.ds = seg(), set.dx = kDtaOff;
        m.interrupt(0x21, set);
        std::vector<std::string> names;
        for (pc::Regs r = dos(0x4E, spec, attrs); !r.carry; r = dos(0x4F))
            names.push_back(text(kDtaOff + pc::dta::kName, 13));
        return names;
    }
};

using Names = std::vector<std::string>;

// The steps run in order and each depends on the directory the earlier ones left. Codes: 3 path
// not found, 5 access denied, 15 invalid drive, 16 removing the current directory.
TEST_F(DosFilesTest, DirectoryFunctionsFollowDosErrors) {
    file("FILE.TXT");
    struct Step {
        uint8_t ah;
        const char* path;
        int error;
        const char* cwdAfter;
    } steps[] = {
        {0x39, "SUB", 0, ""},
        {0x39, "sub", 5, ""},               // it exists
        {0x39, "\\SUB\\INNER", 0, ""},
        {0x39, "NOWHERE\\X", 3, ""},
        {0x39, "long name", 3, ""},         // not a DOS name
        {0x3B, "sub/inner", 0, "SUB\\INNER"},
        {0x3A, ".", 16, "SUB\\INNER"},      // the current directory
        {0x3A, "\\SUB", 5, "SUB\\INNER"},   // not empty
        {0x3B, "..", 0, "SUB"},
        {0x3B, "..\\..", 3, "SUB"},         // above the root
        {0x3B, "\\", 0, ""},
        {0x3B, "..", 3, ""},
        {0x3B, "NOWHERE", 3, ""},
        {0x3B, "FILE.TXT", 3, ""},
        {0x3B, "Q:\\", 15, ""},
        {0x3A, "NOWHERE", 3, ""},
        {0x3A, "FILE.TXT", 3, ""},
        {0x3A, "\\", 16, ""},
        {0x3A, "sub\\inner", 0, ""},
        {0x3B, "C:SUB", 0, "SUB"},
    };
    // Checking cwd after every step also shows that a failing call leaves the current directory
    // alone.
    for (const Step& s : steps) {
        EXPECT_EQ(err(dos(s.ah, s.path)), s.error) << std::hex << int(s.ah) << " " << s.path;
        EXPECT_EQ(cwd(), s.cwdAfter) << std::hex << int(s.ah) << " " << s.path;
    }
    // "SUB" made first, so "sub" failing with 5 shows that names match regardless of case. The
    // last step removed INNER on the host.
    EXPECT_TRUE(exists("SUB")) << "made as written";
    EXPECT_FALSE(exists("SUB/INNER"));
}

// Seven 8-letter names joined by six backslashes make 62 characters. "\\H" brings it to 64, over
// DOS's 63.
TEST_F(DosFilesTest, ADirectoryPathOverSixtyThreeCharactersFails) {
    std::string path;
    for (char c = 'A'; c < 'A' + 7; ++c) {
        path += (path.empty() ? "" : "\\") + std::string(8, c);
        ASSERT_EQ(err(dos(0x39, path)), 0) << path;
    }
    ASSERT_EQ(path.size(), 62u);
    EXPECT_EQ(err(dos(0x39, path + "\\H")), 3);
    EXPECT_EQ(err(dos(0x3B, path)), 0);
    EXPECT_EQ(cwd(), path);
    // HH exists on the host, but entering it would make the path 62 + 1 + 2 = 65 characters, so
    // 3Bh refuses and cwd stays.
    dir("AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HH");
    EXPECT_EQ(err(dos(0x3B, "HH")), 3);
    EXPECT_EQ(cwd(), path);
}

// ".\" n times: a path made longer without naming anything more.
std::string dots(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ".\\";
    return s;
}

// Each path is over 256 characters, and its first 256 name a different existing path. Example:
// "A\\" plus 127 dots is exactly 256 and names A, while the whole path names B. Acting on the cut
// text would remove A, enter SUB, make NEW or find X\\AB, and the checks below show none happened.
TEST_F(DosFilesTest, APathTooLongToReadWholeFailsAndNothingIsDone) {
    dir("A");
    dir("B");
    dir("SUB");
    file("X/AB");
    struct Case {
        uint8_t ah;
        std::string path;  // cut to its first 256 characters, it names another path
    } cases[] = {
        {0x3A, "A\\" + dots(127) + "..\\B"},          // A
        {0x3B, "SUB\\" + dots(126) + "NOWHERE"},      // SUB
        {0x39, dots(126) + "NEW\\X"},                 // NEW
        {0x4E, "X\\" + dots(126) + "ABCDEF.TXT"},     // X\AB
    };
    for (const Case& c : cases) {
        // Back to the root each time, so the cwd check after a failed call expects "".
        ASSERT_EQ(err(dos(0x3B, "\\")), 0);
        ASSERT_GT(c.path.size(), 256u);
        // CX 0x3F is the find mask. The other functions ignore it.
        EXPECT_EQ(err(dos(c.ah, c.path, 0x3F)), 3) << std::hex << int(c.ah);
        EXPECT_EQ(cwd(), "") << std::hex << int(c.ah);
    }
    EXPECT_TRUE(exists("A"));
    EXPECT_TRUE(exists("B"));
    EXPECT_FALSE(exists("NEW"));

    // The longest path taken: 255 characters and the zero byte.
    const std::string longest = "SUB\\" + dots(125) + ".";
    // "SUB\\" (4) + 250 + "." makes 255. With the zero byte that is 256 bytes, the most taken, and
    // the leading backslash at 550 makes one too many.
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_EQ(err(dos(0x3B, longest)), 0);
    EXPECT_EQ(cwd(), "SUB");
    EXPECT_EQ(err(dos(0x3B, "\\" + longest)), 3);
    EXPECT_EQ(cwd(), "SUB");
}

// A doubled separator is an empty name and fails with 3 whatever the function. Forward slashes
// work as separators.
TEST_F(DosFilesTest, AnEmptyNameIsRefusedAndASeparatorAfterTheLastNameAsksForADirectory) {
    file("A/B/F.TXT");
    struct Case {
        uint8_t ah;
        const char* path;
        int error;
        const char* cwdAfter;
    } cases[] = {
        {0x3B, "A\\\\B", 3, ""},
        {0x3B, "\\\\A", 3, ""},
        {0x3B, "C:\\\\", 3, ""},
        {0x3A, "A\\\\B", 3, ""},
        {0x39, "A\\\\NEW", 3, ""},
        {0x4E, "A\\\\B\\*.*", 3, ""},
        {0x4E, "A\\B\\\\F.TXT", 3, ""},
        {0x3B, "A/B/", 0, "A\\B"},  // one separator after the last name is no empty name
        {0x3B, "\\", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(err(dos(c.ah, c.path, 0x3F)), c.error) << std::hex << int(c.ah) << " " << c.path;
        EXPECT_EQ(cwd(), c.cwdAfter) << std::hex << int(c.ah) << " " << c.path;
    }
    EXPECT_TRUE(exists("A/B"));
    EXPECT_FALSE(exists("A/NEW"));
    // A separator after the last name asks for a directory.
    struct Named {
        const char* path;
        bool mayNotExist;
        int code;
    } named[] = {
        {"\\A\\\\B\\F.TXT", false, 3},
        {"\\A\\B\\F.TXT\\", false, 3},
        {"\\A\\B\\NEW.DAT\\", true, 3},
        {"\\A\\B\\NEW.DAT\\", false, 3},
        {"\\A\\B\\", false, 0},
    };
    // A trailing separator demands a directory. A file or a missing name fails with 3, even when
    // mayNotExist allows a new final name.
    for (const Named& n : named) {
        std::string host;
        EXPECT_EQ(pc::resolvePath(m, n.path, host, n.mayNotExist).code, n.code) << n.path;
    }
    std::unique_ptr<pc::HostFile> f;
    // openFile applies the same rule, while 39h with a trailing separator makes the directory.
    EXPECT_EQ(pc::openFile(m, "NEW.DAT\\", pc::OpenMode::CreateNew, f).code, 3);
    EXPECT_EQ(err(dos(0x39, "\\A\\NEW\\")), 0) << "a directory may be made so";
    EXPECT_TRUE(exists("A/NEW"));
    EXPECT_FALSE(exists("A/B/NEW.DAT"));
    EXPECT_FALSE(exists("NEW.DAT"));
}

TEST_F(DosFilesTest, AStartDirectoryTooDeepForDosMovesTheDrivesRootDown) {
    struct Case {
        std::string start;      // under the mapping's root
        std::string rootBelow;  // where C:\\ is then, under the mapping's root
        std::string cwd;        // what 47h gives
    } cases[] = {
        {"AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/ABCDEFG.I", "",
         "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\ABCDEFG.I"},  // 63: fits
        {"AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH", "AAAAAAAA",
         "BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH"},
        {"V/W/XXXXXXXX/YYYYYYYY/ZZZZZZZZ/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD", "V/W",
         "XXXXXXXX\\YYYYYYYY\\ZZZZZZZZ\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD"},
        // Long host names count as their DOS names.
        {"One long folder name/Another long folder/A third long folder/Yet another folder", "",
         "ONELON~1\\ANOTHE~1\\ATHIRD~1\\YETANO~1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        startIn(c.start);
        EXPECT_EQ(cwd(), c.cwd);
        std::string host;
        ASSERT_TRUE(pc::resolvePath(m, "\\", host, false).ok());
        // "\\" now resolves to the moved root, while "." still names the start directory.
        EXPECT_EQ(host, c.rootBelow.empty() ? root.string() : (root / c.rootBelow).string());
        ASSERT_TRUE(pc::resolvePath(m, ".", host, false).ok());
        EXPECT_EQ(host, (root / c.start).string());
        EXPECT_EQ(err(dos(0x3B, "\\")), 0);
        EXPECT_EQ(err(dos(0x3B, "\\" + c.cwd)), 0) << "47h's path leads back";
        ASSERT_TRUE(pc::resolvePath(m, ".", host, false).ok());
        EXPECT_EQ(host, (root / c.start).string());
    }
}

// 19h gives the current drive in AL (0 = A:, 2 = C:). 0Eh selects one and returns the drive count.
TEST_F(DosFilesTest, EachDriveKeepsItsDirectoryAndResetStartsOver) {
    dir("ONE");
    EXPECT_EQ(dos(0x19).al(), 2) << "C: is current";
    EXPECT_EQ(err(dos(0x3B, "C:\\ONE")), 0);
    pc::Regs sel;
    sel.ax = 0x0E00, sel.dx = 0;  // A:
    m.interrupt(0x21, sel);
    EXPECT_GE(sel.al(), 5) << "drives";
    EXPECT_EQ(dos(0x19).al(), 0);
    // After switching to A:, C: keeps the directory set while it was current.
    EXPECT_EQ(cwd(3), "ONE");
    // Drive 16 is Q:, which is out of range, so the current drive stays A:.
    sel.ax = 0x0E00, sel.dx = 16;  // Q: is no drive: nothing changes
    m.interrupt(0x21, sel);
    EXPECT_EQ(dos(0x19).al(), 0);

    std::filesystem::path before = std::filesystem::current_path();
    // reset restores C: and its root, and the host process's working directory was never changed
    // by DOS calls.
    m.reset(pc::Adapter::VgaColour, clock, front, *files);
    EXPECT_EQ(dos(0x19).al(), 2);
    EXPECT_EQ(cwd(), "");
    EXPECT_EQ(std::filesystem::current_path(), before) << "the process's own directory never moves";
}

// Find on A: raises a critical error through vector 24h. Retry runs it again, so retry, retry,
// fail makes three handler calls. Fail, Ignore and Abort each end here with 83.
TEST_F(DosFilesTest, CriticalErrorsGoThroughTheHandlerWhoseAnswerDecides) {
    struct Case {
        std::vector<uint8_t> answers;  // what the handler says, call by call
        int error;
    } cases[] = {
        {{pc::dos::kFail}, 83},
        {{pc::dos::kIgnore}, 83},
        {{pc::dos::kAbort}, 83},
        {{pc::dos::kRetry, pc::dos::kRetry, pc::dos::kFail}, 83},
    };
    for (const Case& c : cases) {
        size_t calls = 0;
        std::vector<pc::Regs> seen;
        // answers is indexed by call count and clamped to its last entry, so a case never reads
        // past its list.
        m.installHandlerAt({0x3000, 0}, [&](pc::Regs& r) {
            seen.push_back(r);
            r.setAl(c.answers[std::min(calls++, c.answers.size() - 1)]);
        });
        m.setVector(0x24, {0x3000, 0});
        EXPECT_EQ(err(dos(0x4E, "A:*.*", 0x3F)), c.error);
        ASSERT_EQ(seen.size(), c.answers.size());
        // The low byte of DI holds the critical error code. AL holds the drive, and a clear AH bit
        // 7 marks a disk error.
        EXPECT_EQ(seen[0].di & 0xFF, pc::criterr::kDriveNotReady);
        EXPECT_EQ(seen[0].al(), 0) << "drive A:";
        EXPECT_EQ(seen[0].ah() & 0x80, 0) << "a disk error";
    }
    // An invalid drive fails with 15 without calling the handler.
    EXPECT_EQ(err(dos(0x4E, "Q:*.*", 0x3F)), 15) << "an invalid drive is no critical error";
}

// With the machine's own 24h handler, a not-ready drive fails with 83 both for 3Bh and for 47h on
// A:. Drive 17 is invalid and gives 15.
TEST_F(DosFilesTest, TheModelsOwnHandlerFailsTheCallQuietly) {
    EXPECT_EQ(err(dos(0x3B, "A:\\")), 83);
    EXPECT_EQ(cwd(1), "error 83");
    EXPECT_EQ(cwd(17), "error 15");
}

// "." and ".." come first and the rest follow sorted. Mask 0 hides directories, and 0x02 shows the
// dot file as hidden under an alias. Host names come back in upper case. The root has no dot
// entries, and the volume bit 0x08 alone finds nothing.
TEST_F(DosFilesTest, ListingsPutDotsFirstAndSortTheRest) {
    file("SUB/zeta.txt");
    file("SUB/ALPHA.TXT");
    file("SUB/Mid");
    dir("SUB/DIR2");
    file("SUB/.hidden");
    file("TOP.TXT");
    struct Case {
        const char* spec;
        uint16_t attrs;
        Names names;
    } cases[] = {
        {"SUB\\*.*", 0x00, {"ALPHA.TXT", "MID", "ZETA.TXT"}},
        {"SUB\\*.*", 0x10, {".", "..", "ALPHA.TXT", "DIR2", "MID", "ZETA.TXT"}},
        {"SUB\\*.*", 0x02, {"ALPHA.TXT", "HIDDEN~1", "MID", "ZETA.TXT"}},
        {"sub\\*", 0x10, {".", "..", "DIR2", "MID"}},
        {"\\SUB\\*.TXT", 0x3F, {"ALPHA.TXT", "ZETA.TXT"}},
        {"*.*", 0x10, {"SUB", "TOP.TXT"}},      // no dots in the root
        {"C:SUB", 0x10, {"SUB"}},
        {"C:SUB", 0x00, {}},                     // a directory only when asked
        {"SUB\\zeta.TXT", 0x00, {"ZETA.TXT"}},
        {"SUB\\*.*", 0x08, {}},                  // no volume labels
        {"\\", 0x3F, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(listing(c.spec, c.attrs), c.names) << c.spec << " " << c.attrs;
}

// 18 means no match. 3 comes from a missing directory or a file used as one, and 15 from an
// invalid drive. Once matches run out, every later 4Fh keeps returning 18.
TEST_F(DosFilesTest, FindGivesItsErrorsAndKeepsSayingNoMoreFiles) {
    dir("EMPTY");
    file("A.TXT");
    struct Case {
        const char* spec;
        int error;
    } cases[] = {{"EMPTY\\*.TXT", 18}, {"*.DOC", 18}, {"NOWHERE\\*.*", 3}, {"A.TXT\\*.*", 3}, {"Q:*.*", 15}};
    for (const Case& c : cases) EXPECT_EQ(err(dos(0x4E, c.spec, 0x3F)), c.error) << c.spec;

    ASSERT_EQ(err(dos(0x4E, "*.TXT", 0)), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(err(dos(0x4F)), 18) << "find next " << i;
}

TEST_F(DosFilesTest, FindFillsTheTransferAreaAsDos) {
    file("DATA.BIN", std::string(70000, 'x'));
    std::tm tm{};
    // tm_isdst -1 lets mktime choose daylight time, so the file reads back as 05:06:08 local time.
    tm.tm_year = 2021 - 1900, tm.tm_mon = 2, tm.tm_mday = 4, tm.tm_hour = 5, tm.tm_min = 6, tm.tm_sec = 8;
    tm.tm_isdst = -1;
    timeval tv[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimes((root / "DATA.BIN").c_str(), tv), 0);

    ASSERT_EQ(listing("data.bin", 0), Names{"DATA.BIN"});
    const uint16_t d = kDtaOff;
    // 0x20 is the archive attribute.
    EXPECT_EQ(m.peek(seg(), d + 0x15), 0x20);
    // Time word: hour<<11 | minute<<5 | seconds/2, so 8 s becomes 4.
    EXPECT_EQ(m.peekw(seg(), d + 0x16), (5 << 11) | (6 << 5) | 4);
    // Date word: (year-1980)<<9 | month<<5 | day: 41, month 3 (tm_mon 2 plus 1), day 4.
    EXPECT_EQ(m.peekw(seg(), d + 0x18), (41 << 9) | (3 << 5) | 4);
    // 70000 needs both size words, low at 0x1A and high at 0x1C.
    EXPECT_EQ(m.peekw(seg(), d + 0x1A) | (uint32_t(m.peekw(seg(), d + 0x1C)) << 16), 70000u);
    // The name starts at 0x1E. "DATA.BIN" is 8 characters, so byte 8 must end it.
    EXPECT_EQ(m.peek(seg(), d + 0x1E + 8), 0) << "the name ends in a zero byte";
}

TEST_F(DosFilesTest, LinksToDirectoriesAreListedButNeverEntered) {
    file("REAL/INSIDE.TXT");
    std::filesystem::create_directory_symlink(root / "REAL", root / "LINKDIR");
    std::filesystem::create_directory_symlink("/", root / "OUT");
    EXPECT_EQ(listing("*.*", 0x10), (Names{"LINKDIR", "OUT", "REAL"}));
    // The area still holds the last entry found, which has the directory bit.
    EXPECT_EQ(m.peek(seg(), kDtaOff + 0x15), 0x10);
    // Links are listed but never followed: entering, finding inside or resolving through one fails
    // with 3. A link to "/" therefore leads nowhere outside the mapped root.
    for (const char* path : {"LINKDIR", "OUT", "OUT\\TMP"}) EXPECT_EQ(err(dos(0x3B, path)), 3) << path;
    EXPECT_EQ(err(dos(0x4E, "OUT\\*.*", 0x3F)), 3);
    std::string host;
    EXPECT_EQ(pc::resolvePath(m, "OUT\\ETC\\PASSWD", host, false).code, 3);
    EXPECT_EQ(cwd(), "");
}

// A long name gets its first six usable letters in upper case, ~n and its extension. Names that
// clash once upper-cased both get aliases. Each alias maps back to its own host file.
TEST_F(DosFilesTest, AliasesOfLongAndCollidingNamesAreListedAndAcceptedBack) {
    file("Long File Name.txt", "long");
    file("Mixed.txt", "lower");
    file("MIXED.TXT", "upper");
    dir("a directory with a long name");
    EXPECT_EQ(listing("*.*", 0x10), (Names{"ADIREC~1", "LONGFI~1.TXT", "MIXED~1.TXT", "MIXED~2.TXT"}));

    struct Case {
        const char* dos;
        const char* host;
    } cases[] = {
        {"LONGFI~1.TXT", "Long File Name.txt"}, {"longfi~1.txt", "Long File Name.txt"},
        {"long file name.TXT", "Long File Name.txt"}, {"MIXED~1.TXT", "MIXED.TXT"},
        {"mixed~2.txt", "Mixed.txt"}, {"\\adirec~1\\..\\MIXED.TXT", "MIXED.TXT"},
    };
    // An alias matches regardless of case, and so does the full long host name.
    for (const Case& c : cases) {
        std::string host;
        ASSERT_TRUE(pc::resolvePath(m, c.dos, host, false).ok()) << c.dos;
        EXPECT_EQ(host, (root / c.host).string()) << c.dos;
    }
    EXPECT_EQ(err(dos(0x3B, "ADIREC~1")), 0);
    EXPECT_EQ(cwd(), "ADIREC~1");
    EXPECT_EQ(listing("..\\MIXED~2.TXT", 0), Names{"MIXED~2.TXT"});
}

// Paths are relative to SUB. With mayNotExist a missing final name keeps the case it was given.
// Errors are 2 for a missing file or a wildcard, 3 for a bad directory part, a non-DOS name or a
// climb above the root, and 15 for an invalid drive. A: is a critical error with code 2, and text
// after a NUL is ignored.
TEST_F(DosFilesTest, ResolvePathNamesHostFilesOrSaysWhyNot) {
    file("SUB/FILE.TXT");
    ASSERT_EQ(err(dos(0x3B, "SUB")), 0);
    struct Case {
        std::string_view dos;
        bool mayNotExist;
        pc::FsStatus::Kind kind;
        int code;
        const char* host;  // under the root
    } cases[] = {
        {"FILE.TXT", false, pc::FsStatus::Ok, 0, "SUB/FILE.TXT"},
        {"c:/sub/../Sub/./file.txt", false, pc::FsStatus::Ok, 0, "SUB/FILE.TXT"},
        {"NEW.DAT", true, pc::FsStatus::Ok, 0, "SUB/NEW.DAT"},
        {"new.dat", true, pc::FsStatus::Ok, 0, "SUB/new.dat"},
        {"FILE.TXT", true, pc::FsStatus::Ok, 0, "SUB/FILE.TXT"},
        {"\\", false, pc::FsStatus::Ok, 0, ""},
        {"NEW.DAT", false, pc::FsStatus::DosError, 2, nullptr},
        {"NOPE\\X.DAT", true, pc::FsStatus::DosError, 3, nullptr},
        {"FILE.TXT\\X.DAT", true, pc::FsStatus::DosError, 3, nullptr},
        {"..\\..\\X", false, pc::FsStatus::DosError, 3, nullptr},
        {"too long a name.dat", true, pc::FsStatus::DosError, 3, nullptr},
        {"*.TXT", false, pc::FsStatus::DosError, 2, nullptr},
        {"Q:X", false, pc::FsStatus::DosError, 15, nullptr},
        {"A:X", false, pc::FsStatus::Critical, 2, nullptr},
        {std::string_view("FILE.TXT\0junk", 13), false, pc::FsStatus::Ok, 0, "SUB/FILE.TXT"},
    };
    for (const Case& c : cases) {
        // Preset, so a passing case shows the call wrote the host path.
        std::string host = "untouched";
        pc::FsStatus st = pc::resolvePath(m, c.dos, host, c.mayNotExist);
        EXPECT_EQ(st.kind, c.kind) << c.dos;
        EXPECT_EQ(st.code, c.code) << c.dos;
        if (c.host) {
            EXPECT_EQ(host, *c.host ? (root / c.host).string() : root.string()) << c.dos;
        }
    }
}

TEST_F(DosFilesTest, OpenFileCreatesReadsAndRefusesAnExistingNewFile) {
    std::unique_ptr<pc::HostFile> f;
    ASSERT_TRUE(pc::openFile(m, "C:\\NEW.DAT", pc::OpenMode::CreateNew, f).ok());
    ASSERT_TRUE(f->write(0, "abc", 3).ok());
    // Closes the file before it is reopened under another spelling of its name.
    f.reset();
    // CreateNew on an existing name fails with 5, and "new.dat" matches the file made as
    // "NEW.DAT".
    EXPECT_EQ(pc::openFile(m, "new.dat", pc::OpenMode::CreateNew, f).code, 5);
    ASSERT_TRUE(pc::openFile(m, "new.dat", pc::OpenMode::Read, f).ok());
    char buf[8] = {};
    size_t got = 0;
    ASSERT_TRUE(f->read(0, buf, sizeof buf, got).ok());
    EXPECT_EQ(std::string(buf, got), "abc");
}

TEST_F(DosFilesTest, AFailingDeviceIsCriticalErrorTwelve) {
    dostest::HookedDisk disk(root.string());
    // Every listing on this disk fails with EIO, which reaches the 24h handler as code 12.
    disk.onList = [] { return pc::statusOfErrno(EIO); };
    m.reset(pc::Adapter::VgaColour, clock, front, disk);
    std::vector<int> codes;
    m.installHandlerAt({0x3000, 0}, [&](pc::Regs& r) {
        codes.push_back(r.di & 0xFF);
        r.setAl(pc::dos::kFail);
    });
    m.setVector(0x24, {0x3000, 0});
    EXPECT_EQ(err(dos(0x4E, "*.*", 0x3F)), 83);
    EXPECT_EQ(codes, std::vector<int>{12});
    // Puts the fixture's files back as m's disk before disk, a local, goes out of scope.
    m.reset(pc::Adapter::VgaColour, clock, front, *files);
}

}  // namespace
