/*
 * Builds request frames and takes apart replies for the talker's block protocol. encodeRequest
 * appends the byte that checksumOf computes, so the whole frame adds up to zero.
 * ReplyDecoder::feed gathers bytes until the length byte gives the frame size, then checks the
 * same zero sum and fills a Frame. parseId reads a PING reply's data into a TalkerId, and hex4
 * formats addresses.
 */
#include "hc11prog/protocol.h"

#include <cstdio>

namespace hc11prog {

uint8_t checksumOf(const uint8_t* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    // Negating the sum gives the byte that brings the total to 0 mod 256: A1 00 10 04 adds to $B5,
    // so the sum byte is $4B.
    return uint8_t(-sum);
}

std::vector<uint8_t> encodeRequest(Cmd cmd, uint16_t address, uint8_t length) {
    std::vector<uint8_t> f = {uint8_t(cmd), uint8_t(address >> 8), uint8_t(address), length};
    f.push_back(checksumOf(f.data(), f.size()));
    return f;
}

void ReplyDecoder::reset() {
    raw_.clear();
    frame_ = Frame{};
    state_ = State::Incomplete;
}

size_t ReplyDecoder::feed(const uint8_t* bytes, size_t n) {
    size_t taken = 0;
    while (taken < n && state_ == State::Incomplete) {
        raw_.push_back(bytes[taken++]);
        if (raw_.size() < size_t(kHeader) + 1) continue;
        // Header, data and sum byte: a length byte of 2 makes a 7-byte frame.
        const size_t total = size_t(kHeader) + raw_[3] + 1;
        if (raw_.size() < total) continue;
        if (checksumOf(raw_.data(), total) != 0) {
            state_ = State::BadSum;
            break;
        }
        frame_.code = raw_[0];
        frame_.address = uint16_t(raw_[1] << 8 | raw_[2]);
        // Data stops before the sum byte.
        frame_.data.assign(raw_.begin() + kHeader, raw_.begin() + long(total) - 1);
        state_ = State::Done;
    }
    return taken;
}

std::optional<TalkerId> parseId(const std::vector<uint8_t>& d) {
    if (d.size() != 7) return std::nullopt;
    TalkerId id;
    id.version = d[0];
    id.regBase = uint16_t(d[1] << 8 | d[2]);
    id.ramBase = uint16_t(d[3] << 8 | d[4]);
    id.room = uint16_t(d[5] << 8 | d[6]);
    return id;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", value & 0xFFFF);
    return text;
}

}  // namespace hc11prog
