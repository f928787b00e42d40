// Encoding and checking of the record manager's header and log entries
// (layouts in record_format.h).
#include "records/record_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pc::rm::format {

namespace {

// The reflected CRC-32 (polynomial EDB88320h), one table entry per byte value.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> t{};
    // Each entry is the CRC of one byte value, worked a bit at a time: shift right, and XOR the
    // reflected polynomial when the bit shifted out was 1.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc) {
    // Inverting before and after lets a previous result passed as crc continue the same CRC over
    // more data; empty data with crc 0 gives 0.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// 20 fixed bytes, 6 per segment and 4 of CRC; two segments give 20 + 12 + 4 = 36.
size_t headerSize(size_t segments) { return kHeaderFixed + kSegmentBytes * segments + 4; }

std::vector<uint8_t> encodeHeader(const FileDescription& d) {
    std::vector<uint8_t> h(headerSize(d.segments.size()));
    std::copy(std::begin(kMagic), std::end(kMagic), h.begin());
    put16(&h[8], kVersion);
    put16(&h[10], uint16_t(h.size()));
    put16(&h[12], d.recordLength);
    put16(&h[14], d.pageSize);
    put16(&h[16], d.fileFlags);
    put16(&h[18], uint16_t(d.segments.size()));
    uint8_t* p = &h[kHeaderFixed];
    for (const KeySegment& s : d.segments) {
        put16(p, s.position);
        put16(p + 2, s.length);
        put16(p + 4, s.flags);
        p += kSegmentBytes;
    }
    // p now stands just past the last segment, so the CRC covers every byte before it.
    put32(p, crc32(h.data(), size_t(p - h.data())));
    return h;
}

HeaderCheck decodeHeader(std::span<const uint8_t> b, FileDescription& d, size_t& size) {
    // Set before the length test, so NeedMore on fewer than 20 bytes asks for the fixed part; once
    // n is read, size becomes the whole header.
    size = kHeaderFixed;
    if (b.size() < kHeaderFixed) return HeaderCheck::NeedMore;
    if (!std::equal(std::begin(kMagic), std::end(kMagic), b.begin())) return HeaderCheck::NotOurs;
    if (get16(&b[8]) != kVersion) return HeaderCheck::NotOurs;
    size_t n = get16(&b[18]);
    size = headerSize(n);
    // The stored length must equal the size derived from the segment count, otherwise the file is
    // not taken as one of ours.
    if (get16(&b[10]) != size) return HeaderCheck::NotOurs;
    if (b.size() < size) return HeaderCheck::NeedMore;
    // The CRC is checked only once the whole header is present; d is filled only after it matches.
    if (crc32(b.data(), size - 4) != get32(&b[size - 4])) return HeaderCheck::NotOurs;
    d.recordLength = get16(&b[12]);
    d.pageSize = get16(&b[14]);
    d.fileFlags = get16(&b[16]);
    d.segments.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &b[kHeaderFixed + kSegmentBytes * i];
        d.segments[i] = KeySegment{get16(p), get16(p + 2), get16(p + 4)};
    }
    return HeaderCheck::Ok;
}

size_t entrySize(EntryKind kind, size_t recordLength) {
    // A delete takes 9 + 4 = 13 bytes; an insert of 32-byte records takes 9 + 32 + 4 = 45.
    return kEntryHead + (kind == EntryKind::Delete ? 0 : recordLength) + kEntryTail;
}

void encodeEntry(std::vector<uint8_t>& out, EntryKind kind, RecordId id, std::span<const uint8_t> payload) {
    size_t at = out.size();
    out.resize(at + kEntryHead + payload.size() + kEntryTail);
    uint8_t* p = &out[at];
    // The body length counts the kind byte and the id (5) plus the payload.
    put32(p, uint32_t(5 + payload.size()));
    p[4] = uint8_t(kind);
    put32(p + 5, id);
    if (!payload.empty()) std::memcpy(p + kEntryHead, payload.data(), payload.size());
    size_t body = kEntryHead + payload.size();
    put32(p + body, crc32(p, body));
}

EntryCheck decodeEntry(std::span<const uint8_t> b, size_t recordLength, Entry& e, size_t& need) {
    need = kEntryHead;
    if (b.size() < kEntryHead) return EntryCheck::NeedMore;
    uint32_t body = get32(&b[0]);
    uint8_t kind = b[4];
    size_t payload;
    // The payload length comes from the kind and recordLength, not from the body field, which must
    // then agree with it.
    switch (kind) {
        case uint8_t(EntryKind::Insert):
        case uint8_t(EntryKind::Update): payload = recordLength; break;
        case uint8_t(EntryKind::Delete): payload = 0; break;
        default: return EntryCheck::Bad;
    }
    // A body length that disagrees is Bad at once, before any request for more bytes, so a garbled
    // length never asks for a large read.
    if (body != 5 + payload) return EntryCheck::Bad;
    need = kEntryHead + payload + kEntryTail;
    if (b.size() < need) return EntryCheck::NeedMore;
    if (crc32(b.data(), kEntryHead + payload) != get32(&b[kEntryHead + payload])) return EntryCheck::Bad;
    e.kind = EntryKind(kind);
    e.id = get32(&b[5]);
    // The payload span points into b and is only valid while the caller's bytes live.
    e.payload = b.subspan(kEntryHead, payload);
    e.size = need;
    return EntryCheck::Ok;
}

}  // namespace pc::rm::format
