// GETDIR, EXIST and SEARCHVO on a temporary tree mapped as C:.
#include "util/dir_search.h"

#include <gtest/gtest.h>

#include "pc/data_segment.h"
#include "dos/dos_files.h"
#include "pc/screen_readback.h"
#include "tests/support/dos_tree.h"
#include "toolkit/dirop.h"

namespace {

using Names = std::vector<std::string>;

// SetUp adds ROOT.TXT at the root and a LIST directory holding two .TXT files, one .DAT file and
// subdirectories S1 and S2, which the GETDIR cases count on.
struct DirSearchTest : dostest::DosTree {
    void SetUp() override {
        DosTree::SetUp();
        file("ROOT.TXT");
        file("LIST/F1.TXT");
        file("LIST/F2.TXT");
        file("LIST/F3.DAT");
        dir("LIST/S1");
        dir("LIST/S2");
    }
    // DIROP function 2 changes directory; the path is passed with a trailing NUL, and result 0
    // means success.
    int16_t chdir(const std::string& path, int16_t drive = 0) {
        int16_t result = -1;
        std::string p = path + '\0';
        tk::DIROP(2, drive, p, result);
        return result;
    }
    // DIROP function 1 fills the 65-blank buffer up to a NUL; the text has no drive or leading
    // backslash, as "A\\OTHER" shows.
    std::string cwd() {
        int16_t drive = 0, result = -1;
        std::string p(65, ' ');
        tk::DIROP(1, drive, p, result);
        return p.substr(0, p.find('\0'));
    }
    int currentDrive() {
        pc::Regs r;
        r.ax = 0x1900;
        // DOS function 19h returns the current drive in AL with A as 0, so adding 1 makes C: 3.
        m.interrupt(0x21, r);
        return r.al() + 1;
    }
    bool screenBlank() { return pc::screenText(m).find_first_not_of(" \n") == std::string::npos; }
    // All elements are copied from lbound to ubound, so untouched "-" slots show which indices
    // were written.
    static Names stored(const pc::Array<std::string>& a) {
        Names out;
        for (int i = a.lbound(); i <= a.ubound(); ++i) out.push_back(a[i]);
        return out;
    }
};

TEST_F(DirSearchTest, GetdirStoresWhatTheMaskLetThroughFromTheFirstStorageIndex) {
    ASSERT_EQ(chdir("LIST"), 0);
    struct Case {
        int lbound, ubound;
        const char* spec;
        int16_t attr, mask;
        Names names;  // the whole array afterwards ("-" is an element left alone)
        int16_t count;
    } cases[] = {
        {1, 6, "*.*", 0x10, 0x10, {".", "..", "S1", "S2", "-", "-"}, 4},
        {1, 4, "*.*", 0x00, 0x00, {"F1.TXT", "F2.TXT", "F3.DAT", "-"}, 3},
        {1, 4, "*.*", 0x10, 0x20, {"F1.TXT", "F2.TXT", "F3.DAT", "-"}, 3},
        {1, 4, "*.TXT", 0x3F, 0x00, {"F1.TXT", "F2.TXT", "-", "-"}, 2},
        {0, 3, "*.*", 0x10, 0x00, {"-", ".", "..", "F1.TXT"}, 3},
        {5, 6, "*.*", 0x00, 0x00, {"F1.TXT", "F2.TXT"}, 2},  // full: result 0 with more left
        {-1, 0, "*.*", 0x00, 0x00, {"F1.TXT", "F2.TXT"}, 2},
        {1, 3, "*.BAK", 0x3F, 0x00, {"-", "-", "-"}, 0},
    };
    // Every element starts as "-", and attr is checked afterwards to be the caller's value again.
    // With attr 10h and mask 10h only ".", "..", S1 and S2 are stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lbound) + " to " + std::to_string(c.ubound) + " " + c.spec);
        pc::Array<std::string> names(c.lbound, c.ubound);
        for (int i = c.lbound; i <= c.ubound; ++i) names[i] = "-";
        int16_t attr = c.attr, count = -1, result = -1;
        util::GETDIR(names, c.spec, attr, c.mask, count, result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(stored(names), c.names);
        EXPECT_EQ(attr, c.attr) << "the caller's mask comes back";
    }
}

TEST_F(DirSearchTest, GetdirIntoNoRoomAsksNothingAndAFailureKeepsItsCode) {
    // FINDFILE's transfer area shows whether DOS was asked.
    const uint16_t name = pc::dseg::kDta + 0x1E;
    // The 13-byte name field at DTA offset 1Eh is filled with EEh; any search that ran would write
    // a name there.
    for (int i = 0; i < 13; ++i) m.poke(m.dataSegment(), uint16_t(name + i), 0xEE);
    for (auto [lb, ub] : {std::pair{0, 0}, {1, 0}, {3, 2}}) {
        pc::Array<std::string> names(lb, ub);
        int16_t attr = 0x3F, count = -1, result = -1;
        util::GETDIR(names, "*.*", attr, 0, count, result);
        EXPECT_EQ(count, 0) << lb << " to " << ub;
        EXPECT_EQ(result, 0) << lb << " to " << ub;
    }
    EXPECT_EQ(m.peek(m.dataSegment(), name), 0xEE) << "no search was made";

    pc::Array<std::string> names(1, 3);
    int16_t attr = 0, count = -1, result = -1;
    // A missing directory keeps its code 259 and stores nothing.
    util::GETDIR(names, "NOWHERE\\*.*", attr, 0, count, result);
    EXPECT_EQ(result, 259);
    EXPECT_EQ(count, 0);
}

TEST_F(DirSearchTest, ExistFindsFilesAndDirectoriesButNotTheEmptyText) {
    std::string dots;  // ".\\" 124 times: longer paths that name nothing more
    for (int i = 0; i < 124; ++i) dots += ".\\";
    struct Case {
        std::string spec;
        int16_t exists;
    } cases[] = {
        {"", 0},          {"LIST", -1},      {"list\\s1", -1},   {"ROOT.TXT", -1},
        {"LIST\\*.DAT", -1}, {"NOPE.TXT", 0}, {"NOWHERE\\X", 0},  {"A:X.TXT", 0},
        {"LIST\\" + dots + "*", -1},          // 254 characters
        {"LIST\\" + dots + ".\\*", 0},       // 256: too long to be taken whole
    };
    // EXIST gives -1 when found and 0 otherwise, and the screen must stay blank afterwards, so no
    // error text is printed.
    for (const Case& c : cases) EXPECT_EQ(util::EXIST(c.spec), c.exists) << c.spec;
    EXPECT_TRUE(screenBlank());
}

TEST_F(DirSearchTest, SearchvoFindsTheDirectoryAndRestoresDriveAndDirectory) {
    file("A/B/DEEP.TXT");
    dir("A/OTHER");
    dir("C");
    std::filesystem::create_directory_symlink(root / "A", root / "LINK");  // listed, cannot be entered
    file("Z/TARGET.TXT");
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "D/";
    file(deep + "BURIED.TXT");  // deeper than a DOS path reaches

    struct Case {
        int16_t drive;
        const char* spec;
        const char* found;
        int16_t result, driveAfter;
    } cases[] = {
        {0, "ROOT.TXT", "\\", 0, 3},
        {0, "deep.txt", "\\A\\B\\", 0, 3},
        {0, "TARGET.TXT", "\\Z\\", 0, 3},  // past the link
        {3, "DEEP.TXT", "\\A\\B\\", 0, 3},
        {0, "F?.DAT", "\\LIST\\", 0, 3},
        {0, "NOWHERE.TXT", "", 2, 3},
        {0, "BURIED.TXT", "", 2, 3},
        {0, "", "", 2, 0},
        {1, "ROOT.TXT", "", 2, 1},         // A: is not ready
        {17, "ROOT.TXT", "", 2, 17},       // Q: is no drive
    };
    // Every case starts in \A\OTHER on C:, and whatever the result, the current drive must be C:
    // (3) and the directory A\OTHER again. drive is in and out: 0 becomes 3, while an empty spec
    // leaves it 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spec) + " on drive " + std::to_string(c.drive));
        ASSERT_EQ(chdir("\\A\\OTHER"), 0);
        int16_t drive = c.drive, result = -1;
        // "untouched" and -1 expose outputs the routine never wrote.
        std::string found = "untouched";
        util::SEARCHVO(drive, c.spec, 0, found, result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(drive, c.driveAfter);
        EXPECT_EQ(currentDrive(), 3);
        EXPECT_EQ(cwd(), "A\\OTHER");
    }
    EXPECT_TRUE(screenBlank());
}

TEST_F(DirSearchTest, SearchvoComesBackToAStartDirectoryDeeperThanADosPath) {
    const char* starts[] = {
        // 71 characters as DOS names; the first 63 end at a separator.
        "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH",
        // 65 characters; the first 63 end inside a name.
        "ABCDE/ABCDE/ABCDE/ABCDE/ABCDE/ABCDE/ABCDE/ABCDE/ABCDE/ABCDE/ABCDE",
    };
    for (const std::string start : starts) {
        // The start directory sits below what a DOS path can name, yet SEARCHVO must return to it.
        startIn(start);
        file(start + "/HERE.TXT");
        file(start + "/../THERE.TXT");
        const std::string before = cwd();
        struct Case {
            const char* spec;
            int16_t result;
            std::string found;
        } cases[] = {
            {"HERE.TXT", 0, "\\" + before + "\\"},
            {"THERE.TXT", 0, "\\" + before.substr(0, before.rfind('\\')) + "\\"},
            {"NOWHERE.TXT", 2, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(start + " " + c.spec);
            int16_t drive = 0, result = -1;
            std::string found = "untouched";
            util::SEARCHVO(drive, c.spec, 0, found, result);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(found, c.found);
            EXPECT_EQ(cwd(), before);
            std::string host;
            // The host path of "." must be the start directory itself, not one named by the
            // shortened DOS path.
            ASSERT_TRUE(pc::resolvePath(m, ".", host, false).ok());
            EXPECT_EQ(host, (root / start).string()) << "the same host directory";
        }
    }
}

}  // namespace
