// The record manager: a small persistent keyed-file store of our own
// (records/record_store.h), reached through interrupt 7Bh at an entry whose offset
// is 33h, as resident record managers were. Installed at every machine reset;
// the machine owns it, and reset or the end of the program closes every file
// it has open (all that a call acknowledged is on the disk already).
//
// A call is a 28-byte parameter block at DS:DX:
//    0  data buffer (offset, segment)        16  key buffer (offset, segment)
//    4  data buffer length (in/out)          20  key buffer length (byte)
//    6  position block + 38 (not used)       21  key number (byte; keys count from 0)
//   10  position block (offset, segment)     22  status word (offset, segment)
//   14  operation                            26  interface identifier, 6176h
// The status goes through the status address; the data length field is
// written back (unchanged by operations that give no data).
//
// Operations                                                       key number
//    0 open        key buffer: the file's DOS name (to a zero byte or  ignored
//                  the key buffer length); the position block then
//                  names the open file (its first 8 bytes). A name that
//                  is a host link opens for reading only; opens of one
//                  file under several names share its records
//    1 close       the file the position block names                   ignored
//   14 create      data buffer: the description (below), data length   ignored
//                  exactly 16 + 16 x segments; key buffer: file name
//   15 statistics  data buffer <- description with the counts, at most ignored
//                  the data length; data length <- bytes written
//   32 insert      data buffer: the record, data length = record length; the key the
//                  key buffer <- its value in the key; it becomes current  position follows
//   33 read equal  key buffer: a value of the key; data buffer <- the  the key
//                  first record (oldest among duplicates) holding it
//   34 read next   the record after the current one in the key's order the key
//   35 read first  the first record in the key's order                 the key
//                  (reads: data length <- record length, key buffer <- the key's value)
//   36 update      the current record <- data buffer (same length rule) ignored
//   37 delete      the current record goes; read next goes on from it  ignored
//
// Status
//    0 done
//    1 unknown operation code
//    2 interface identifier is not 6176h: nothing done
//    3 file or path not found
//    4 create: the file exists
//    5 create: description refused (record length 1-4096, page size a
//      multiple of 512 up to 4096, at least one key, each segment inside the
//      record, a key at most 255 bytes, no 10h on the last segment, at most
//      255 segments, the segments making exactly the declared keys)
//    6 the position block names no open file
//    7 not a file of this record manager (magic, version or header checksum)
//    8 key number out of range
//    9 no record holds that key value
//   10 no record in that direction (read next past the last, read first of an empty file)
//   11 duplicate value in a key that allows none
//   12 data length is not the record length (insert, update)
//   13 data buffer shorter than a record (reads)
//   14 key buffer shorter than the key (read equal; elsewhere the value is cut to fit)
//   15 no current record (none read yet, or it was deleted)
//   16 disk error
//   17 access denied (a read-only file or directory, or a change through
//      a file opened by a host link)
//   18 open: the position block already names an open file
//   19 open: the file is damaged: an entry before its last fails its check
//      or does not fit; the file is left as it is (hc11-rmsalvage copies
//      what is sound into a new file). Only a torn last entry, left by a
//      crash while it was written, is dropped without a word
//   21 insert: the file has used every record id (FFFFFFFFh); a salvaged
//      copy numbers its records afresh
//   85 open: another program, or another model, has the file open (for
//      writing, or this open would write); one writer at a time, readers
//      together. Nothing is changed; try again once it has closed
//   20 (BCALL) no record manager at interrupt 7Bh
//   23 (BCALL) position block shorter than 128 characters
//
// Statistics and create description (little-endian):
//    0 record length (2)  2 page size (2)  4 number of keys (2)
//    6 number of records (4)  10 file flags (2)  12 four bytes, 0
//   16 x s  segment s = 1, 2, ...: position (2), length (2), flags (2), the
//           key's count of distinct values (4), six bytes 0
// Key flags: 10h joins a segment to the next one in one key; bit 0 lets a key
// hold duplicates (read from the key's first segment); other bits are kept
// and reported back.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "pc/machine.h"
#include "records/machine_records.h"
#include "records/record_format.h"
#include "records/record_status.h"

namespace pc::rm {

namespace op {
inline constexpr uint16_t kOpen = 0;
inline constexpr uint16_t kClose = 1;
inline constexpr uint16_t kCreate = 14;
inline constexpr uint16_t kStatistics = 15;
inline constexpr uint16_t kInsert = 32;
inline constexpr uint16_t kReadEqual = 33;
inline constexpr uint16_t kReadNext = 34;
inline constexpr uint16_t kReadFirst = 35;
inline constexpr uint16_t kUpdate = 36;
inline constexpr uint16_t kDelete = 37;
}  // namespace op

inline constexpr uint8_t kInterrupt = 0x7B;
inline constexpr uint16_t kInterfaceId = 0x6176;
inline constexpr uint16_t kEntryOffset = 0x33;
// Where the manager's entry lies: the ROM segment, far below the model's own
// handlers at F000:E000 and up.
inline constexpr FarPtr kEntry{0xF000, kEntryOffset};
inline constexpr uint16_t kParamBlockSize = 28;
inline constexpr uint16_t kPositionBlockSize = 128;
inline constexpr uint16_t kDescriptionHead = 16;
inline constexpr uint16_t kDescriptionSegment = 16;

class RecordStore;

// The manager behind interrupt 7Bh. Owned by the machine like a device (so
// device<RecordManager>() finds it) though it answers no port.
class RecordManager final : public Device {
public:
    explicit RecordManager(Machine& m);
    ~RecordManager() override;
    uint8_t read(uint16_t) override { return Machine::kUnhandledPort; }
    void write(uint16_t, uint8_t) override {}

    // One call: the parameter block at DS:DX.
    void call(Regs& r) noexcept;
    // Files open now (each open position block counts once).
    size_t openFiles() const { return handles_.size(); }

private:
    // A file, by the host's identity (device and inode; the path when the
    // host gives none), so that every name of it finds the one store.
    using FileKey = std::tuple<uint64_t, uint64_t, std::string>;
    struct Shared {
        std::unique_ptr<RecordStore> store;
        int users = 0;
        bool throughLink = false;  // opened read only, by a link's name
        std::string path;
    };
    // One open through one position block, with its place in key order.
    struct Handle {
        FileKey file;
        RecordStore* store = nullptr;
        bool readOnly = false;  // opened by a link's name
        bool current = false;
        int key = 0;
        std::string value;  // the current record's value in `key`
        RecordId id = 0;
    };
    struct Call;

    Status open(Call& c);
    Status close(Call& c);
    Status create(Call& c);
    Status statistics(Call& c);
    Status insert(Call& c);
    Status read(Call& c, uint16_t operation);
    Status update(Call& c);
    Status erase(Call& c);
    Handle* handleOf(Call& c);
    Status deliver(Call& c, Handle& h, int key, RecordId id);
    Status reopenForWriting(Shared& shared, const std::string& host);

    Machine& m_;
    std::map<FileKey, Shared> stores_;
    std::map<uint32_t, Handle> handles_;     // by the number in the position block
};

// Puts the manager at kEntry and interrupt 7Bh on it (called by reset).
void installRecordManager(Machine& m);

}  // namespace pc::rm
