// FINDFILE and DIROP on a temporary tree mapped as C:: result codes, the
// caller's strings, and critical errors that never reach the screen.
#include <gtest/gtest.h>

#include "pc/screen_readback.h"
#include "tests/support/dos_tree.h"
#include "toolkit/dirop.h"
#include "toolkit/findfile.h"

namespace {

// A single zero byte, appended to build DOS-style zero-ended strings; specs and paths written
// without it check how the routines handle a string that has no terminator.
const std::string z(1, '\0');

struct DirectoryTest : dostest::DosTree {
    // The interrupt 24h vector; each call is checked to leave it exactly as it found it, so no
    // handler a call puts in place outlives that call.
    pc::FarPtr vector24() { return m.vector(0x24); }
    // True when the screen holds only spaces and line ends, meaning no critical-error prompt or
    // other text was drawn.
    bool screenBlank() { return pc::screenText(m).find_first_not_of(" \n") == std::string::npos; }
    // Reads C:'s current directory through DIROP function 1 into a 64-space buffer and cuts it at
    // the first zero byte. A nonzero result comes back as "error N", so a test comparing against a
    // path fails visibly.
    std::string cwd() {
        int16_t drive = 0, result = 0;
        std::string path(64, ' ');
        tk::DIROP(1, drive, path, result);
        return result ? "error " + std::to_string(result) : path.substr(0, path.find('\0'));
    }
    // Every name FINDFILE gives for spec and attr.
    std::vector<std::string> names(const std::string& spec, int16_t attr) {
        std::vector<std::string> out;
        int16_t result = 0;
        // Function 1 starts the search and function 2 continues it, so only the first pass uses 1.
        // The attribute is copied fresh each pass because FINDFILE writes the found entry's
        // attribute back into it.
        for (int16_t func = 1;; func = 2) {
            int16_t a = attr;
            // 13 characters fit an 8.3 name with its dot and a terminating zero.
            std::string name(13, ' ');
            tk::FINDFILE(spec, a, name, func, result);
            if (result) break;
            out.push_back(name.substr(0, name.find('\0')));
        }
        // The walk must end on 274, the no-more-files result, so any other error that stops it
        // early fails the test.
        EXPECT_EQ(result, 274) << spec;
        return out;
    }
};

// The steps share one machine, so each relies on the current directory and drive the previous
// steps left. Drive 3 is C: and drive 1 is A:. A null cwdAfter skips the directory check while A:
// is selected.
TEST_F(DirectoryTest, DiropStepsGiveDosResultsAndTheCurrentDrive) {
    struct Step {
        int16_t func, driveIn;
        std::string path;
        int16_t result, driveOut;
        const char* cwdAfter;
    } steps[] = {
        {3, 0, "SUB" + z, 0, 3, ""},
        {3, 0, "SUB" + z, 261, 3, ""},       // it exists: access denied
        {3, 0, "SUB\\INNER" + z, 0, 3, ""},
        {2, 0, "SUB\\INNER" + z, 0, 3, "SUB\\INNER"},
        {4, 0, "." + z, 272, 3, "SUB\\INNER"},  // the current directory
        {4, 0, "\\SUB" + z, 261, 3, "SUB\\INNER"},
        {2, 0, "..\\.." + z, 0, 3, ""},
        {2, 0, ".." + z, 259, 3, ""},           // '..' at the root fails
        {2, 0, "NOWHERE" + z, 259, 3, ""},
        {4, 0, "SUB\\INNER" + z, 0, 3, ""},
        {2, 3, "SUB" + z + "ignored", 0, 3, "SUB"},  // cut at the zero byte
        {2, 0, "\\", 0, 3, ""},                 // no zero byte: one is added
        {2, 1, "", 0, 1, nullptr},              // only selects A:
        {2, 3, "", 0, 3, ""},
        {2, 1, "\\" + z, 2, 1, nullptr},        // A: has no disk: drive not ready
        {2, 17, "Q:\\" + z, 15 + 256, 1, nullptr},  // Q: is no drive: the select does nothing
        {2, 3, "", 0, 3, ""},
        {5, 9, "SUB" + z, 257, 9, ""},          // no such function: nothing happens
        {0, 9, "SUB" + z, 257, 9, ""},
        {3, int16_t(0x0700), "NEW" + z, 0, 0x0703, ""},  // only the low byte is written
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.func) + " " + s.path);
        pc::FarPtr before = vector24();
        int16_t drive = s.driveIn, result = -1;
        std::string path = s.path;
        tk::DIROP(s.func, drive, path, result);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(drive, s.driveOut);
        // None of these functions may write into the caller's string, including the one whose
        // input had text after its zero byte.
        EXPECT_EQ(path, s.path) << "an input path is left as it was";
        if (s.cwdAfter) {
            EXPECT_EQ(cwd(), s.cwdAfter);
        }
        EXPECT_EQ(vector24().seg, before.seg);
        EXPECT_EQ(vector24().off, before.off);
    }
    // INNER was made and later removed by the steps, while SUB stays.
    EXPECT_TRUE(exists("SUB")) << "made";
    EXPECT_FALSE(exists("SUB/INNER")) << "removed";
    EXPECT_TRUE(screenBlank()) << pc::screenText(m);
}

// Function 1 writes only into the string's existing length. A 64-character buffer gets the ten
// bytes "SUB\INNER" plus the zero, and its other 54 spaces stay. "abc" gets the first three
// characters with no zero. A ten-character string gets the name and the zero exactly.
TEST_F(DirectoryTest, DiropReadsTheCurrentDirectoryIntoWhatTheStringHolds) {
    dir("SUB/INNER");
    int16_t drive = 0, result = -1;
    std::string nowhere = "SUB\\INNER" + z;
    tk::DIROP(2, drive, nowhere, result);
    ASSERT_EQ(result, 0);
    struct Case {
        std::string in, out;
    } cases[] = {
        {std::string(64, ' '), "SUB\\INNER" + z + std::string(54, ' ')},
        {"abc", "SUB"},
        {"0123456789", "SUB\\INNER" + z},
        {"", ""},  // an empty path: no call, success
    };
    for (const Case& c : cases) {
        std::string path = c.in;
        drive = 0, result = -1;
        tk::DIROP(1, drive, path, result);
        EXPECT_EQ(result, 0) << c.in;
        EXPECT_EQ(path, c.out) << c.in;
        EXPECT_EQ(drive, 3);
    }
    // Asking for A:'s directory fails with 2. The string stays untouched and the drive comes back
    // as 3, so the current drive is not changed to A:.
    std::string path(64, '*');
    drive = 1;
    tk::DIROP(1, drive, path, result);
    EXPECT_EQ(result, 2) << "A: is not ready";
    EXPECT_EQ(path, std::string(64, '*')) << "a failed call writes nothing";
    EXPECT_EQ(drive, 3);
}

TEST_F(DirectoryTest, FindfileWalksMatchesAndGivesEachEntrysAttribute) {
    file("B.TXT");
    file("A.TXT");
    file("NOTE.DOC");
    file(".secret");
    dir("DOCS");
    // The files were made out of order but come back sorted. Attribute 0 leaves out the directory
    // DOCS. 0x3F adds the hidden ".secret", which appears under its short name.
    EXPECT_EQ(names("*.TXT" + z, 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(names("*.*" + z, 0x10), (std::vector<std::string>{"A.TXT", "B.TXT", "DOCS", "NOTE.DOC"}));
    EXPECT_EQ(names("*.*" + z, 0x3F),
              (std::vector<std::string>{"A.TXT", "B.TXT", "DOCS", "NOTE.DOC", "SECRET~1"}));

    struct Case {
        std::string spec;
        int16_t attrIn, attrOut;
    } cases[] = {{"DOCS" + z, 0x10, 0x10}, {"docs", 0x3F, 0x10}, {"NOTE.DOC" + z + "X", 0, 0x20},
                 {"SECRET~1" + z, 0x02, 0x22}};
    for (const Case& c : cases) {
        int16_t attr = c.attrIn, result = -1;
        std::string name(13, ' ');
        tk::FINDFILE(c.spec, attr, name, 1, result);
        EXPECT_EQ(result, 0) << c.spec;
        EXPECT_EQ(attr, c.attrOut) << c.spec;
    }
}

TEST_F(DirectoryTest, FindfileInAnEmptyDirectoryAndPastTheEndGivesNoMoreFiles) {
    dir("EMPTY");
    int16_t drive = 0, result = -1, attr = 0;
    std::string path = "EMPTY" + z;
    tk::DIROP(2, drive, path, result);
    std::string name(13, '#');
    tk::FINDFILE("*.*" + z, attr, name, 1, result);
    EXPECT_EQ(result, 274);
    // Continuing past the end keeps giving 274, even with an empty spec, and writes neither name
    // nor attribute.
    for (int i = 0; i < 3; ++i) {
        tk::FINDFILE("", attr, name, 2, result);
        EXPECT_EQ(result, 274);
    }
    EXPECT_EQ(name, std::string(13, '#')) << "nothing found, nothing written";
    EXPECT_EQ(attr, 0);
}

TEST_F(DirectoryTest, FindfileResultsForFailuresAndTheNameItMayWrite) {
    file("README.TXT");
    struct Case {
        std::string spec;
        int16_t func, result;
    } cases[] = {
        {"A:*.*" + z, 1, 2},        // no disk: drive not ready, no prompt
        {"Q:*.*" + z, 1, 256 + 15},
        {"NOWHERE\\*.*" + z, 1, 259},
        {"*.TXT" + z, 3, 257},
        {"*.TXT" + z, 0, 257},
    };
    for (const Case& c : cases) {
        pc::FarPtr before = vector24();
        int16_t attr = 0x3F, result = -1;
        std::string name = "unchanged";
        tk::FINDFILE(c.spec, attr, name, c.func, result);
        EXPECT_EQ(result, c.result) << c.spec;
        EXPECT_EQ(name, "unchanged") << c.spec;
        EXPECT_EQ(attr, 0x3F) << c.spec;
        EXPECT_EQ(vector24().seg, before.seg) << c.spec;
        EXPECT_EQ(vector24().off, before.off) << c.spec;
    }
    EXPECT_TRUE(screenBlank()) << pc::screenText(m);

    // A found name is cut to the string's length: "README.TXT" into a two-character string gives
    // "RE".
    int16_t attr = 0, result = -1;
    std::string shortName = "ab";
    tk::FINDFILE("*.TXT" + z, attr, shortName, 1, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shortName, "RE") << "only what fits";
}

TEST_F(DirectoryTest, TheTemporaryHandlerIsRegisteredOncePerResetAndAnswersAfterOne) {
    dostest::HookedDisk disk(root.string());
    std::vector<uint32_t> seen;  // the 24h vector while DOS reads a directory
    // Records the 24h vector each time DOS lists a directory, so the test sees which handler is
    // active during the call.
    disk.onList = [&] {
        pc::FarPtr v = m.vector(0x24);
        seen.push_back(uint32_t(v.seg) << 16 | v.off);
        return pc::FsStatus::success();
    };
    auto find = [&] {
        int16_t attr = 0, result = -1;
        std::string name(13, ' ');
        tk::FINDFILE("*.*" + z, attr, name, 1, result);
        return result;
    };
    for (int round = 0; round < 2; ++round) {
        m.reset(pc::Adapter::VgaColour, clock, front, disk);
        seen.clear();
        find();
        find();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], seen[1]) << "the same handler both times";
        // A device failing with EIO must come back as result 12, not as a prompt.
        disk.onList = [] { return pc::statusOfErrno(EIO); };
        EXPECT_EQ(find(), 12) << "a failing device, round " << round;
        // The recorder is put back so that the next round, after a fresh reset, checks the vector
        // again.
        disk.onList = [&] {
            pc::FarPtr v = m.vector(0x24);
            seen.push_back(uint32_t(v.seg) << 16 | v.off);
            return pc::FsStatus::success();
        };
    }
    // Points the machine back at the fixture's file system, so that it no longer uses the local
    // disk once that goes out of scope.
    m.reset(pc::Adapter::VgaColour, clock, front, *files);
}

}  // namespace
