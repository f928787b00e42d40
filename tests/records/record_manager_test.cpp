// The record manager through interrupt 7Bh: parameter blocks built in model
// memory, files in a scratch directory mapped as drive C:.
#include "tests/support/scratch_dir.h"
#include "records/record_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "records/record_format.h"
#include "records/record_store.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::rm;

using testsupport::ScratchDir;

// Counts the entries of /proc/self/fd, so it needs Linux procfs. Only differences between two
// counts are compared, so any descriptor the iteration itself holds cancels out.
size_t openDescriptors() {
    size_t n = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// One key segment as a description lists it: where the key starts in the record, its length and
// its flags.
struct Seg {
    uint16_t position, length, flags;
};
// A description as operation 14 takes it.
std::vector<uint8_t> description(uint16_t recordLength, uint16_t pageSize, uint16_t keys, std::vector<Seg> segs,
                                 uint16_t fileFlags = 0) {
    // A 16-byte header (record length at 0, page size at 2, key count at 4, file flags at 10),
    // then 16 bytes per segment with position, length and flags at 0, 2 and 4. For example, two
    // segments give 16 + 32 = 48 bytes, the data length createParts passes.
    std::vector<uint8_t> d(16 + 16 * segs.size(), 0);
    format::put16(&d[0], recordLength);
    format::put16(&d[2], pageSize);
    format::put16(&d[4], keys);
    format::put16(&d[10], fileFlags);
    for (size_t i = 0; i < segs.size(); ++i) {
        format::put16(&d[16 + 16 * i], segs[i].position);
        format::put16(&d[18 + 16 * i], segs[i].length);
        format::put16(&d[20 + 16 * i], segs[i].flags);
    }
    return d;
}

// The scratch directory is served as the model's drive C:. The data, key and status buffers and
// the parameter block all live at fixed offsets in the model's data segment.
struct RecordManagerTest : ::testing::Test {
    ScratchDir dir{"rmcall"};
    pc::HostFileSystem files{dir.path, dir.path};
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    uint16_t ds = m.dataSegment();
    static constexpr uint16_t kData = 0x1000, kKey = 0x3000, kStatus = 0x3200, kBlock = 0x3300;
    // Tests move this to 3180h, 80h bytes on, to hold a second open of a file beside the first.
    uint16_t position = 0x3100;  // the position block in use

    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front, files); }

    struct Result {
        uint16_t status, dataLength;
    };
    // Builds the parameter block at kBlock and enters the interrupt with DS:DX on it. The words
    // are the data pointer, the data length, a pointer 38 bytes into the position block, the
    // position block, the operation and the key pointer. Then come the key length and key number
    // bytes, a far pointer to the status word and the interface id. Returns the status and the
    // data length word, which the manager rewrites.
    Result call(uint16_t operation, uint16_t dataLength, const std::string& key = std::string(16, ' '),
                uint8_t keyNumber = 0, uint16_t id = kInterfaceId) {
        for (size_t i = 0; i < key.size(); ++i) m.poke(ds, uint16_t(kKey + i), uint8_t(key[i]));
        uint16_t words[] = {kData, ds, dataLength, uint16_t(position + 38), ds, position, ds, operation, kKey, ds};
        for (size_t i = 0; i < std::size(words); ++i) m.pokew(ds, uint16_t(kBlock + 2 * i), words[i]);
        m.poke(ds, kBlock + 20, uint8_t(key.size()));
        m.poke(ds, kBlock + 21, keyNumber);
        m.pokew(ds, kBlock + 22, kStatus);
        m.pokew(ds, kBlock + 24, ds);
        m.pokew(ds, kBlock + 26, id);
        // Preset so a call that never writes its status shows as BEEFh rather than a real code.
        m.pokew(ds, kStatus, 0xBEEF);
        pc::Regs r;
        r.ds = ds;
        r.dx = kBlock;
        m.interrupt(kInterrupt, r);
        return {m.peekw(ds, kStatus), m.peekw(ds, kBlock + 4)};
    }
    void putData(const std::vector<uint8_t>& b) {
        for (size_t i = 0; i < b.size(); ++i) m.poke(ds, uint16_t(kData + i), b[i]);
    }
    std::string data(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char(m.peek(ds, uint16_t(kData + i)));
        return s;
    }
    std::string key(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char(m.peek(ds, uint16_t(kKey + i)));
        return s;
    }
    // Records of 8 bytes: a unique 4-byte name at 1 and a 2-byte group at 5
    // that allows duplicates.
    void createParts(const std::string& name = "PARTS.DAT") {
        // Two segments make the 48-byte description. The name goes with a terminating NUL.
        putData(description(8, 512, 2, {{1, 4, 0}, {5, 2, kDuplicates}}));
        ASSERT_EQ(call(op::kCreate, 48, name + '\0').status, status::kOk);
    }
    uint16_t insert(const std::string& record, uint8_t keyNumber = 0) {
        putData(std::vector<uint8_t>(record.begin(), record.end()));
        // A 4-byte key buffer, long enough for the name key, into which insert writes the new
        // record's key value.
        return call(op::kInsert, uint16_t(record.size()), "    ", keyNumber).status;
    }
};

// The vector is cleared and then reset, so the check shows reset itself puts the entry back at
// 33h.
TEST_F(RecordManagerTest, InterruptSevenBhEntersAtOffset33hAfterEveryReset) {
    EXPECT_EQ(m.vector(kInterrupt).off, 0x33);
    m.setVector(kInterrupt, {0, 0});
    m.reset(pc::Adapter::VgaColour, clock, front, files);
    EXPECT_EQ(m.vector(kInterrupt).off, 0x33);
    EXPECT_NE(m.device<RecordManager>(), nullptr);
}

TEST_F(RecordManagerTest, AnotherInterfaceIdentifierIsRefusedAndNothingDone) {
    putData(description(8, 512, 1, {{1, 4, 0}}));
    // Any id but kInterfaceId is refused before the operation runs: the data length stays 32 and
    // no file appears.
    Result r = call(op::kCreate, 32, "PARTS.DAT", 0, 0x6175);
    EXPECT_EQ(r.status, status::kBadInterface);
    EXPECT_EQ(r.dataLength, 32);
    EXPECT_FALSE(fs::exists(dir.path + "/PARTS.DAT"));
}

TEST_F(RecordManagerTest, CreateOpenInsertReadUpdateDeleteAndStatistics) {
    createParts();
    EXPECT_TRUE(fs::exists(dir.path + "/PARTS.DAT"));
    ASSERT_EQ(call(op::kOpen, 0, "PARTS.DAT", 200).status, status::kOk) << "open ignores the key number";
    // Names at bytes 1-4 are PIN, BOLT, NUT and AXLE; groups at 5-6 are BB, AA, AA and CC.
    for (const char* r : {"PIN BB..", "BOLTAA..", "NUT AA..", "AXLECC.."}) ASSERT_EQ(insert(r), status::kOk) << r;
    EXPECT_EQ(key(4), "AXLE") << "insert gives back the record's key value";

    // A buffer of 100 for an 8-byte record: the returned data length is the record's, 8.
    Result r = call(op::kReadEqual, 100, "NUT ");
    EXPECT_EQ(r.status, status::kOk);
    EXPECT_EQ(r.dataLength, 8);
    EXPECT_EQ(data(8), "NUT AA..");
    // Name order is AXLE, BOLT, NUT, PIN, so the next record after NUT is PIN and the one after
    // PIN ends the key.
    r = call(op::kReadNext, 100, "    ");
    EXPECT_EQ(r.status, status::kOk);
    EXPECT_EQ(data(8), "PIN BB..");
    EXPECT_EQ(key(4), "PIN ");
    EXPECT_EQ(call(op::kReadNext, 100).status, status::kEndOfKey);

    // Key 1 (the group): AA holds BOLT then NUT, in the order they came.
    EXPECT_EQ(call(op::kReadFirst, 100, "  ", 1).status, status::kOk);
    EXPECT_EQ(data(8), "BOLTAA..");
    EXPECT_EQ(call(op::kReadNext, 100, "  ", 1).status, status::kOk);
    EXPECT_EQ(data(8), "NUT AA..");
    // Same name, group moved from AA to CC. The update is checked by the reopen at the end.
    putData({'N', 'U', 'T', ' ', 'C', 'C', '!', '!'});
    EXPECT_EQ(call(op::kUpdate, 8).status, status::kOk);
    EXPECT_EQ(call(op::kReadNext, 100, "  ", 1).status, status::kOk) << "next goes on from the updated value";
    // Within CC the test expects NUT ahead of AXLE, so duplicates keep the order they were first
    // inserted in even after an update.
    EXPECT_EQ(data(8), "AXLECC..") << "CC: NUT came before AXLE";
    EXPECT_EQ(call(op::kReadEqual, 100, "BOLT").status, status::kOk);
    // Deletes the current record, BOLT. A second delete then finds no current record, and next
    // still goes on from BOLT's place in name order, to NUT.
    EXPECT_EQ(call(op::kDelete, 0).status, status::kOk);
    EXPECT_EQ(call(op::kDelete, 0).status, status::kNoCurrentRecord);
    EXPECT_EQ(call(op::kReadNext, 100).status, status::kOk) << "next goes on from a deleted record";
    EXPECT_EQ(data(4), "NUT ");

    // The key and key number 77 play no part. The 48 bytes are a 16-byte header (record length,
    // page size, key count, then a 32-bit record count at 6) and 16 bytes per key. Each key block
    // holds position, length and flags, then a 32-bit count of distinct values at +6.
    r = call(op::kStatistics, 4096, "", 77);
    EXPECT_EQ(r.status, status::kOk);
    EXPECT_EQ(r.dataLength, 48);
    std::string s = data(48);
    auto w = [&](size_t at) { return format::get16(reinterpret_cast<const uint8_t*>(s.data()) + at); };
    auto d = [&](size_t at) { return format::get32(reinterpret_cast<const uint8_t*>(s.data()) + at); };
    EXPECT_EQ(w(0), 8);
    EXPECT_EQ(w(2), 512);
    EXPECT_EQ(w(4), 2);
    EXPECT_EQ(d(6), 3u) << "records";
    EXPECT_EQ(w(16), 1);
    EXPECT_EQ(w(18), 4);
    // AXLE, NUT and PIN remain after BOLT's delete.
    EXPECT_EQ(d(22), 3u) << "distinct names";
    EXPECT_EQ(w(32), 5);
    EXPECT_EQ(w(36), kDuplicates);
    EXPECT_EQ(d(38), 2u) << "distinct groups: BB and CC";
    EXPECT_EQ(call(op::kClose, 0, "", 99).status, status::kOk);
    EXPECT_EQ(call(op::kReadFirst, 100).status, status::kNotOpen) << "the position block names nothing now";

    ASSERT_EQ(call(op::kOpen, 0, "C:\\PARTS.DAT").status, status::kOk);
    EXPECT_EQ(call(op::kReadEqual, 100, "NUT ").status, status::kOk);
    EXPECT_EQ(data(8), "NUT CC!!") << "the update outlived the close";
}

// A data length of 20 cuts the 48-byte block short. Byte 20, preset to EEh, shows nothing is
// written past it.
TEST_F(RecordManagerTest, StatisticsWritesNoMoreThanTheDataLength) {
    createParts();
    ASSERT_EQ(call(op::kOpen, 0, "PARTS.DAT").status, status::kOk);
    putData(std::vector<uint8_t>(64, 0xEE));
    Result r = call(op::kStatistics, 20);
    EXPECT_EQ(r.status, status::kOk);
    EXPECT_EQ(r.dataLength, 20);
    EXPECT_EQ(data(2), std::string("\x08\x00", 2));
    EXPECT_EQ(data(21)[20], '\xEE') << "byte 20 untouched";
}

TEST_F(RecordManagerTest, RefusalsGiveTheirOwnStatus) {
    createParts();
    putData(description(8, 512, 1, {{1, 4, 0}}));
    // Creating over an existing name is refused before its description is judged.
    EXPECT_EQ(call(op::kCreate, 32, "PARTS.DAT").status, status::kFileExists);
    struct Bad {
        const char* why;
        std::vector<uint8_t> desc;
        uint16_t length;
    } bad[] = {
        {"data length not 16 + 16 x segments", description(8, 512, 1, {{1, 4, 0}}), 40},
        {"data length below 16", description(8, 512, 1, {{1, 4, 0}}), 12},
        {"declares two keys for one", description(8, 512, 2, {{1, 4, 0}}), 32},
        {"declares one key for two", description(8, 512, 1, {{1, 4, 0}, {5, 2, 0}}), 48},
        {"10h on the last segment", description(8, 512, 1, {{1, 4, 0}, {5, 2, kSegmented}}), 48},
        {"page size 1000", description(8, 1000, 1, {{1, 4, 0}}), 32},
    };
    // Every bad description gives the same status, and none of them leaves a file behind.
    for (const Bad& b : bad) {
        putData(b.desc);
        EXPECT_EQ(call(op::kCreate, b.length, "NEW.DAT").status, status::kBadDescription) << b.why;
    }
    EXPECT_FALSE(fs::exists(dir.path + "/NEW.DAT"));

    EXPECT_EQ(call(op::kReadFirst, 100).status, status::kNotOpen);
    EXPECT_EQ(call(op::kOpen, 0, "NONE.DAT").status, status::kFileNotFound);
    ASSERT_EQ(call(op::kOpen, 0, "PARTS.DAT").status, status::kOk);
    EXPECT_EQ(call(op::kOpen, 0, "PARTS.DAT").status, status::kAlreadyOpen);
    ASSERT_EQ(insert("BOLTAA.."), status::kOk);
    struct Case {
        const char* why;
        uint16_t operation, dataLength;
        std::string key;
        uint8_t keyNumber;
        Status status;
    } cases[] = {
        {"unknown operation", 2, 8, "BOLT", 0, status::kUnknownOperation},
        {"key number 2 of 2 keys", op::kReadFirst, 8, "BOLT", 2, status::kBadKeyNumber},
        {"no such value", op::kReadEqual, 8, "GEAR", 0, status::kKeyNotFound},
        {"data buffer short", op::kReadEqual, 7, "BOLT", 0, status::kDataBufferShort},
        {"key buffer short", op::kReadEqual, 8, "BOL", 0, status::kKeyBufferShort},
        {"insert of 9 bytes", op::kInsert, 9, "", 0, status::kBadDataLength},
        {"duplicate name", op::kInsert, 8, "", 0, status::kDuplicateKey},
    };
    // Nine bytes are present so the 9-byte insert reaches the length check. The 8-byte insert is
    // BOLT again and hits the unique name. A 3-byte key buffer is short of the 4-byte key, and a
    // data length of 7 is short of the record.
    putData({'B', 'O', 'L', 'T', 'A', 'A', '.', '.', '.'});
    for (const Case& c : cases) EXPECT_EQ(call(c.operation, c.dataLength, c.key, c.keyNumber).status, c.status) << c.why;
    position = 0x3180;  // a second open of the same file, nothing read yet
    ASSERT_EQ(call(op::kOpen, 0, "PARTS.DAT").status, status::kOk);
    // A fresh open has no current record, so next and update both refuse.
    EXPECT_EQ(call(op::kReadNext, 8).status, status::kNoCurrentRecord);
    EXPECT_EQ(call(op::kUpdate, 8).status, status::kNoCurrentRecord);
    EXPECT_EQ(call(op::kReadFirst, 8).status, status::kOk) << "both opens see the same records";
    EXPECT_EQ(data(8), "BOLTAA..");
}

TEST_F(RecordManagerTest, ResetClosesEveryOpenFile) {
    createParts("A.DAT");
    createParts("B.DAT");
    // Taken after both creates, so only the two opens below add descriptors.
    size_t before = openDescriptors();
    ASSERT_EQ(call(op::kOpen, 0, "A.DAT").status, status::kOk);
    position = 0x3180;
    ASSERT_EQ(call(op::kOpen, 0, "B.DAT").status, status::kOk);
    EXPECT_EQ(m.device<RecordManager>()->openFiles(), 2u);
    EXPECT_EQ(openDescriptors(), before + 2);
    // Reset must release both host descriptors and forget both opens.
    m.reset(pc::Adapter::VgaColour, clock, front, files);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(m.device<RecordManager>()->openFiles(), 0u);
}

// One file under two names in one model (the second a host link to the
// first) is one file: opens share its records, whichever name came first,
// and the link's open reads but does not write.
TEST_F(RecordManagerTest, AFileOpenedAlsoThroughALinkIsOneFileAndTakesNoWritesThere) {
    // Run in both orders, because sharing must hold whichever name was opened first.
    for (bool linkFirst : {false, true}) {
        SCOPED_TRACE(linkFirst ? "the link opened first" : "the name opened first");
        fs::remove(dir.path + "/PARTS.DAT");
        fs::remove(dir.path + "/LINK.DAT");
        createParts();
        // A relative link target, resolved inside the scratch directory.
        fs::create_symlink("PARTS.DAT", dir.path + "/LINK.DAT");
        const uint16_t byName = 0x3100, byLink = 0x3180;
        for (uint16_t at : linkFirst ? std::vector<uint16_t>{byLink, byName} : std::vector<uint16_t>{byName, byLink}) {
            position = at;
            ASSERT_EQ(call(op::kOpen, 0, at == byName ? "PARTS.DAT" : "LINK.DAT").status, status::kOk);
        }
        position = byName;
        ASSERT_EQ(insert("BOLTAA.."), status::kOk);
        position = byLink;
        EXPECT_EQ(call(op::kReadFirst, 100).status, status::kOk);
        EXPECT_EQ(data(8), "BOLTAA..");
        // The link's open can read, but insert and delete through it are refused.
        EXPECT_EQ(insert("NUT AA.."), status::kAccessDenied);
        EXPECT_EQ(call(op::kDelete, 0).status, status::kAccessDenied);
        position = byName;
        ASSERT_EQ(insert("PIN BB.."), status::kOk);
        position = byLink;
        EXPECT_EQ(call(op::kReadNext, 100).status, status::kOk) << "the link's open sees the later insert";
        EXPECT_EQ(data(8), "PIN BB..");
        for (uint16_t at : {byName, byLink}) {
            position = at;
            EXPECT_EQ(call(op::kClose, 0).status, status::kOk);
        }
        ASSERT_EQ(call(op::kOpen, 0, "PARTS.DAT").status, status::kOk);
        Result r = call(op::kStatistics, 4096);
        ASSERT_EQ(r.status, status::kOk);
        // The record count at offset 6 is 2, BOLT and PIN, since NUT was refused.
        EXPECT_EQ(format::get32(reinterpret_cast<const uint8_t*>(data(10).data()) + 6), 2u);
        EXPECT_EQ(call(op::kClose, 0).status, status::kOk);
    }
}

// A link on drive C: to a record file elsewhere: it reads, but no write
// leaves the drive through it.
TEST_F(RecordManagerTest, ALinkToAFileOutsideTheDriveReadsButIsNeverWritten) {
    // Outside the directory served as C:, so this file is reachable only through the link.
    ScratchDir outside{"rmoutside"};
    const std::string real = outside.path + "/REC.DAT";
    {
        FileDescription d{8, 512, 0, {{1, 4, 0}}};
        ASSERT_EQ(RecordStore::create(files, real, d), status::kOk);
        std::unique_ptr<RecordStore> s;
        ASSERT_EQ(RecordStore::open(files, real, s), status::kOk);
        ASSERT_EQ(s->insert(std::vector<uint8_t>{'B', 'O', 'L', 'T', 'A', 'A', '.', '.'}), status::kOk);
    }
    // The size is taken before the model touches the file, so any write through the link would
    // change it.
    const uintmax_t size = fs::file_size(real);
    fs::create_symlink(real, dir.path + "/LREC.DAT");
    ASSERT_EQ(call(op::kOpen, 0, "C:\\LREC.DAT").status, status::kOk);
    EXPECT_EQ(call(op::kReadEqual, 100, "BOLT").status, status::kOk);
    EXPECT_EQ(data(8), "BOLTAA..");
    EXPECT_EQ(insert("NUT AA.."), status::kAccessDenied);
    EXPECT_EQ(call(op::kReadFirst, 100).status, status::kOk);
    putData({'B', 'O', 'L', 'T', 'C', 'C', '.', '.'});
    EXPECT_EQ(call(op::kUpdate, 8).status, status::kAccessDenied);
    EXPECT_EQ(call(op::kClose, 0).status, status::kOk);
    EXPECT_EQ(fs::file_size(real), size);
    EXPECT_TRUE(fs::is_symlink(dir.path + "/LREC.DAT"));
}

TEST_F(RecordManagerTest, AFileAnotherProgramHoldsGivesStatus85AndIsLeftAsItWas) {
    createParts();
    const std::string path = dir.path + "/PARTS.DAT";
    // A second host open of the file that the model's record manager does not know about.
    std::unique_ptr<RecordStore> other;  // another open file description, as another program has
    ASSERT_EQ(RecordStore::open(files, path, other), status::kOk);
    ASSERT_EQ(other->insert(std::vector<uint8_t>{'B', 'O', 'L', 'T', 'A', 'A', '.', '.'}), status::kOk);
    const uintmax_t size = fs::file_size(path);
    // The open is refused with its own status, no position is opened and the file's size is
    // unchanged.
    EXPECT_EQ(call(op::kOpen, 0, "PARTS.DAT").status, status::kFileInUse);
    EXPECT_EQ(call(op::kReadFirst, 100).status, status::kNotOpen) << "the position block names nothing";
    EXPECT_EQ(fs::file_size(path), size);
    // Once the other open is gone the same open succeeds and sees the other's insert.
    other.reset();
    ASSERT_EQ(call(op::kOpen, 0, "PARTS.DAT").status, status::kOk);
    EXPECT_EQ(call(op::kReadFirst, 100).status, status::kOk);
    EXPECT_EQ(data(8), "BOLTAA..");
}

}  // namespace
