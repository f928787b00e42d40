// BCALL and the routines on it, against the model's record manager (files
// in a scratch directory mapped as C:) or against fakes put at 7Bh and 2Fh
// that record what reaches them; BFILESIZ and BPAGESIZ on their own.
#include "util/record_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/scratch_dir.h"
#include "pc/data_segment.h"
#include "dos/dos.h"
#include "pc/machine.h"
#include "records/record_manager.h"
#include "records/record_store.h"

namespace {

namespace fs = std::filesystem;
namespace rm = pc::rm;

using testsupport::ScratchDir;

// The scratch directory serves as both host paths handed to the machine's file system, so C: files
// land in `dir.path`. `block` is 128 characters, the smallest position block BCALL accepts. BCALL
// adds 188 to the record offset it is given (0x0100 becomes 0x01BC below), so passing
// `kRecordOffset` puts the data buffer at exactly `kRecordAt`.
struct RecordManagerCallsTest : ::testing::Test {
    ScratchDir dir{"bcall"};
    pc::HostFileSystem files{dir.path, dir.path};
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    uint16_t ds = m.dataSegment();
    std::string block = std::string(128, ' ');
    static constexpr uint16_t kRecordAt = 0x0400;  // a caller's record buffer
    static constexpr int16_t kRecordOffset = kRecordAt - 188;

    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front, files); }

    // A fake manager at the entry 7Bh points to: it sees the parameter block.
    void fakeManager(std::function<void(pc::Regs&)> f) { m.installHandlerAt(rm::kEntry, std::move(f)); }
    // The manager finds the parameter block at DS:DX. Offset 0 holds the data buffer offset, 2 its
    // segment, 4 the data length, 14 the operation, 16 and 18 the key buffer's address, and 22 and
    // 24 the status word's offset and segment. The byte at 20 is the key length and the byte at 21
    // the key number.
    uint16_t param(pc::Regs& r, int at) { return m.peekw(r.ds, uint16_t(r.dx + at)); }

    // Writes into the data segment at `kRecordAt`, the buffer that every `call` points the manager
    // at.
    void putRecord(const std::string& r) {
        for (size_t i = 0; i < r.size(); ++i) m.poke(ds, uint16_t(kRecordAt + i), uint8_t(r[i]));
    }
    std::string record(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char(m.peek(ds, uint16_t(kRecordAt + i)));
        return s;
    }
    // BCALL writes its status into `status` and also returns it. The -1 start value only shows
    // that it was overwritten.
    int16_t call(int16_t operation, int16_t dataLength, std::string key, int16_t keyNumber = 0) {
        int16_t status = -1;
        return util::BCALL(operation, status, block, kRecordOffset, dataLength, key, keyNumber);
    }
    // PARTS.DAT: 8-byte records, key 1 the name (bytes 1-4), unique.
    void createParts() {
        // Element 0 of `flags` counts the key segments, and elements from 1 describe each segment.
        // Here that is one segment with flags 0 at byte 1, 4 bytes long. The file gets 8-byte
        // records and 512-byte pages.
        pc::Array<int16_t> flags(0, {1, 0}), positions(0, {0, 1}), lengths(0, {0, 4});
        int16_t status = -1;
        util::BCREATE(flags, positions, lengths, 8, 512, 0, "PARTS.DAT", status);
        ASSERT_EQ(status, 0);
    }
};

TEST_F(RecordManagerCallsTest, EveryRoutineGivesStatus20WhenInterrupt7BhDoesNotEnterAtOffset33h) {
    int calls = 0;
    // Interrupt 7Bh is pointed at offset 34h, not 33h. Every routine must take that as "no
    // manager", give status 20, and leave its outputs, the handler and the disk untouched.
    m.installHandlerAt({0xF000, 0x0034}, [&](pc::Regs&) { ++calls; });
    m.setVector(rm::kInterrupt, {0xF000, 0x0034});
    EXPECT_EQ(call(rm::op::kOpen, 0, "PARTS.DAT"), 20);

    pc::Array<int16_t> flags(0, {1, 0}), positions(0, {0, 1}), lengths(0, {0, 4});
    int16_t status = -1;
    util::BCREATE(flags, positions, lengths, 8, 512, 0, "PARTS.DAT", status);
    EXPECT_EQ(status, 20);
    pc::Array<float> counts(0, 1);
    int16_t recordLength = -1, pageSize = -1, fileFlags = -1;
    util::BTRVSTAT("PARTS.DAT", flags, positions, lengths, recordLength, pageSize, fileFlags, counts, status);
    EXPECT_EQ(status, 20);
    EXPECT_EQ(recordLength, -1) << "nothing else happens";
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(fs::exists(dir.path + "/PARTS.DAT"));
}

TEST_F(RecordManagerCallsTest, APositionBlockOf127CharactersGivesStatus23WithoutCallingTheManager) {
    int calls = 0;
    fakeManager([&](pc::Regs&) { ++calls; });
    // One character short of 128. BCALL must refuse it with status 23 before calling anything, and
    // one more space is enough to let the call through.
    block = std::string(127, ' ');
    int16_t status = -1, length = 0;
    std::string key = "X";
    EXPECT_EQ(util::BCALL(rm::op::kOpen, status, block, kRecordOffset, length, key, int16_t(0)), 23);
    EXPECT_EQ(status, 23);
    EXPECT_EQ(calls, 0);
    block += ' ';
    util::BCALL(rm::op::kOpen, status, block, kRecordOffset, length, key, int16_t(0));
    EXPECT_EQ(calls, 1) << "128 characters are enough";
}

// The parameter block field by field, the caller's texts and status
// word copied to the library's area and back, and the status as the result.
TEST_F(RecordManagerCallsTest, BcallFillsTheParameterBlockAndCopiesTextsBack) {
    std::vector<uint16_t> seen;
    std::string keySeen;
    // The fake records the 14 words at offsets 0 to 26 and the first three bytes of the library's
    // key buffer. It then writes back into the library's copies: 'P' in the position block, 'K' as
    // key byte 1, 77 as the data length, and 100h added to the status word. The asserts below show
    // that each of these reaches the caller.
    fakeManager([&](pc::Regs& r) {
        for (int at = 0; at < 28; at += 2) seen.push_back(param(r, at));
        for (int i = 0; i < 3; ++i) keySeen += char(m.peek(ds, uint16_t(pc::dseg::kKeyBuffer + i)));
        m.poke(ds, pc::dseg::kPositionBlock, 'P');
        m.poke(ds, pc::dseg::kKeyBuffer + 1, 'K');
        m.pokew(ds, uint16_t(r.dx + 4), 77);
        // The status word is found through offsets 22 and 24. The caller passed 21h, and the
        // result 121h proves that the caller's status was copied in before the call and copied out
        // after it.
        m.pokew(param(r, 24), param(r, 22), uint16_t(m.peekw(param(r, 24), param(r, 22)) + 0x100));
    });
    std::string key = "abc" + std::string(297, '.');  // 300 characters: the length byte is 44
    int16_t status = 0x21, length = 12;
    // Operation 33 and data length 12 go in unchanged, the offset 0x0100 arrives as 0x01BC, and
    // key number 1234h is cut to its low byte.
    int16_t result = util::BCALL(int16_t(33), status, block, int16_t(0x0100), length, key, int16_t(0x1234));
    ASSERT_EQ(seen.size(), 14u);
    EXPECT_EQ(seen[0], 0x0100 + 188) << "data buffer offset";
    EXPECT_EQ(seen[1], ds);
    EXPECT_EQ(seen[2], 12) << "data length";
    // Offset 6 points 38 bytes into the library's position block. The word at offset 8 is not
    // checked.
    EXPECT_EQ(seen[3], pc::dseg::kPositionBlock + 38);
    EXPECT_EQ(seen[5], pc::dseg::kPositionBlock);
    EXPECT_EQ(seen[6], ds);
    EXPECT_EQ(seen[7], 33) << "operation";
    EXPECT_EQ(seen[8], pc::dseg::kKeyBuffer);
    // Key number 1234h gives its low byte 34h in the high half, and the key's 300 characters give
    // 300 mod 256 = 44 in the low half.
    EXPECT_EQ(seen[10], 0x34 << 8 | 44) << "key number's and key length's low bytes";
    EXPECT_EQ(seen[11], pc::dseg::kStatusWord);
    EXPECT_EQ(seen[12], ds);
    EXPECT_EQ(seen[13], 0x6176);
    EXPECT_EQ(keySeen, "abc");
    EXPECT_EQ(result, 0x121);
    EXPECT_EQ(status, 0x121);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(block[0], 'P');
    // Only bytes the library copied back change, and the caller's block and key keep their
    // lengths.
    EXPECT_EQ(block.size(), 128u);
    EXPECT_EQ(key.substr(0, 3), "aKc");
    EXPECT_EQ(key.size(), 300u);
}

TEST_F(RecordManagerCallsTest, TheCriticalErrorVectorIsTheFailPointerDuringACallAndComesBackOnEveryPath) {
    const pc::FarPtr fail{0x1234, 0x0056}, mine{0x2222, 0x0011};
    // The fail pointer lives in segment 0 at `kFailHandlerPtr`, offset word first, then segment
    // word.
    m.pokew(0, pc::dos::kFailHandlerPtr, fail.off);
    m.pokew(0, pc::dos::kFailHandlerPtr + 2, fail.seg);
    std::vector<pc::FarPtr> during;
    auto look = [&](pc::Regs&) { during.push_back(m.vector(pc::dos::kCriticalError)); };
    struct Path {
        const char* name;
        std::function<void()> arrange;
        // `looks` is how many times a manager or requester is reached and records the critical
        // error vector. The status 20 and status 23 paths return before that, so they record
        // nothing but must still restore the vector.
        size_t looks;
    } paths[] = {
        {"status 20", [&] { m.setVector(rm::kInterrupt, {0xF000, 0x0034}); }, 0},
        {"status 23", [&] { block.resize(100); }, 0},
        {"single user", [&] { fakeManager(look); }, 1},
        {"multi-user", [&] {
             // Answering AB00h with 'M' makes the call go multi-user through interrupt 2Fh. The
             // other functions record the vector and report success with AL = 0.
             m.setVector(pc::dos::kMultiplex, m.installHandler([&](pc::Regs& r) {
                 if (r.ax != 0xAB00) look(r);
                 r.setAl(r.ax == 0xAB00 ? 'M' : 0);
             }));
         }, 1},
    };
    for (const Path& p : paths) {
        SetUp();
        // Set again after the reset, together with the vector, so every path starts from the same
        // fail pointer and the same caller vector `mine`.
        m.pokew(0, pc::dos::kFailHandlerPtr, fail.off);
        m.pokew(0, pc::dos::kFailHandlerPtr + 2, fail.seg);
        m.setVector(pc::dos::kCriticalError, mine);
        block = std::string(128, ' ');
        during.clear();
        p.arrange();
        call(rm::op::kOpen, 0, "PARTS.DAT");
        ASSERT_EQ(during.size(), p.looks) << p.name;
        for (pc::FarPtr v : during) {
            EXPECT_EQ(v.seg, fail.seg) << p.name;
            EXPECT_EQ(v.off, fail.off) << p.name;
        }
        EXPECT_EQ(m.vector(pc::dos::kCriticalError).seg, mine.seg) << p.name;
        EXPECT_EQ(m.vector(pc::dos::kCriticalError).off, mine.off) << p.name;
    }
}

// A requester that says 'M' to AB00h and is busy twice on every call: the
// call goes to it (not to 7Bh), with the idle call between tries, and the
// process id it gives on the first call is used until the machine is reset.
TEST_F(RecordManagerCallsTest, MultiUserCallsGoThroughTheRequesterAndKeepItsProcessId) {
    std::vector<std::string> log;
    int busy = 0, managerCalls = 0;
    // The first two tries of each call answer busy (AL = FFh) and the third succeeds, writing
    // status 9. Each busy answer is followed in the log by an idle call, interrupt 7Fh with AX =
    // 0200h. The first call after the AB00h check goes as AB01h and its reply sets BX = 4321h.
    // Later calls go as AB02h carrying that id, and AB00h is asked only once.
    auto install = [&] {
        fakeManager([&](pc::Regs&) { ++managerCalls; });
        m.setVector(pc::dos::kMultiplex, m.installHandler([&](pc::Regs& r) {
            char line[40];
            std::snprintf(line, sizeof line, "2F %04X %04X", r.ax, r.ax == 0xAB02 ? r.bx : 0);
            log.push_back(line);
            const uint16_t function = r.ax;
            if (function == 0xAB00) return r.setAl('M');
            EXPECT_EQ(r.ds, ds);
            EXPECT_EQ(r.dx, pc::dseg::kParamBlock);
            if (++busy <= 2) return r.setAl(0xFF);
            busy = 0;
            m.pokew(param(r, 24), param(r, 22), 9);  // the requester's status for the call
            r.setAl(0);
            if (function == 0xAB01) r.bx = 0x4321;
        }));
        m.setVector(pc::dos::kIdleCall, m.installHandler([&](pc::Regs& r) {
            char line[40];
            std::snprintf(line, sizeof line, "7F %04X", r.ax);
            log.push_back(line);
        }));
    };
    install();
    EXPECT_EQ(call(rm::op::kOpen, 0, "PARTS.DAT"), 9);
    EXPECT_EQ(call(rm::op::kClose, 0, ""), 9);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "2F AB00 0000",
                       "2F AB01 0000", "7F 0200", "2F AB01 0000", "7F 0200", "2F AB01 0000",
                       "2F AB02 4321", "7F 0200", "2F AB02 4321", "7F 0200", "2F AB02 4321",
                   }));
    // 7Bh is never reached once the requester has answered 'M'.
    EXPECT_EQ(managerCalls, 0);

    SetUp();  // a reset forgets the check and the process id
    log.clear();
    install();
    call(rm::op::kOpen, 0, "PARTS.DAT");
    EXPECT_EQ(log.front(), "2F AB00 0000");
    // After the reset the AB00h check is made again, and the last logged request, the successful
    // try, is AB01h again, not AB02h with the old id.
    EXPECT_EQ(log.back(), "2F AB01 0000");
}

TEST_F(RecordManagerCallsTest, BcreateOfTwoKeySegmentsTheFirstJoinedIsA48ByteDescriptionOfOneIndex) {
    std::vector<uint8_t> desc;
    uint16_t operation = 0, length = 0, keyNumber = 0;
    std::string name;
    fakeManager([&](pc::Regs& r) {
        operation = param(r, 14);
        length = param(r, 4);
        keyNumber = m.peek(r.ds, uint16_t(r.dx + 21));
        for (uint16_t i = 0; i < length; ++i) desc.push_back(m.peek(param(r, 2), uint16_t(param(r, 0) + i)));
        for (uint16_t i = 0; i < m.peek(r.ds, uint16_t(r.dx + 20)); ++i)
            name += char(m.peek(param(r, 18), uint16_t(param(r, 16) + i)));
    });
    // Element 0 gives two segments. The first segment's 10h flag joins it to the second, so
    // together they describe one index. The record length is 20, the page size 1024, and the file
    // flags 0300h.
    pc::Array<int16_t> flags(0, {2, 0x10 | 0x01, 0x02}), positions(0, {0, 1, 9}), lengths(0, {0, 4, 2});
    int16_t status = -1;
    util::BCREATE(flags, positions, lengths, 20, 1024, 0x0300, "C:\\PARTS.DAT", status);
    EXPECT_EQ(operation, 14);
    EXPECT_EQ(length, 48);
    EXPECT_EQ(keyNumber, 48) << "the data length's low byte";
    EXPECT_EQ(name, std::string("C:\\PARTS.DAT") + '\0');
    // The first 16 bytes hold the record length, the page size 0400h, the index count 1 and the
    // file flags 0300h at bytes 10 and 11. Each segment then takes 16 bytes: position word, length
    // word and flags word. BCREATE passes operation 14 and a name ending in a zero byte.
    const std::vector<uint8_t> expected = {
        20, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0,
        1, 0, 4, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        9, 0, 2, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(desc, expected);

    // The real manager makes it, and BTRVSTAT reads one index of two segments.
    SetUp();
    util::BCREATE(flags, positions, lengths, 20, 1024, 0x0300, "C:\\PARTS.DAT", status);
    ASSERT_EQ(status, 0);
    pc::Array<int16_t> f(0, 4), p(0, 4), l(0, 4);
    pc::Array<float> counts(0, 4);
    int16_t recordLength = 0, pageSize = 0, fileFlags = 0;
    // On output, `f[0]` is the index count and `p[0]` the segment count. From element 1 on, each
    // segment's flags, position and length come back as they were given.
    util::BTRVSTAT("PARTS.DAT", f, p, l, recordLength, pageSize, fileFlags, counts, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(f[1], 0x11);
    EXPECT_EQ(p[2], 9);
    EXPECT_EQ(l[2], 2);
    EXPECT_EQ(recordLength, 20);
    EXPECT_EQ(pageSize, 1024);
    EXPECT_EQ(fileFlags, 0x0300);
}

TEST_F(RecordManagerCallsTest, BtrvstatOfFortyThousandRecordsCountsThemAll) {
    // Filled through the manager's own interface, in one synced batch.
    rm::FileDescription d{32, 1024, 0, {{1, 4, rm::kSegmented}, {9, 2, 0}, {5, 2, rm::kDuplicates}}};
    const std::string path = dir.path + "/BIG.DAT";
    ASSERT_EQ(rm::RecordStore::create(files, path, d), rm::status::kOk);
    {
        std::unique_ptr<rm::RecordStore> s;
        ASSERT_EQ(rm::RecordStore::open(files, path, s), rm::status::kOk);
        s->beginBatch();
        std::vector<uint8_t> r(32, ' ');
        for (uint32_t i = 0; i < 40000; ++i) {
            // Bytes 1-4 hold `i` little-endian, so all 40000 keys of index 1 differ. Byte 6 stays
            // a space, so index 2 sees only the seven letters of byte 5.
            for (int b = 0; b < 4; ++b) r[size_t(b)] = uint8_t(i >> (8 * b));
            r[4] = uint8_t('A' + i % 7);  // seven groups
            ASSERT_EQ(s->insert(r), rm::status::kOk);
        }
        ASSERT_EQ(s->flush(), rm::status::kOk);
    }
    pc::Array<int16_t> flags(0, 5), positions(0, 5), lengths(0, 5);
    pc::Array<float> counts(0, 5);
    int16_t recordLength = 0, pageSize = 0, fileFlags = -1, status = -1;
    util::BTRVSTAT("BIG.DAT", flags, positions, lengths, recordLength, pageSize, fileFlags, counts, status);
    ASSERT_EQ(status, 0);
    // `counts[0]` is the record count, and `counts[k]` the number of distinct keys in index k.
    // 40000 is exactly representable as a float, so the comparison is exact.
    EXPECT_EQ(counts[0], 40000.0f);
    EXPECT_EQ(counts[1], 40000.0f) << "every name differs";
    EXPECT_EQ(counts[2], 7.0f) << "seven groups";
    EXPECT_EQ(flags[0], 2);
    // Three segments in all. The third, at position 5, carries the duplicates flag of index 2.
    EXPECT_EQ(positions[0], 3);
    EXPECT_EQ(positions[3], 5);
    EXPECT_EQ(flags[3], rm::kDuplicates);
    EXPECT_EQ(recordLength, 32);
    EXPECT_EQ(pageSize, 1024);
    EXPECT_EQ(fileFlags, 0);
    EXPECT_EQ(m.device<rm::RecordManager>()->openFiles(), 0u) << "closed again";
}

// The description the manager gives back bounds what BTRVSTAT reads, and the
// caller's arrays bound what it writes.
TEST_F(RecordManagerCallsTest, BtrvstatReadsNoKeySegmentPastTheDescriptionAndWritesNoMissingElement) {
    // `described` is the data length the fake gives back. With 48 bytes both 16-byte segment
    // entries after the header are covered, and with 32 only the first. The index count limits the
    // reading too: with none, no segment is read even though 48 bytes came back.
    struct Case {
        const char* why;
        uint16_t indexes, described;
        int16_t segmentsRead;
    } cases[] = {
        {"no index", 0, 48, 0},
        {"three indexes, one key segment given back", 3, 32, 1},
        {"two indexes, both given back", 2, 48, 2},
    };
    for (const Case& c : cases) {
        fakeManager([&](pc::Regs& r) {
            if (param(r, 14) == rm::op::kStatistics) {
                // The fake writes record length 8 and the index count at +4. Segment entries go at
                // +16 and +32, with position s and 100 + s in the word at +6. Every call, open and
                // close included, gets status 0.
                uint16_t seg = param(r, 2), off = param(r, 0);
                m.pokew(seg, off, 8);
                m.pokew(seg, uint16_t(off + 4), c.indexes);
                for (uint16_t s = 1; s <= 2; ++s) {
                    m.pokew(seg, uint16_t(off + 16 * s), s);
                    m.pokew(seg, uint16_t(off + 16 * s + 6), uint16_t(100 + s));
                }
                m.pokew(r.ds, uint16_t(r.dx + 4), c.described);
            }
            m.pokew(param(r, 24), param(r, 22), 0);
        });
        // `positions` and `counts` have elements 0 and 1 only, and `lengths` only element 1. A
        // second segment must be read without writing to element 2 of any of them.
        pc::Array<int16_t> flags(0, {-1, -1}), positions(0, {-1, -1}), lengths(1, {-1});
        pc::Array<float> counts(0, {-1, -1});
        int16_t recordLength = 0, pageSize = 0, fileFlags = 0, status = -1;
        util::BTRVSTAT("ANY.DAT", flags, positions, lengths, recordLength, pageSize, fileFlags, counts, status);
        EXPECT_EQ(status, 0) << c.why;
        EXPECT_EQ(positions[0], c.segmentsRead) << c.why;
        EXPECT_EQ(flags[0], int16_t(c.indexes)) << c.why;
        EXPECT_EQ(positions[1], c.segmentsRead >= 1 ? 1 : -1) << c.why;
        // Entry 1's word at +6 (101) comes back as `counts[1]`, and only when that entry was read.
        EXPECT_EQ(counts[1], c.segmentsRead >= 1 ? 101.0f : -1.0f) << c.why;
        EXPECT_EQ(positions.size(), 2u) << c.why;
    }
}

TEST_F(RecordManagerCallsTest, InsertedRecordReadsBackAfterReopen) {
    createParts();
    ASSERT_EQ(call(rm::op::kOpen, 0, "PARTS.DAT"), 0);
    putRecord("BOLT-M4.");
    // The insert is given 8 as the data length, so the whole record in `kRecordAt` is stored.
    ASSERT_EQ(call(rm::op::kInsert, 8, "    "), 0);
    ASSERT_EQ(call(rm::op::kClose, 0, ""), 0);
    // The buffer is overwritten first, so the later match can only come from the file.
    putRecord("........");
    ASSERT_EQ(call(rm::op::kOpen, 0, "PARTS.DAT"), 0);
    ASSERT_EQ(call(rm::op::kReadEqual, 8, "BOLT"), 0);
    EXPECT_EQ(record(8), "BOLT-M4.");
    ASSERT_EQ(call(rm::op::kClose, 0, ""), 0);
}

TEST_F(RecordManagerCallsTest, ATornLastWriteIsIgnoredAtOpen) {
    createParts();
    ASSERT_EQ(call(rm::op::kOpen, 0, "PARTS.DAT"), 0);
    putRecord("BOLT-M4.");
    ASSERT_EQ(call(rm::op::kInsert, 8, "    "), 0);
    putRecord("NUT--M4.");
    ASSERT_EQ(call(rm::op::kInsert, 8, "    "), 0);
    ASSERT_EQ(call(rm::op::kClose, 0, ""), 0);
    const std::string path = dir.path + "/PARTS.DAT";
    fs::resize_file(path, fs::file_size(path) - 7);  // the last entry lost its tail

    pc::Array<int16_t> flags(0, 1), positions(0, 1), lengths(0, 1);
    pc::Array<float> counts(0, 1);
    int16_t recordLength = 0, pageSize = 0, fileFlags = 0, status = -1;
    util::BTRVSTAT("PARTS.DAT", flags, positions, lengths, recordLength, pageSize, fileFlags, counts, status);
    ASSERT_EQ(status, 0);
    // Only the intact first insert is counted and can be found again; the torn second one is not
    // found at all.
    EXPECT_EQ(counts[0], 1.0f);
    ASSERT_EQ(call(rm::op::kOpen, 0, "PARTS.DAT"), 0);
    EXPECT_EQ(call(rm::op::kReadEqual, 8, "BOLT"), 0);
    EXPECT_EQ(call(rm::op::kReadEqual, 8, "NUT-"), rm::status::kKeyNotFound);
}

TEST(BPAGESIZ, ThePageSizeThatWastesLeastAndZeroWhenNoneFits) {
    struct Case {
        int16_t keys, recordLength, pageSize;
    } cases[] = {
        {2, 100, 512},    // waste 6
        {2, 1000, 4096},  // 2048, 3072 and 4096 each waste under 100 and replace 1024
        {2, 300, 1536},   // waste 30
        {0, 4096, 4096},
        {9, 100, 1024},   // more than 8 keys: no 512
        {2, 4095, 0},
        {2, 4091, 0},
        {2, 4097, 0},
        {2, 0, 0},
        {2, -10, 0},
    };
    for (const Case& c : cases) {
        // Starting at 512 means a 0 in the results can only have been written by BPAGESIZ.
        int16_t pageSize = 512;  // a previous answer is not handed back
        util::BPAGESIZ(c.keys, c.recordLength, pageSize);
        EXPECT_EQ(pageSize, c.pageSize) << c.recordLength << " with " << c.keys << " keys";
    }
}

TEST(BFILESIZ, EstimatesPagesAndGivesZeroWhereADivisorWouldBeZero) {
    // Element 0 gives two keys, both 4 bytes long. Key 2's flag 1 marks duplicates, which the
    // count of 31 entries per page reflects, against 41 for key 1.
    pc::Array<int16_t> flags(0, {2, 0, 1}), lengths(0, {0, 4, 4});
    float bytes = -1;
    // 201 data pages; index pages 1000/41*2 and 1000/31*2 (duplicates); one more.
    util::BFILESIZ(1000.0f, 512, 100, flags, lengths, bytes);
    EXPECT_NEAR(bytes, 512 * (201 + 2000.0 / 41 + 2000.0 / 31 + 1), 0.1);

    struct Case {
        const char* why;
        int16_t pageSize, recordLength, keyLength;
    } zero[] = {
        {"record length 0", 512, 0, 4},
        {"record length below 0", 512, -3, 4},
        {"record wider than a page", 512, 507, 4},
        {"page size 0", 0, 100, 4},
        {"key entry wider than a page", 512, 100, 493},
    };
    for (const Case& c : zero) {
        // Only key 1's length changes from case to case. `bytes` is reset to -1, so a 0 result
        // proves BFILESIZ wrote it.
        pc::Array<int16_t> l(0, {0, c.keyLength, 4});
        bytes = -1;
        util::BFILESIZ(1000.0f, c.pageSize, c.recordLength, flags, l, bytes);
        EXPECT_EQ(bytes, 0.0f) << c.why;
    }
}

}  // namespace
