// BCALL, BTRVSTAT, BCREATE, BFILESIZ and BPAGESIZ (see record_manager.h).
#include "util/record_manager.h"

#include <algorithm>

#include "pc/data_segment.h"
#include "dos/dos.h"
#include "pc/machine.h"
#include "records/record_manager.h"

namespace util {

namespace {

using pc::FarPtr;
using pc::Machine;
using pc::Regs;
namespace dseg = pc::dseg;

// BCALL adds this to dataOffset to find the data buffer in the data segment, so an offset of 0
// means address 188.
constexpr uint16_t kDataBias = 188;  // a data offset argument is the address minus this
constexpr uint16_t kKeySegmented = 0x10;
// A 16-byte header plus one 16-byte item per key segment; with the 4096-byte buffer that is (4096
// - 16) / 16 = 255 segments.
constexpr int kMaxKeySegments = (dseg::kStatBufferSize - 16) / 16;

// BCALL's run state, which a machine reset clears: the machine owns it like
// a device (it answers no port).
struct BcallState final : pc::Device {
    bool checked = false;    // the multi-user check has been made
    bool multiUser = false;
    uint16_t processId = 0;  // the requester's id for us, 0 until it gave one
    uint8_t read(uint16_t) override { return Machine::kUnhandledPort; }
    void write(uint16_t, uint8_t) override {}
};

BcallState& runState(Machine& m) {
    if (auto* s = m.device<BcallState>()) return *s;
    return m.own<BcallState>();
}

// The critical-error vector is the handler at 0:051Ah for as long as this
// lives; the previous one comes back on every way out.
class CriticalErrorSwap {
public:
    // Saves the current critical-error vector before installing the far pointer stored at
    // 0:kFailHandlerPtr, so the destructor can put it back.
    explicit CriticalErrorSwap(Machine& m) : m_(m), saved_(m.vector(pc::dos::kCriticalError)) {
        m.setVector(pc::dos::kCriticalError,
                    FarPtr{m.peekw(0, pc::dos::kFailHandlerPtr + 2), m.peekw(0, pc::dos::kFailHandlerPtr)});
    }
    ~CriticalErrorSwap() { m_.setVector(pc::dos::kCriticalError, saved_); }
    CriticalErrorSwap(const CriticalErrorSwap&) = delete;
    CriticalErrorSwap& operator=(const CriticalErrorSwap&) = delete;

private:
    Machine& m_;
    FarPtr saved_;
};

void copyIn(Machine& m, uint16_t at, const std::string& text, size_t n) {
    for (size_t i = 0; i < n; ++i) m.poke(m.dataSegment(), uint16_t(at + i), uint8_t(text[i]));
}
void copyOut(Machine& m, uint16_t at, std::string& text, size_t n) {
    for (size_t i = 0; i < n; ++i) text[i] = char(m.peek(m.dataSegment(), uint16_t(at + i)));
}

uint16_t get16(Machine& m, uint16_t at) { return m.peekw(m.dataSegment(), at); }
uint32_t get32(Machine& m, uint16_t at) { return get16(m, at) | uint32_t(get16(m, uint16_t(at + 2))) << 16; }
void put16(Machine& m, uint16_t at, uint16_t v) { m.pokew(m.dataSegment(), at, v); }

// Copied as the fresh position block of BTRVSTAT and BCREATE; its length passes BCALL's check.
const std::string kBlankPositionBlock(pc::rm::kPositionBlockSize, ' ');
const int16_t kStatBufferOffset = int16_t(dseg::kStatBuffer - kDataBias);

}  // namespace

int16_t BCALL(const int16_t& operation, int16_t& status, std::string& positionBlock, const int16_t& dataOffset,
              int16_t& dataLength, std::string& keyBuffer, const int16_t& keyNumber) {
    Machine& m = pc::machine();
    // Taken first: a caller may pass one variable as data length and key number.
    const uint8_t keyNo = uint8_t(keyNumber);
    // Installed before the first interrupt, so each return below, the early status returns too,
    // restores the caller's vector.
    CriticalErrorSwap swap(m);

    Regs r;
    // DOS function 35h gives the manager interrupt's vector in ES:BX; only its offset is compared
    // with the manager's entry offset.
    r.ax = uint16_t(0x3500 | pc::rm::kInterrupt);
    m.interrupt(pc::dos::kInterrupt, r);
    if (r.bx != pc::rm::kEntryOffset) return status = int16_t(pc::rm::status::kNoManager);

    BcallState& run = runState(m);
    // The DOS version is asked once; from major version 3 on, a multiplex AB00h answered with 'M'
    // sends every later call through the requester.
    if (!run.checked) {
        run.checked = true;
        Regs v;
        v.ax = 0x3000;
        m.interrupt(pc::dos::kInterrupt, v);
        if (v.al() >= 3) {
            Regs q;
            q.ax = 0xAB00;
            m.interrupt(pc::dos::kMultiplex, q);
            if (q.al() == 'M') run.multiUser = true;
        }
    }
    if (positionBlock.size() < pc::rm::kPositionBlockSize) return status = int16_t(pc::rm::status::kPositionBlockShort);

    // Our copies of the caller's texts and status word, and the parameter block.
    const uint16_t ds = m.dataSegment();
    // Copies are clipped to the library's buffers, and the same counts are copied back, so neither
    // text changes length.
    const size_t posBytes = std::min<size_t>(positionBlock.size(), dseg::kPositionBlockSize);
    const size_t keyBytes = std::min<size_t>(keyBuffer.size(), dseg::kKeyBufferSize);
    copyIn(m, dseg::kPositionBlock, positionBlock, posBytes);
    copyIn(m, dseg::kKeyBuffer, keyBuffer, keyBytes);
    put16(m, dseg::kStatusWord, uint16_t(status));
    const uint16_t pb = dseg::kParamBlock;
    // Words at offsets 0 to 18: data buffer offset and segment, data length (offset 4), position
    // block + 38 and segment, position block and segment, operation, key buffer offset and
    // segment.
    const uint16_t words[] = {
        uint16_t(dataOffset + kDataBias), ds, uint16_t(dataLength),
        uint16_t(dseg::kPositionBlock + 38), ds, dseg::kPositionBlock, ds,
        uint16_t(operation), dseg::kKeyBuffer, ds,
    };
    for (size_t i = 0; i < std::size(words); ++i) put16(m, uint16_t(pb + 2 * i), words[i]);
    // The key length byte is the low byte of the caller's text length, not of the bytes copied.
    m.poke(ds, pb + 20, uint8_t(keyBuffer.size()));
    m.poke(ds, pb + 21, keyNo);
    put16(m, pb + 22, dseg::kStatusWord);
    put16(m, pb + 24, ds);
    put16(m, pb + 26, pc::rm::kInterfaceId);

    if (!run.multiUser) {
        Regs c;
        c.ds = ds;
        c.dx = pb;
        m.interrupt(pc::rm::kInterrupt, c);
    } else {
        // The requester answers busy with AL not 0; give the time away and ask again.
        for (;;) {
            Regs c;
            // AB01h while no process id is known, then AB02h with the id in BX.
            c.ax = run.processId == 0 ? 0xAB01 : 0xAB02;
            c.bx = run.processId;
            c.ds = ds;
            c.dx = pb;
            m.interrupt(pc::dos::kMultiplex, c);
            if (c.al() == 0) {
                if (run.processId == 0) run.processId = c.bx;
                break;
            }
            Regs idle;
            idle.ax = 0x0200;
            m.interrupt(pc::dos::kIdleCall, idle);
            m.idle();
        }
    }

    // Outputs are read only after the call: the data length from the parameter block, then the
    // texts and the status word.
    dataLength = int16_t(get16(m, pb + 4));
    copyOut(m, dseg::kPositionBlock, positionBlock, posBytes);
    copyOut(m, dseg::kKeyBuffer, keyBuffer, keyBytes);
    status = int16_t(get16(m, dseg::kStatusWord));
    return status;
}

void BTRVSTAT(const std::string& fileName, pc::Array<int16_t>& flags, pc::Array<int16_t>& positions,
              pc::Array<int16_t>& lengths, int16_t& recordLength, int16_t& pageSize, int16_t& fileFlags,
              pc::Array<float>& counts, int16_t& status) {
    Machine& m = pc::machine();
    std::string key = fileName + '\0';
    std::string block = kBlankPositionBlock;
    for (uint16_t i = 0; i < dseg::kStatBufferSize; ++i) m.poke(m.dataSegment(), uint16_t(dseg::kStatBuffer + i), 0);
    int16_t length = int16_t(dseg::kStatBufferSize);

    if (BCALL(pc::rm::op::kOpen, status, block, kStatBufferOffset, length, key, length) != 0) return;
    // When statistics fail the file is still closed, but the statistics status is what the caller
    // gets.
    if (BCALL(pc::rm::op::kStatistics, status, block, kStatBufferOffset, length, key, length) != 0) {
        int16_t failed = status;
        BCALL(pc::rm::op::kClose, status, block, kStatBufferOffset, length, key, length);
        status = failed;
        return;
    }
    // The description reaches as far as the data length the manager gave back.
    const size_t described = std::min<size_t>(uint16_t(length), dseg::kStatBufferSize);
    const uint16_t at = dseg::kStatBuffer;
    // Header: record length at 0, page size at 2, index count at 4, a 32-bit record count at 6,
    // file flags at 10.
    recordLength = int16_t(get16(m, at));
    pageSize = int16_t(get16(m, at + 2));
    const int16_t indexes = int16_t(get16(m, at + 4));
    if (flags.has(0)) flags[0] = indexes;
    if (counts.has(0)) counts[0] = float(get32(m, at + 6));
    fileFlags = int16_t(get16(m, at + 10));

    int s = 1;
    // A segment flagged kKeySegmented continues its key into the next item, so k stays. With 2
    // indexes and item flags 10h, 0, 0: items 1 and 2 are key 1, item 3 is key 2, and s stops at
    // 4.
    for (int k = 1; k <= indexes && 16 * size_t(s) + 16 <= described; ++s) {
        const uint16_t item = uint16_t(at + 16 * s);
        const uint16_t f = get16(m, uint16_t(item + 4));
        if (positions.has(s)) positions[s] = int16_t(get16(m, item));
        if (lengths.has(s)) lengths[s] = int16_t(get16(m, uint16_t(item + 2)));
        if (flags.has(s)) flags[s] = int16_t(f);
        if (counts.has(k)) counts[k] = float(get32(m, uint16_t(item + 6)));
        if (!(f & kKeySegmented)) ++k;
    }
    if (positions.has(0)) positions[0] = int16_t(s - 1);

    // The close's status replaces the statistics status.
    BCALL(pc::rm::op::kClose, status, block, kStatBufferOffset, length, key, length);
}

void BCREATE(const pc::Array<int16_t>& flags, const pc::Array<int16_t>& positions, const pc::Array<int16_t>& lengths,
             const int16_t& recordLength, const int16_t& pageSize, const int16_t& fileFlags,
             const std::string& fileName, int16_t& status) {
    Machine& m = pc::machine();
    const int n = std::max(0, int(flags.get(0)));
    if (n > kMaxKeySegments) {
        status = int16_t(pc::rm::status::kBadDescription);
        return;
    }
    int indexes = n;
    // Segments that continue a key into the next one do not count as indexes.
    for (int i = 1; i <= n; ++i)
        if (flags.get(i) & kKeySegmented) --indexes;

    const uint16_t at = dseg::kStatBuffer;
    for (uint16_t i = 0; i < 16 + 16 * n; ++i) m.poke(m.dataSegment(), uint16_t(at + i), 0);
    put16(m, at, uint16_t(recordLength));
    put16(m, at + 2, uint16_t(pageSize));
    put16(m, at + 4, uint16_t(indexes));
    put16(m, at + 10, uint16_t(fileFlags));
    for (int i = 1; i <= n; ++i) {
        const uint16_t item = uint16_t(at + 16 * i);
        put16(m, item, uint16_t(positions.get(i)));
        put16(m, uint16_t(item + 2), uint16_t(lengths.get(i)));
        put16(m, uint16_t(item + 4), uint16_t(flags.get(i)));
    }
    int16_t length = int16_t(16 + 16 * n);
    std::string key = fileName + '\0';
    std::string block = kBlankPositionBlock;
    BCALL(pc::rm::op::kCreate, status, block, kStatBufferOffset, length, key, length);
}

void BFILESIZ(const float& records, const int16_t& pageSize, const int16_t& recordLength,
              const pc::Array<int16_t>& flags, const pc::Array<int16_t>& lengths, float& bytes) {
    bytes = 0;
    if (recordLength < 1) return;
    // Each data page loses 6 bytes: a 1024-byte page holds (1024 - 6) / 100 = 10 records of length
    // 100.
    const int perPage = (pageSize - 6) / recordLength;
    if (perPage <= 0) return;
    const float dataPages = records / float(perPage) + 1.0f;
    float indexPages = 0;
    for (int i = 1; i <= flags.get(0); ++i) {
        // A key entry is the segment length plus 12 bytes when bit 0 of its flags is set, else 8;
        // index pages lose 12 bytes.
        const int entry = lengths.get(i) + ((flags.get(i) & 1) ? 12 : 8);
        const int perIndexPage = entry > 0 ? (pageSize - 12) / entry : 0;
        if (perIndexPage <= 0) return;
        indexPages = indexPages + records / float(perIndexPage) * 2.0f;
    }
    // 1000 records, 1024-byte pages, length 100, one 10-byte key with flags 0: 101 data pages plus
    // 1000 / 56 * 2 ≈ 35.7 index pages, about 141000 bytes.
    bytes = float(pageSize) * (dataPages + indexPages + 1.0f);
}

void BPAGESIZ(const int16_t& keyCount, const int16_t& recordLength, int16_t& pageSize) {
    if (recordLength == 4096) {
        pageSize = 4096;
        return;
    }
    int16_t choice = 0;
    if (recordLength >= 1 && recordLength < 4096) {
        int best = 4096;
        for (int p = 512; p <= 4096; p += 512) {
            // More than 8 keys rule out the 512-byte page.
            if (keyCount > 8 && p < 1024) continue;
            if (recordLength + 6 > p) continue;
            // The loop backs r off until the 6 bytes fit too: length 102 in 512 gives r 5, waste
            // -4, then r 4, waste 98.
            int r = p / recordLength;
            int waste = p - recordLength * r - 6;
            while (waste < 0) {
                --r;
                waste = p - recordLength * r - 6;
            }
            // A page wins when its waste beats the best so far or is under a tenth of the record
            // length, so length 1000 picks 1024 (waste 18), then 2048 (42), 3072 (66) and 4096
            // (90).
            if ((waste >= 0 && waste < best) || float(waste) < float(recordLength) * 0.1f) {
                choice = int16_t(p);
                best = waste;
            }
        }
    }
    pageSize = choice;
}

}  // namespace util
