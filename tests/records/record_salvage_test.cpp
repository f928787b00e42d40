// Salvage of a damaged record-manager file: the library call on real files
// in a scratch directory, and the hc11-rmsalvage program run on them.
#include "tests/support/scratch_dir.h"
#include "records/record_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace pc::rm;

using testsupport::ScratchDir;

// Lays out a 16-byte record to match the key description: the name fills bytes 0 to 3 (key
// position 1, length 4) and the group fills bytes 4 and 5 (position 5, length 2). Every other byte
// is '.', so rec("NUT ", "CC") gives "NUT CC" followed by ten dots.
std::vector<uint8_t> rec(const std::string& name, const std::string& group) {
    std::vector<uint8_t> r(16, '.');
    std::copy(name.begin(), name.end(), r.begin());
    std::copy(group.begin(), group.end(), r.begin() + 4);
    return r;
}

struct RecordSalvageTest : ::testing::Test {
    ScratchDir dir{"rmsalvage"};
    pc::HostFileSystem files{dir.path, dir.path};
    std::string path = dir.path + "/PARTS.DAT";
    std::string copy = dir.path + "/SAVED.DAT";
    // After makeFile this holds eight offsets. The first is the end of the header, and each later
    // one is the file size after one of the seven changes, so entry k spans entryAt[k] to
    // entryAt[k+1].
    std::vector<uint64_t> entryAt;  // where each entry of the file starts

    // Key 0: the name, unique; key 1: the group, duplicates allowed. Seven
    // entries: BOLT, NUT, PIN in; NUT's group to CC; PIN out; CAP, AXLE in.
    void makeFile() {
        FileDescription d{16, 512, 0, {{1, 4, 0}, {5, 2, kDuplicates}}};
        ASSERT_EQ(RecordStore::create(files, path, d), status::kOk);
        std::unique_ptr<RecordStore> s;
        ASSERT_EQ(RecordStore::open(files, path, s), status::kOk);
        RecordId nut = 0, pin = 0;
        auto step = [&](Status st) {
            ASSERT_EQ(st, status::kOk);
            entryAt.push_back(s->fileBytes());
        };
        // Taken before any change, so entryAt[0] is where the first entry begins.
        entryAt.push_back(s->fileBytes());
        step(s->insert(rec("BOLT", "AA")));
        step(s->insert(rec("NUT ", "AA"), &nut));
        step(s->insert(rec("PIN ", "BB"), &pin));
        // NUT keeps its unique name and moves to group CC. This update and the remove below each
        // add an entry of their own, which is why there are seven.
        step(s->update(nut, rec("NUT ", "CC")));
        step(s->remove(pin));
        step(s->insert(rec("CAP ", "AA")));
        step(s->insert(rec("AXLE", "BB")));
    }
    std::string bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void flip(size_t at) {
        std::string b = bytes(path);
        b[at] = char(b[at] ^ 0x04);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
    }
    // The copy's records by name in key 0, and each one's group.
    std::vector<std::string> records(const std::string& p) {
        std::unique_ptr<RecordStore> s;
        EXPECT_EQ(RecordStore::open(files, p, s), status::kOk);
        std::vector<std::string> out;
        if (!s) return out;
        RecordId id = 0;
        std::vector<uint8_t> r;
        // Each next call takes the key value of the record read in the loop body together with the
        // current id, so the records come back in name order.
        for (Status st = s->first(0, id); st == status::kOk; st = s->next(0, s->keyValue(0, r), id, id)) {
            EXPECT_EQ(s->read(id, r), status::kOk);
            // Keeps name and group together, e.g. "NUT CC", so a case can tell NUT's inserted
            // group from its updated one.
            out.emplace_back(r.begin(), r.begin() + 6);
        }
        return out;
    }
};

// A damaged entry costs what it held and nothing more; the old file stays.
TEST_F(RecordSalvageTest, EachDamagedEntryLosesOnlyItselfAndIsListed) {
    // Each case damages one entry. The left list is sorted by name because records() walks key 0.
    struct Case {
        const char* what;
        size_t entry;  // 0-based, of the seven
        std::vector<std::string> left;
    } cases[] = {
        {"NUT's insert: its later update still holds the whole record", 1,
         {"AXLEBB", "BOLTAA", "CAP AA", "NUT CC"}},
        {"BOLT's insert", 0, {"AXLEBB", "CAP AA", "NUT CC"}},
        {"NUT's update: the record as inserted", 3, {"AXLEBB", "BOLTAA", "CAP AA", "NUT AA"}},
        {"PIN's delete: PIN is back", 4, {"AXLEBB", "BOLTAA", "CAP AA", "NUT CC", "PIN BB"}},
        {"the last entry", 6, {"BOLTAA", "CAP AA", "NUT CC"}},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        fs::remove(copy);
        entryAt.clear();
        makeFile();
        // Flips bit 2 of the byte six bytes into the chosen entry, so only that entry fails its
        // check.
        flip(size_t(entryAt[c.entry] + 6));
        // Snapshot of the damaged file, compared at the end to show that salvage only read it.
        const std::string before = bytes(path);
        SalvageReport report;
        ASSERT_EQ(salvage(files, path, copy, report), status::kOk) << c.what;
        EXPECT_EQ(records(copy), c.left) << c.what;
        EXPECT_EQ(report.records, c.left.size()) << c.what;
        ASSERT_EQ(report.lost.size(), 1u) << c.what;
        // The single loss covers exactly the damaged entry. It starts at that entry's offset, and
        // its length is the gap to the next offset.
        EXPECT_EQ(report.lost[0].offset, entryAt[c.entry]) << c.what;
        EXPECT_EQ(report.lost[0].bytes, entryAt[c.entry + 1] - entryAt[c.entry]) << c.what;
        EXPECT_EQ(bytes(path), before) << c.what << ": the old file is only read";
    }
}

// Both inserts carry the highest ids, the second being 0xFFFFFFFF. The copy must number its
// records so that PIN can still be added, and must keep NUT ahead of BOLT within group AA.
TEST_F(RecordSalvageTest, ACopyNumbersItsRecordsAfreshSoAFileOfUsedUpIdsTakesInsertsAgain) {
    FileDescription d{16, 512, 0, {{1, 4, 0}, {5, 2, kDuplicates}}};
    std::vector<uint8_t> b = format::encodeHeader(d);
    format::encodeEntry(b, format::EntryKind::Insert, 0xFFFFFFFE, rec("NUT ", "AA"));
    format::encodeEntry(b, format::EntryKind::Insert, 0xFFFFFFFF, rec("BOLT", "AA"));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    SalvageReport report;
    ASSERT_EQ(salvage(files, path, copy, report), status::kOk);
    EXPECT_TRUE(report.lost.empty());
    std::unique_ptr<RecordStore> s;
    ASSERT_EQ(RecordStore::open(files, copy, s), status::kOk);
    EXPECT_EQ(s->insert(rec("PIN ", "AA")), status::kOk);
    RecordId first = 0, next = 0;
    ASSERT_EQ(s->first(1, first), status::kOk);
    std::vector<uint8_t> r;
    ASSERT_EQ(s->read(first, r), status::kOk);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "NUT ") << "duplicates keep their old order";
    // Asks for the record after NUT's id among those with group AA, which must be BOLT, the second
    // one written.
    ASSERT_EQ(s->next(1, "AA", first, next), status::kOk);
    ASSERT_EQ(s->read(next, r), status::kOk);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "BOLT");
}

// The program, as a user runs it on a file the record manager refused.
TEST_F(RecordSalvageTest, TheProgramCopiesListsLossesAndRefusesToOverwrite) {
    makeFile();
    // Damages PIN's insert, the third of seven entries. Because it is not the last entry, open
    // refuses the whole file instead of dropping a torn tail.
    flip(size_t(entryAt[2] + 10));
    std::unique_ptr<RecordStore> s;
    ASSERT_EQ(RecordStore::open(files, path, s), status::kDamagedFile);
    auto run = [&](const std::string& to, std::string& out) {
        // Paths go in single quotes, and stderr is merged into the captured text, so the loss
        // listing and any error text are both checked.
        std::string cmd = std::string(KIT_BINARY_DIR) + "/records/hc11-rmsalvage '" + path + "' '" + to + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        out.clear();
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        int st = p ? ::pclose(p) : -1;
        // Returns the program's exit code, or -1 when popen failed or the program did not exit
        // normally.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    std::string out;
    // Exit code 1 marks a copy made with losses. BOLT, NUT, CAP and AXLE come through, and PIN's
    // lost insert is listed with its length and offset.
    EXPECT_EQ(run(copy, out), 1) << out;
    EXPECT_NE(out.find("4 records copied"), std::string::npos) << out;
    EXPECT_NE(out.find("lost: " + std::to_string(entryAt[3] - entryAt[2]) + " bytes at offset " +
                       std::to_string(entryAt[2])),
              std::string::npos)
        << out;
    EXPECT_EQ(records(copy).size(), 4u);
    const std::string saved = bytes(copy);
    // A second run onto the existing copy must exit 2 and leave that copy unchanged byte for byte.
    EXPECT_EQ(run(copy, out), 2) << out;
    EXPECT_NE(out.find("taken"), std::string::npos) << out;
    EXPECT_EQ(bytes(copy), saved) << "the first copy stays as it was";

    std::string again = dir.path + "/AGAIN.DAT";
    // The copy is itself a sound store, so salvaging it loses nothing and exits 0.
    path = copy;
    EXPECT_EQ(run(again, out), 0) << "a sound file copies whole: " << out;
}

}  // namespace
