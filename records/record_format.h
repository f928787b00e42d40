// The record manager's disk format: one host file per record-manager file, a
// header that holds the description it was created with, then a log of
// entries, each checksummed, only ever appended to.
//
// Header (little-endian):
//    0  8  magic "KITRECS" 1Ah
//    8  2  format version (kVersion)
//   10  2  header length in bytes (24 + 6n)
//   12  2  record length          14  2  page size          16  2  file flags
//   18  2  n, the number of key segments
//   20 6n  per segment: position (1-based), length, flags
//  20+6n 4 CRC-32 of the bytes before it
//
// Entry:
//    0  4  body length: 5 + payload length
//    4  1  kind: 1 insert, 2 update, 3 delete
//    5  4  record id
//    9  p  payload: the whole record for insert and update, nothing for delete
//  9+p  4  CRC-32 of the bytes before it
//
// Entries are synced one at a time, so a crash can only tear the last one:
// an entry that is short, has a body length that does not fit its kind, or
// fails its checksum is a torn write only when nothing sound can follow it
// (the store drops it); anywhere else it is damage (record_store.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc::rm {

// One segment of a key: where it lies in the record and its flags.
struct KeySegment {
    uint16_t position = 0;  // 1-based
    uint16_t length = 0;
    uint16_t flags = 0;
};

// What a file is created with. Consecutive segments whose flags carry
// kSegmented belong to one key; the last segment of a key has no kSegmented.
struct FileDescription {
    uint16_t recordLength = 0;
    uint16_t pageSize = 0;
    uint16_t fileFlags = 0;
    std::vector<KeySegment> segments;
};

using RecordId = uint32_t;

namespace format {

inline constexpr uint8_t kMagic[8] = {'K', 'I', 'T', 'R', 'E', 'C', 'S', 0x1A};
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kHeaderFixed = 20;  // bytes before the segments
inline constexpr size_t kSegmentBytes = 6;
inline constexpr size_t kEntryHead = 9;     // body length, kind, record id
inline constexpr size_t kEntryTail = 4;     // checksum

enum class EntryKind : uint8_t { Insert = 1, Update = 2, Delete = 3 };

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0);

size_t headerSize(size_t segments);
std::vector<uint8_t> encodeHeader(const FileDescription& d);

// How the first bytes of a file read as a header.
enum class HeaderCheck { Ok, NeedMore, NotOurs };
// Checks `bytes` (the file's first bytes) and fills `d` and `size` when they
// hold a whole, sound header. NeedMore asks for headerSize bytes at least.
HeaderCheck decodeHeader(std::span<const uint8_t> bytes, FileDescription& d, size_t& size);

size_t entrySize(EntryKind kind, size_t recordLength);
// Appends one entry to `out`.
void encodeEntry(std::vector<uint8_t>& out, EntryKind kind, RecordId id, std::span<const uint8_t> payload);

// One entry read back; payload points into the bytes given.
struct Entry {
    EntryKind kind{};
    RecordId id = 0;
    std::span<const uint8_t> payload;
    size_t size = 0;  // bytes the entry takes
};
enum class EntryCheck { Ok, NeedMore, Bad };
// Reads the entry at the start of `bytes` of a file whose records are
// recordLength bytes. NeedMore: the entry goes past the bytes given, and
// `need` says how many it takes (past the end of the file it is torn).
EntryCheck decodeEntry(std::span<const uint8_t> bytes, size_t recordLength, Entry& e, size_t& need);

// Little-endian helpers.
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace format
}  // namespace pc::rm
