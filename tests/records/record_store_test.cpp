// The record store on real host files in a scratch directory: what create
// accepts, keys and their order, changes that outlive a reopen, a torn or
// damaged last entry, and compaction.
#include "tests/support/scratch_dir.h"
#include "records/record_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace pc::rm;

using testsupport::ScratchDir;

// Records of 16 bytes: a 4-byte name at 1, a 2-byte group at 5, a filler.
std::vector<uint8_t> rec(const std::string& name, const std::string& group, char fill = '.') {
    // Uses the same layout as parts(): the name in bytes 0 to 3, the group in bytes 4 and 5, and
    // the other ten bytes set to fill. A distinct fill lets a test see that an update replaced the
    // whole record.
    std::vector<uint8_t> r(16, uint8_t(fill));
    std::copy(name.begin(), name.end(), r.begin());
    std::copy(group.begin(), group.end(), r.begin() + 4);
    return r;
}

struct RecordStoreTest : ::testing::Test {
    ScratchDir dir{"rmstore"};
    pc::HostFileSystem files{dir.path, dir.path};
    std::string path = dir.path + "/PARTS.DAT";

    // Key 0: the name, unique. Key 1: the group, duplicates allowed.
    static FileDescription parts() {
        // 16-byte records on 512-byte pages with no file flags. Segment positions count from 1,
        // and kDuplicates is the flag that lets group values repeat.
        return FileDescription{16, 512, 0, {{1, 4, 0}, {5, 2, kDuplicates}}};
    }
    // Uses EXPECT rather than ASSERT, so a failed open is reported and the pointer comes back
    // null.
    std::unique_ptr<RecordStore> openStore() {
        std::unique_ptr<RecordStore> s;
        EXPECT_EQ(RecordStore::open(files, path, s), status::kOk);
        return s;
    }
    std::unique_ptr<RecordStore> createAndOpen(const FileDescription& d = parts()) {
        EXPECT_EQ(RecordStore::create(files, path, d), status::kOk);
        return openStore();
    }
    // Every record in key order, by the named field.
    static std::vector<std::string> inOrder(RecordStore& s, int key) {
        std::vector<std::string> names;
        RecordId id = 0;
        std::vector<uint8_t> r;
        // next gets the key value of the record just read plus its id, so duplicates in key 1 are
        // stepped through one by one rather than skipped as a group.
        for (Status st = s.first(key, id); st == status::kOk;
             st = s.next(key, s.keyValue(key, r), id, id)) {
            EXPECT_EQ(s.read(id, r), status::kOk);
            names.emplace_back(r.begin(), r.begin() + 4);
        }
        return names;
    }
    uint64_t fileSize() { return fs::file_size(path); }
    std::string bytes() {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file with b, used to put back a known state.
    void writeBytes(const std::string& b) { std::ofstream(path, std::ios::binary | std::ios::trunc) << b; }
    // Appends one entry made by hand, checksum and all.
    void appendEntry(format::EntryKind kind, RecordId id, const std::vector<uint8_t>& payload) {
        // encodeEntry gives the entry a valid checksum, so open sees a well-formed entry and has
        // to judge it by what it says.
        std::vector<uint8_t> e;
        format::encodeEntry(e, kind, id, payload);
        std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(e.data()),
                                                                    std::streamsize(e.size()));
    }
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        // Lists the scratch directory so a test can show that no temporary file was left beside
        // the data file.
        for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(RecordStoreTest, CreateRefusesBadDescriptionsAndLeavesNoFile) {
    struct Case {
        const char* why;
        FileDescription d;
    } cases[] = {
        {"record length 0", {0, 512, 0, {{1, 1, 0}}}},
        {"record length 4097", {4097, 4096, 0, {{1, 4, 0}}}},
        {"page size not a multiple of 512", {16, 1000, 0, {{1, 4, 0}}}},
        {"page size 0", {16, 0, 0, {{1, 4, 0}}}},
        {"page size 4608", {16, 4608, 0, {{1, 4, 0}}}},
        {"no key", {16, 512, 0, {}}},
        {"position 0", {16, 512, 0, {{0, 4, 0}}}},
        {"length 0", {16, 512, 0, {{1, 0, 0}}}},
        {"segment past the record", {16, 512, 0, {{13, 5, 0}}}},
        {"second segment past the record", {16, 512, 0, {{1, 4, kSegmented}, {16, 2, 0}}}},
        {"10h on the last segment", {16, 512, 0, {{1, 4, 0}, {5, 2, kSegmented}}}},
        {"key of 256 bytes", {300, 512, 0, {{1, 200, kSegmented}, {201, 56, 0}}}},
    };
    // Each refused description must also leave no file at the path, so a failed create leaves
    // nothing half made.
    for (const Case& c : cases) {
        EXPECT_EQ(RecordStore::create(files, path, c.d), status::kBadDescription) << c.why;
        EXPECT_FALSE(fs::exists(path)) << c.why;
    }
    // The limits themselves are accepted: 4096-byte records and pages, a 255-byte key, and a
    // 1-byte key at the last record position. The cases above each go one step past these (4097,
    // 4608, 256).
    FileDescription widest{4096, 4096, 0, {{1, 255, 0}, {4096, 1, 0}}};
    EXPECT_EQ(RecordStore::create(files, path, widest), status::kOk);
    EXPECT_EQ(entries(), std::vector<std::string>{"PARTS.DAT"}) << "no scratch file left";
}

TEST_F(RecordStoreTest, CreateRefusesAnExistingFileAndKeepsIt) {
    // A text file that is not a store. Create must leave it alone, and open reports it as not a
    // store file.
    std::ofstream(path) << "someone's data";
    EXPECT_EQ(RecordStore::create(files, path, parts()), status::kFileExists);
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "someone's data");
    std::unique_ptr<RecordStore> s;
    EXPECT_EQ(RecordStore::open(files, path, s), status::kNotOurFile);
    EXPECT_EQ(RecordStore::open(files, dir.path + "/NONE.DAT", s), status::kFileNotFound);
}

TEST_F(RecordStoreTest, DescriptionAndFlagsComeBackAfterReopen) {
    // 0x10 on the first segment joins it to the second, so key 0 spans segments 0 and 1 and is 6
    // bytes long (4 + 2). Segment 2 stands alone as key 1. Page size 1536 is three times 512, and
    // every flag must come back exactly as given.
    FileDescription d{100, 1536, 0x0203, {{1, 4, 0x10 | 0x04}, {9, 2, 0x01 | 0x08}, {20, 1, 0x40}}};
    // Reset closes the first store, so everything checked below is read back from the file.
    createAndOpen(d).reset();
    auto s = openStore();
    EXPECT_EQ(s->description().recordLength, 100);
    EXPECT_EQ(s->description().pageSize, 1536);
    EXPECT_EQ(s->description().fileFlags, 0x0203);
    ASSERT_EQ(s->description().segments.size(), 3u);
    EXPECT_EQ(s->description().segments[1].flags, 0x09);
    EXPECT_EQ(s->keys(), 2) << "10h joined the first two segments";
    EXPECT_EQ(s->keyLength(0), 6);
    EXPECT_EQ(s->keyOfSegment(1), 0);
    EXPECT_EQ(s->keyOfSegment(2), 1);
}

TEST_F(RecordStoreTest, DuplicatesOnlyInAKeyWithBitZero) {
    auto s = createAndOpen();
    EXPECT_EQ(s->insert(rec("BOLT", "AA")), status::kOk);
    EXPECT_EQ(s->insert(rec("NUT ", "AA")), status::kOk) << "group allows duplicates";
    EXPECT_EQ(s->insert(rec("BOLT", "BB")), status::kDuplicateKey) << "name does not";
    // A record one byte short of the described 16 is refused with its own status.
    EXPECT_EQ(s->insert(std::vector<uint8_t>(15, 'X')), status::kBadDataLength);
    EXPECT_EQ(s->records(), 2u);
    // Both records have group AA, so key 1 counts one distinct value while key 0 counts two.
    EXPECT_EQ(s->distinctValues(0), 2u);
    EXPECT_EQ(s->distinctValues(1), 1u) << "a key's count is its number of distinct values";
    s.reset();
    s = openStore();
    EXPECT_EQ(s->records(), 2u) << "the refused insert left nothing in the file";
}

TEST_F(RecordStoreTest, ReadNextFollowsKeyOrderThenInsertionOrder) {
    auto s = createAndOpen();
    // Inserted out of order on purpose. Key 0 must come back sorted by name. Key 1 must come back
    // by group and, within a group, by insertion: AA gives NUT then CAP, BB gives PIN then BOLT,
    // and CC gives AXLE.
    for (auto [name, group] : {std::pair{"PIN ", "BB"}, {"AXLE", "CC"}, {"NUT ", "AA"}, {"BOLT", "BB"}, {"CAP ", "AA"}})
        ASSERT_EQ(s->insert(rec(name, group)), status::kOk);
    EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"AXLE", "BOLT", "CAP ", "NUT ", "PIN "}));
    EXPECT_EQ(inOrder(*s, 1), (std::vector<std::string>{"NUT ", "CAP ", "PIN ", "BOLT", "AXLE"}));
    RecordId id = 0;
    // findEqual on a duplicated value lands on the first of them inserted.
    EXPECT_EQ(s->findEqual(1, "BB", id), status::kOk);
    std::vector<uint8_t> r;
    s->read(id, r);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "PIN ") << "the oldest of the duplicates";
    EXPECT_EQ(s->findEqual(0, "GEAR", id), status::kKeyNotFound);
    // PIN is the last name, so nothing follows it in key 0.
    EXPECT_EQ(s->next(0, "PIN ", id, id), status::kEndOfKey);
    // With a value no record holds and id 0, next returns the first record whose name sorts after
    // that value. COG falls between CAP and NUT, so NUT is returned.
    EXPECT_EQ(s->next(0, "COG ", 0, id), status::kOk) << "next after a value nobody holds";
    s->read(id, r);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "NUT ");
}

TEST_F(RecordStoreTest, UpdatesAndDeletesOutliveAReopen) {
    auto s = createAndOpen();
    RecordId bolt = 0, nut = 0, pin = 0;
    ASSERT_EQ(s->insert(rec("BOLT", "AA"), &bolt), status::kOk);
    ASSERT_EQ(s->insert(rec("NUT ", "AA"), &nut), status::kOk);
    ASSERT_EQ(s->insert(rec("PIN ", "BB"), &pin), status::kOk);
    // NUT may not take BOLT's name while BOLT still holds it.
    EXPECT_EQ(s->update(nut, rec("BOLT", "AA")), status::kDuplicateKey);
    EXPECT_EQ(s->update(nut, rec("WASH", "CC", '*')), status::kOk);
    EXPECT_EQ(s->update(bolt, rec("BOLT", "BB", '#')), status::kOk) << "an update may keep its own unique value";
    EXPECT_EQ(s->remove(pin), status::kOk);
    // A second remove of the same id finds no record to act on.
    EXPECT_EQ(s->remove(pin), status::kNoCurrentRecord);
    s.reset();

    s = openStore();
    EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"BOLT", "WASH"}));
    // After the updates BOLT is in group BB and WASH in CC, so BOLT sorts first in key 1 as well.
    EXPECT_EQ(inOrder(*s, 1), (std::vector<std::string>{"BOLT", "WASH"}));
    std::vector<uint8_t> r;
    ASSERT_EQ(s->read(nut, r), status::kOk);
    EXPECT_EQ(r, rec("WASH", "CC", '*'));
    ASSERT_EQ(s->read(bolt, r), status::kOk);
    EXPECT_EQ(r, rec("BOLT", "BB", '#'));
    EXPECT_FALSE(s->exists(pin));
    RecordId fresh = 0;
    ASSERT_EQ(s->insert(rec("PIN ", "BB"), &fresh), status::kOk) << "a deleted value is free again";
    // The id counter survives the reopen, so a new insert never gets a removed record's id.
    EXPECT_GT(fresh, pin) << "ids are not reused";
}

// A crash while appending leaves part of the last entry, or bytes that fail
// its checksum: open drops that entry, keeps every earlier one, and cuts the
// file so that later appends are read back.
TEST_F(RecordStoreTest, ATornOrDamagedLastEntryIsDroppedAtOpen) {
    struct Case {
        const char* how;
        // Each damage gets the offset where the last entry starts and the file size, and it
        // changes bytes only at or after that offset.
        void (*damage)(const std::string& path, uint64_t lastEntryAt, uint64_t size);
    } cases[] = {
        {"cut mid-record", [](const std::string& p, uint64_t at, uint64_t) { fs::resize_file(p, at + 12); }},
        {"cut mid-header", [](const std::string& p, uint64_t at, uint64_t) { fs::resize_file(p, at + 3); }},
        {"cut before the checksum", [](const std::string& p, uint64_t, uint64_t n) { fs::resize_file(p, n - 2); }},
        {"a byte flipped in the record", [](const std::string& p, uint64_t at, uint64_t) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(std::streamoff(at + 14));
             char ch = char(f.get());
             f.seekp(std::streamoff(at + 14));
             f.put(char(ch ^ 0x20));
         }},
        {"its bytes never written (zeros)", [](const std::string& p, uint64_t at, uint64_t n) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(std::streamoff(at));
             f << std::string(size_t(n - at), '\0');
         }},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        auto s = createAndOpen();
        ASSERT_EQ(s->insert(rec("BOLT", "AA")), status::kOk);
        ASSERT_EQ(s->insert(rec("NUT ", "AA")), status::kOk);
        // Measured before PIN's insert, so lastAt is where the last entry begins and is the size
        // the file must shrink back to.
        uint64_t lastAt = fileSize();
        ASSERT_EQ(s->insert(rec("PIN ", "BB")), status::kOk);
        uint64_t size = fileSize();
        s.reset();
        c.damage(path, lastAt, size);

        s = openStore();
        ASSERT_TRUE(s) << c.how;
        EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"BOLT", "NUT "})) << c.how;
        EXPECT_EQ(fileSize(), lastAt) << c.how << ": the damaged tail is cut off";
        // An append after the cut must land where a reopened store reads it, which the second
        // reopen below checks.
        ASSERT_EQ(s->insert(rec("CAP ", "CC")), status::kOk) << c.how;
        s.reset();
        s = openStore();
        EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"BOLT", "CAP ", "NUT "})) << c.how;
    }
}

// Entries are synced one by one, so a crash can tear only the last: any
// other entry that fails its check is damage, and the open refuses the file
// without changing a byte of it.
TEST_F(RecordStoreTest, DamageBeforeTheLastEntryFailsTheOpenAndLeavesTheFile) {
    auto s = createAndOpen();
    RecordId bolt = 0, nut = 0, pin = 0;
    ASSERT_EQ(s->insert(rec("BOLT", "AA"), &bolt), status::kOk);
    ASSERT_EQ(s->insert(rec("NUT ", "AA"), &nut), status::kOk);
    ASSERT_EQ(s->remove(nut), status::kOk);
    ASSERT_EQ(s->insert(rec("PIN ", "BB"), &pin), status::kOk);
    ASSERT_EQ(s->update(bolt, rec("BOLT", "CC")), status::kOk);
    ASSERT_EQ(s->remove(pin), status::kOk);
    ASSERT_EQ(s->insert(rec("CAP ", "AA")), status::kOk);
    // There are seven entries in all. lastAt is where AXLE's entry, the last one, begins, so every
    // flip below lands in one of the six before it.
    uint64_t lastAt = fileSize();
    ASSERT_EQ(s->insert(rec("AXLE", "BB")), status::kOk);
    s.reset();
    const std::string original = bytes();
    // The first entry starts right after a header sized for two segments, so the flips begin there
    // and leave the header untouched.
    const size_t first = format::headerSize(parts().segments.size());

    std::vector<std::string> wrong;
    size_t flips = 0;
    std::string damaged = original;
    // Tries every bit of every byte in those entries, eight flips per byte. Each flip must make
    // the open fail with kDamagedFile and leave the file exactly as it was after the flip.
    for (size_t at = first; at < lastAt; ++at) {
        for (int bit = 0; bit < 8; ++bit, ++flips) {
            damaged[at] = char(original[at] ^ (1 << bit));
            {
                std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                f.seekp(std::streamoff(at));
                f.put(damaged[at]);
            }
            std::unique_ptr<RecordStore> d;
            Status st = RecordStore::open(files, path, d);
            // On a wrong outcome the open may have cut or changed the file, so the damaged copy is
            // written back before the next bit is tried.
            if (st != status::kDamagedFile || bytes() != damaged) {
                wrong.push_back("byte " + std::to_string(at) + " bit " + std::to_string(bit) + ": status " +
                                std::to_string(st) + ", " + std::to_string(fileSize()) + " bytes left");
                writeBytes(damaged);
            }
        }
        // Restores the byte and rewrites the file, so each flip is a single change against the
        // original.
        damaged[at] = original[at];
        writeBytes(damaged);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << flips << " flips, the first: " << wrong.front();
    ASSERT_TRUE(bytes() == original);
    s = openStore();
    ASSERT_TRUE(s);
    // The final state: BOLT updated, NUT and PIN removed, CAP and AXLE added.
    EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"AXLE", "BOLT", "CAP "})) << "the sound file opens";
}

// An entry whose checksum holds but which does not fit what came before
// was not written by this store as it stands: the open refuses the file.
TEST_F(RecordStoreTest, AnEntryThatDoesNotFitTheFileFailsTheOpenEvenAsTheLast) {
    // Each appended entry has a valid checksum and is the last in the file. It must still be
    // refused, not dropped like a torn tail, and the file must stay byte for byte as it was.
    struct Case {
        const char* what;
        format::EntryKind kind;
        RecordId id;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"insert of a live id", format::EntryKind::Insert, 1, rec("CAP ", "AA")},
        {"insert of id 0", format::EntryKind::Insert, 0, rec("CAP ", "AA")},
        {"insert of a taken unique value", format::EntryKind::Insert, 7, rec("BOLT", "AA")},
        {"update of an id never inserted", format::EntryKind::Update, 9, rec("CAP ", "AA")},
        {"delete of an id never inserted", format::EntryKind::Delete, 9, {}},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        auto s = createAndOpen();
        ASSERT_EQ(s->insert(rec("BOLT", "AA")), status::kOk);
        ASSERT_EQ(s->insert(rec("NUT ", "AA")), status::kOk);
        s.reset();
        // Written after the store has closed, straight onto the end of the file.
        appendEntry(c.kind, c.id, c.payload);
        const std::string before = bytes();
        std::unique_ptr<RecordStore> d;
        EXPECT_EQ(RecordStore::open(files, path, d), status::kDamagedFile) << c.what;
        EXPECT_TRUE(bytes() == before) << c.what << ": the file changed";
    }
}

TEST_F(RecordStoreTest, RecordIdsStopAtTheLastAndNeverWrapToZero) {
    // A file made by hand whose only record has id 0xFFFFFFFE, one below 0xFFFFFFFF.
    std::vector<uint8_t> head = format::encodeHeader(parts());
    writeBytes(std::string(head.begin(), head.end()));
    appendEntry(format::EntryKind::Insert, 0xFFFFFFFE, rec("BOLT", "AA"));
    auto s = openStore();
    ASSERT_TRUE(s);
    RecordId id = 0;
    EXPECT_EQ(s->insert(rec("NUT ", "AA"), &id), status::kOk);
    // The last id is handed out once. The insert after it is refused with kIdsUsedUp instead of
    // wrapping to 0.
    EXPECT_EQ(id, 0xFFFFFFFFu);
    const std::string full = bytes();
    EXPECT_EQ(s->insert(rec("PIN ", "BB"), &id), status::kIdsUsedUp);
    EXPECT_EQ(s->records(), 2u);
    EXPECT_EQ(bytes(), full) << "the refused insert wrote nothing";
    s.reset();
    s = openStore();
    ASSERT_TRUE(s);
    EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"BOLT", "NUT "}));
    EXPECT_EQ(s->insert(rec("PIN ", "BB")), status::kIdsUsedUp) << "after a reopen too";
}

TEST_F(RecordStoreTest, CompactionKeepsEveryLiveRecordAndShrinksTheFile) {
    auto s = createAndOpen();
    s->beginBatch();  // thousands of syncs would only slow the test
    std::vector<RecordId> ids;
    // 3000 records named 0000 to 2999, alternating between groups EV and OD.
    for (int i = 0; i < 3000; ++i) {
        char name[5];
        std::snprintf(name, sizeof name, "%04d", i);
        RecordId id = 0;
        ASSERT_EQ(s->insert(rec(name, i % 2 ? "OD" : "EV"), &id), status::kOk);
        ids.push_back(id);
    }
    // Removes every third record starting at index 0, which is 1000 records, leaving 2000.
    for (int i = 0; i < 3000; i += 3) ASSERT_EQ(s->remove(ids[size_t(i)]), status::kOk);
    // Renames another 1000 records, ids[1], ids[4] and so on, to U000 through U999. For i = 1, i /
    // 3 gives 0.
    for (int i = 1; i < 3000; i += 3) {
        char name[5];
        std::snprintf(name, sizeof name, "U%03d", i / 3);
        ASSERT_EQ(s->update(ids[size_t(i)], rec(name, "UP")), status::kOk);
    }
    std::vector<std::string> before = inOrder(*s, 0);
    uint64_t big = fileSize();
    // Precondition: more than half of the file is dead entries, the case in which close is
    // expected to compact.
    ASSERT_GT(s->fileBytes(), 2 * s->liveBytes());
    EXPECT_EQ(s->close(), status::kOk) << "close compacts a mostly dead log";
    EXPECT_LT(fileSize(), big / 2);
    // After compaction the file holds only live data, so its size equals liveBytes.
    EXPECT_EQ(fileSize(), s->liveBytes());
    // The store object still works after close. It reads the compacted file here and appends to it
    // below.
    EXPECT_EQ(inOrder(*s, 0), before) << "the open store reads the new file";
    ASSERT_EQ(s->insert(rec("ZZZZ", "EV")), status::kOk);
    s.reset();

    s = openStore();
    before.push_back("ZZZZ");
    EXPECT_EQ(inOrder(*s, 0), before);
    // 2000 surviving records plus ZZZZ.
    EXPECT_EQ(s->records(), 2001u);
    std::vector<uint8_t> r;
    // ids[1] keeps its id through compaction and still holds its update, U000.
    ASSERT_EQ(s->read(ids[1], r), status::kOk) << "ids survive compaction";
    EXPECT_EQ(r, rec("U000", "UP"));
    EXPECT_EQ(entries(), std::vector<std::string>{"PARTS.DAT"}) << "no scratch file left";
}

TEST_F(RecordStoreTest, ABatchIsDurableOnceFlushed) {
    auto s = createAndOpen();
    s->beginBatch();
    // Names 1000 to 1499 are four digits each, so each fills the name field exactly. All 500
    // inserts go into one batch.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(s->insert(rec(std::to_string(1000 + i), "AA")), status::kOk);
    // Flush makes the batch durable, so the reopen below must see all 500 distinct names.
    EXPECT_EQ(s->flush(), status::kOk);
    s.reset();
    s = openStore();
    EXPECT_EQ(s->records(), 500u);
    EXPECT_EQ(s->distinctValues(0), 500u);
}

// The host file system with faults on call: writing refused, or a number of
// syncs that fail.
struct FaultyFiles final : pc::FileSystem {
    // Every call is forwarded to this host file system. The counters below drop by one each time
    // they fail a call, so a test sets how many calls fail, not which ones.
    pc::HostFileSystem& host;
    bool refuseWriting = false;
    int failingSyncs = 0;
    int hiddenStats = 0;  // stats that find nothing, as before another program made the file
    explicit FaultyFiles(pc::HostFileSystem& h) : host(h) {}

    // Wraps each file opened through FaultyFiles so that its sync can fail. Every other call goes
    // straight to the host file.
    struct File final : pc::HostFile {
        FaultyFiles& owner;
        std::unique_ptr<pc::HostFile> inner;
        File(FaultyFiles& o, std::unique_ptr<pc::HostFile> f) : owner(o), inner(std::move(f)) {}
        pc::FsStatus read(uint64_t o, void* b, size_t n, size_t& got) override { return inner->read(o, b, n, got); }
        pc::FsStatus write(uint64_t o, const void* b, size_t n) override { return inner->write(o, b, n); }
        pc::FsStatus size(uint64_t& n) override { return inner->size(n); }
        pc::FsStatus truncate(uint64_t n) override { return inner->truncate(n); }
        pc::FsStatus sync() override {
            // This is a post-decrement: with failingSyncs at 2, the next two syncs return
            // critical(12) without reaching the host, and the counter ends at 0.
            if (owner.failingSyncs > 0 && owner.failingSyncs--) return pc::FsStatus::critical(12);
            return inner->sync();
        }
        pc::FsStatus hold(bool exclusive) override { return inner->hold(exclusive); }
        bool identity(pc::FileIdentity& id) override { return inner->identity(id); }
    };
    pc::DriveKind drive(int n) const override { return host.drive(n); }
    std::string root(int n) const override { return host.root(n); }
    std::string startDirectory(int n) const override { return host.startDirectory(n); }
    pc::FsStatus list(const std::string& d, std::vector<pc::HostEntry>& out) override { return host.list(d, out); }
    pc::FsStatus stat(const std::string& p, pc::HostEntry& out) override {
        // Uses the same countdown for stat, which reports file not found while hiddenStats lasts.
        if (hiddenStats > 0 && hiddenStats--) return pc::FsStatus::dos(pc::doserr::kFileNotFound);
        return host.stat(p, out);
    }
    pc::FsStatus makeDirectory(const std::string& p) override { return host.makeDirectory(p); }
    pc::FsStatus removeDirectory(const std::string& p) override { return host.removeDirectory(p); }
    pc::FsStatus open(const std::string& p, pc::OpenMode mode, std::unique_ptr<pc::HostFile>& f) override {
        // Any open other than for reading is refused with access denied, and a later test shows
        // the store then opens read-only.
        if (refuseWriting && mode != pc::OpenMode::Read) return pc::FsStatus::dos(pc::doserr::kAccessDenied);
        std::unique_ptr<pc::HostFile> inner;
        pc::FsStatus s = host.open(p, mode, inner);
        // Only a successful open is wrapped, so failing syncs reach every file the store opens.
        if (s.ok()) f = std::make_unique<File>(*this, std::move(inner));
        return s;
    }
    pc::FsStatus rename(const std::string& a, const std::string& b) override { return host.rename(a, b); }
    pc::FsStatus renameNew(const std::string& a, const std::string& b) override { return host.renameNew(a, b); }
    pc::FsStatus remove(const std::string& p) override { return host.remove(p); }
    pc::FsStatus syncDirectory(const std::string& d) override { return host.syncDirectory(d); }
};

TEST_F(RecordStoreTest, AFailedSyncIsUndoneSoNothingUnacknowledgedStaysOrBlocksLaterChanges) {
    createAndOpen().reset();
    FaultyFiles faulty(files);
    std::unique_ptr<RecordStore> s;
    ASSERT_EQ(RecordStore::open(faulty, path, s), status::kOk);
    ASSERT_EQ(s->insert(rec("BOLT", "AA")), status::kOk);
    uint64_t size = fileSize();
    // One failing sync: the insert's own sync fails, and the store cuts the entry off again with a
    // sync that succeeds.
    faulty.failingSyncs = 1;
    EXPECT_EQ(s->insert(rec("NUT ", "AA")), status::kDiskError);
    EXPECT_EQ(fileSize(), size) << "the entry is cut off again";
    EXPECT_EQ(s->records(), 1u);
    // The failed insert left nothing behind, so the store accepts changes again.
    EXPECT_EQ(s->insert(rec("PIN ", "BB")), status::kOk);

    faulty.failingSyncs = 2;  // the undo cannot be made durable either
    EXPECT_EQ(s->insert(rec("CAP ", "CC")), status::kDiskError);
    EXPECT_EQ(s->insert(rec("AXLE", "CC")), status::kDiskError) << "no more changes once an undo failed";
    s.reset();
    s = openStore();
    // After the reopen, only the two acknowledged inserts are present.
    EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"BOLT", "PIN "}));
}

TEST_F(RecordStoreTest, AFileTheHostWillNotLetUsWriteOpensForReadingOnly) {
    auto w = createAndOpen();
    ASSERT_EQ(w->insert(rec("BOLT", "AA")), status::kOk);
    w.reset();
    FaultyFiles faulty(files);
    faulty.refuseWriting = true;
    std::unique_ptr<RecordStore> s;
    ASSERT_EQ(RecordStore::open(faulty, path, s), status::kOk);
    // readOnly is set because writing was refused. Lookups still work, and every change returns
    // kAccessDenied.
    EXPECT_TRUE(s->readOnly());
    RecordId id = 0;
    EXPECT_EQ(s->findEqual(0, "BOLT", id), status::kOk);
    EXPECT_EQ(s->insert(rec("NUT ", "AA")), status::kAccessDenied);
    EXPECT_EQ(s->update(id, rec("BOLT", "BB")), status::kAccessDenied);
    EXPECT_EQ(s->remove(id), status::kAccessDenied);
    EXPECT_EQ(s->records(), 1u);
}

// Another program creates the file between the look that found the name
// free and the rename that gives the new file its name: the other's file,
// and what is already in it, stays.
TEST_F(RecordStoreTest, CreateNeverReplacesAFileThatAppearedMeanwhile) {
    auto other = createAndOpen();
    ASSERT_EQ(other->insert(rec("BOLT", "AA")), status::kOk);
    const std::string before = bytes();
    FaultyFiles late(files);
    // One stat finds nothing, so create's check sees the name as free even though the other
    // store's file is there. Create must still end with kFileExists.
    late.hiddenStats = 1;
    EXPECT_EQ(RecordStore::create(late, path, FileDescription{8, 512, 0, {{1, 8, 0}}}), status::kFileExists);
    EXPECT_TRUE(bytes() == before) << "the file was replaced";
    EXPECT_EQ(entries(), std::vector<std::string>{"PARTS.DAT"}) << "no scratch file left";
    // The other store keeps writing to its own file after the failed create.
    EXPECT_EQ(other->insert(rec("NUT ", "AA")), status::kOk);
    other.reset();
    EXPECT_EQ(inOrder(*openStore(), 0), (std::vector<std::string>{"BOLT", "NUT "}));
}

// A second store on a file that one holds, a writer on either side, is
// refused with 85 until the first closes; readers share.
TEST_F(RecordStoreTest, ASecondOpenerOfAFileInUseIsRefusedUntilTheFirstCloses) {
    createAndOpen().reset();
    FaultyFiles readOnly(files);
    readOnly.refuseWriting = true;
    struct Case {
        const char* what;
        pc::FileSystem* first;
        pc::FileSystem* second;
        Status status;
    } cases[] = {
        {"a writer, then a writer", &files, &files, status::kFileInUse},
        {"a writer, then a reader", &files, &readOnly, status::kFileInUse},
        {"a reader, then a writer", &readOnly, &files, status::kFileInUse},
        {"a reader, then a reader", &readOnly, &readOnly, status::kOk},
    };
    // Only two read-only opens may share the file. In every other pairing the second open gets
    // kFileInUse and an empty pointer, then succeeds once the first store is closed.
    for (const Case& c : cases) {
        std::unique_ptr<RecordStore> a, b;
        ASSERT_EQ(RecordStore::open(*c.first, path, a), status::kOk) << c.what;
        EXPECT_EQ(RecordStore::open(*c.second, path, b), c.status) << c.what;
        if (c.status != status::kOk) {
            EXPECT_FALSE(b) << c.what;
            a.reset();
            EXPECT_EQ(RecordStore::open(*c.second, path, b), status::kOk) << c.what << ": once the first closed";
        }
    }
}

// Two processes: while one holds the file the other is kept out, and what
// the first wrote is all there once it has closed.
TEST_F(RecordStoreTest, AnotherProcessHoldingTheFileKeepsThisOneOutAndLosesNothing) {
    createAndOpen().reset();
    // toChild carries the parent's go byte, and toParent carries the child's open status.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child opens the store, reports the status, and holds the file until the go byte arrives.
    // It then inserts CHLD and closes.
    if (pid == 0) {
        std::unique_ptr<RecordStore> s;
        char st = char(RecordStore::open(files, path, s));
        char go = 0;
        bool ok = ::write(toParent[1], &st, 1) == 1 && ::read(toChild[0], &go, 1) == 1 && s &&
                  s->insert(rec("CHLD", "AA")) == status::kOk;
        // _exit skips destructors and exit handlers, so the store is closed by hand first.
        s.reset();
        ::_exit(ok ? 0 : 1);
    }
    char childStatus = -1;
    ASSERT_EQ(::read(toParent[0], &childStatus, 1), 1);
    EXPECT_EQ(childStatus, char(status::kOk));
    std::unique_ptr<RecordStore> s;
    // Between the child's report and the go byte, the child holds the file, so this open must be
    // refused.
    EXPECT_EQ(RecordStore::open(files, path, s), status::kFileInUse);
    EXPECT_FALSE(s);
    char go = 1;
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    // The child exits 0 only if it opened the store, got the go byte and inserted its record.
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
    // Opened after the child exited, the file holds exactly the child's record.
    s = openStore();
    ASSERT_TRUE(s);
    EXPECT_EQ(inOrder(*s, 0), std::vector<std::string>{"CHLD"});
}

}  // namespace
