// The block protocol's frames, the regions `read` names, and the files it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hc11prog/image.h"
#include "hc11prog/protocol.h"
#include "hc11prog/region.h"

namespace {

using namespace hc11prog;

// Lays out a reply as code, address high byte, address low byte, length, data, then checksumOf
// over every byte before it. The length byte keeps only the low 8 bits of data.size(), so callers
// pass at most 255 data bytes.
std::vector<uint8_t> replyFrame(uint8_t code, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> f;
    f.reserve(data.size() + 5);
    for (uint8_t b : {code, uint8_t(address >> 8), uint8_t(address), uint8_t(data.size())}) f.push_back(b);
    for (uint8_t b : data) f.push_back(b);
    f.push_back(checksumOf(f.data(), f.size()));
    return f;
}

TEST(Hc11progProtocol, RequestCarriesCommandAddressLengthAndASumThatZeroesTheFrame) {
    // For Read at 0xB6F0 of 0x80 bytes, the expected frame is Read, 0xB6, 0xF0, 0x80 and a fifth
    // byte that brings the sum of all five to zero modulo 256.
    const std::vector<uint8_t> f = encodeRequest(Read, 0xB6F0, 0x80);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], Read);
    EXPECT_EQ(f[1], 0xB6);
    EXPECT_EQ(f[2], 0xF0);
    EXPECT_EQ(f[3], 0x80);
    unsigned sum = 0;
    for (uint8_t b : f) sum += b;
    EXPECT_EQ(sum & 0xFF, 0u);
}

TEST(Hc11progProtocol, ReplyDecodesWhetherItArrivesWholeOrByteByByte) {
    const std::vector<uint8_t> data = {0x00, 0xFF, 0x55, 0xAA, 0x12};
    const std::vector<uint8_t> wire = replyFrame(ReadOk, 0xF800, data);
    // The ten-byte wire (five data bytes plus five framing bytes) is fed whole, one byte at a
    // time, and in threes, so chunks start at 0, 3, 6 and 9 and the last chunk holds one byte.
    for (size_t chunk : {wire.size(), size_t(1), size_t(3)}) {
        ReplyDecoder d;
        for (size_t at = 0; at < wire.size(); at += chunk) {
            // Checked before each feed, so a decoder that reported Done or BadSum before the final
            // byte would fail here.
            ASSERT_EQ(d.state(), ReplyDecoder::State::Incomplete) << "chunk " << chunk << " at " << at;
            d.feed(wire.data() + at, std::min(chunk, wire.size() - at));
        }
        ASSERT_EQ(d.state(), ReplyDecoder::State::Done) << "chunk " << chunk;
        EXPECT_EQ(d.frame().code, ReadOk);
        EXPECT_EQ(d.frame().address, 0xF800);
        EXPECT_EQ(d.frame().data, data);
    }
}

// Changing any one byte by a non-zero XOR shifts the modulo-256 sum. That holds for the sum byte
// itself at index 12 (4 header bytes, 8 data bytes, 1 sum byte).
TEST(Hc11progProtocol, AnyDamagedByteOfAReplyIsCaughtByItsSum) {
    const std::vector<uint8_t> wire = replyFrame(ReadOk, 0x1000, {1, 2, 3, 4, 5, 6, 7, 8});
    for (size_t at = 0; at < wire.size(); ++at) {
        if (at == 3) continue;  // a damaged length changes where the frame ends: covered below
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = wire;
            bad[at] ^= flip;
            ReplyDecoder d;
            d.feed(bad.data(), bad.size());
            EXPECT_EQ(d.state(), ReplyDecoder::State::BadSum) << "byte " << at << " ^ " << int(flip);
        }
    }
    // A shorter length ends the frame early on a byte that is not its sum;
    // a longer one leaves it waiting (the host's time-out then retries).
    std::vector<uint8_t> shorter = wire, longer = wire;
    // With length 4 the frame ends after data bytes 1 to 4, and the data byte 5 is taken as the
    // sum.
    shorter[3] = 4;
    // With length 9 the eight data bytes and the real sum are all read as data, so the decoder
    // still waits for a sum byte.
    longer[3] = 9;
    ReplyDecoder d1, d2;
    d1.feed(shorter.data(), shorter.size());
    d2.feed(longer.data(), longer.size());
    EXPECT_EQ(d1.state(), ReplyDecoder::State::BadSum);
    EXPECT_EQ(d2.state(), ReplyDecoder::State::Incomplete);
}

TEST(Hc11progProtocol, DecoderLeavesTheBytesAfterItsFrame) {
    std::vector<uint8_t> wire = replyFrame(PingOk, 0x00B3, {1, 0x10, 0, 0, 0, 1, 0});
    const size_t frameLength = wire.size();
    // A stray 0x42 follows the frame. feed reports only the frame's bytes as consumed and leaves
    // the stray byte for the next decode.
    wire.push_back(0x42);
    ReplyDecoder d;
    EXPECT_EQ(d.feed(wire.data(), wire.size()), frameLength);
    ASSERT_EQ(d.state(), ReplyDecoder::State::Done);
    auto id = parseId(d.frame().data);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->regBase, 0x1000);
    EXPECT_EQ(id->room, 0x0100);
    // Three bytes are too few for an id, so parseId returns an empty result.
    EXPECT_FALSE(parseId({1, 2, 3}));
}

TEST(Hc11progRegions, NamesMapOntoEachPartsMap) {
    struct Case {
        const char* part;
        const char* name;
        uint8_t config;
        uint16_t first;
        int count;
    };
    // E2's EEPROM address follows its config: with 0xFF it sits at 0xF800, with 0x1F at 0x1800.
    // Hex ranges are inclusive, case-insensitive and may carry '$', so "0000-FFFF" counts 65536
    // bytes, which needs count wider than 16 bits.
    const Case cases[] = {
        {"A1", "eeprom", 0x0D, 0xB600, 512}, {"A1", "ram", 0x0D, 0x0000, 256},
        {"A1", "registers", 0x0D, 0x1000, 64}, {"A1", "config", 0x0D, 0x103F, 1},
        {"E2", "eeprom", 0xFF, 0xF800, 2048}, {"E2", "eeprom", 0x1F, 0x1800, 2048},
        {"E9", "eprom", 0x0F, 0xD000, 0x3000}, {"E9", "ram", 0x0F, 0x0000, 512},
        {"D3", "eprom", 0xFF, 0xF000, 0x1000}, {"D3", "registers", 0xFF, 0x0000, 64},
        {"D3", "ram", 0xFF, 0x0040, 192}, {"A1", "b600-B60F", 0x0D, 0xB600, 16},
        {"E9", "$FFFE-$FFFF", 0x0F, 0xFFFE, 2}, {"E9", "0000-FFFF", 0x0F, 0x0000, 65536},
    };
    for (const Case& c : cases) {
        std::string error;
        // findPart is dereferenced directly, so every part named in the table must exist.
        auto r = regionOf(c.name, *parts::findPart(c.part), c.config, error);
        ASSERT_TRUE(r) << c.part << " " << c.name << ": " << error;
        EXPECT_EQ(r->first, c.first) << c.part << " " << c.name;
        EXPECT_EQ(r->count, c.count) << c.part << " " << c.name;
    }
}

TEST(Hc11progRegions, WhatThePartLacksOrABadRangeIsRefusedWithTheReason) {
    struct Case {
        const char* part;
        const char* name;
        const char* why;
    };
    // A reversed range, an end past 0xFFFF, an unknown name and a non-hex digit all give the same
    // "no such region" reason.
    const Case cases[] = {{"A1", "eprom", "no EPROM"},       {"D3", "eeprom", "no EEPROM"},
                          {"D3", "config", "no CONFIG"},     {"A1", "B7FF-B600", "no such region"},
                          {"A1", "B600-1B7FF", "no such region"}, {"A1", "flash", "no such region"},
                          {"A1", "G000-G0FF", "no such region"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(regionOf(c.name, *parts::findPart(c.part), 0xFF, error)) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Hc11progImage, OutputNamesAndFormatsFollowTheRules) {
    // The device path's last component is inserted before the extension, and the output file's
    // directory is kept.
    EXPECT_EQ(perDeviceName("backup.s19", "/dev/ttyUSB1"), "backup-ttyUSB1.s19");
    EXPECT_EQ(perDeviceName("out/ee.bin", "/tmp/sim-a"), "out/ee-sim-a.bin");
    // The extension is matched regardless of case.
    EXPECT_EQ(formatOf("x.S19"), Format::S19);
    EXPECT_EQ(formatOf("x.bin"), Format::Bin);
    EXPECT_EQ(formatOf("x.txt"), Format::Unknown);
}

TEST(Hc11progImage, S19TextCarriesEveryByteAtItsAddressWithValidSums) {
    // 70 bytes from 0xFF9A end at 0xFFDF, so no address wraps past 0xFFFF.
    std::vector<uint8_t> bytes(70);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
    std::istringstream in(s19Text(0xFF9A, bytes));
    std::map<unsigned, uint8_t> seen;
    int s9 = 0;
    for (std::string line; std::getline(in, line);) {
        // The count field covers the address, data and sum bytes, two hex digits each, after the
        // four-character "S1cc" prefix.
        unsigned count = std::stoul(line.substr(2, 2), nullptr, 16), sum = 0;
        ASSERT_EQ(line.size(), 4 + 2 * count) << line;
        // Adds the count byte and the count bytes after it. A valid S-record sums to 0xFF modulo
        // 256.
        for (unsigned i = 0; i <= count; ++i) sum += std::stoul(line.substr(2 + 2 * i, 2), nullptr, 16);
        EXPECT_EQ(sum & 0xFF, 0xFFu) << line;
        if (line[1] == '9') ++s9;
        if (line[1] != '1') continue;
        unsigned address = std::stoul(line.substr(4, 4), nullptr, 16);
        // count minus 3 data bytes: two address bytes and the sum are excluded.
        for (unsigned i = 0; i + 3 < count; ++i)
            seen[address + i] = uint8_t(std::stoul(line.substr(8 + 2 * i, 2), nullptr, 16));
    }
    EXPECT_EQ(s9, 1);
    // Equal sizes mean every address was written and no stray address appeared.
    ASSERT_EQ(seen.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(seen[0xFF9A + i], bytes[i]) << i;
}

TEST(Hc11progImage, AFileThatCannotBeWrittenLeavesTheOldOneAndNoTemporary) {
    namespace fs = std::filesystem;
    // The process id keeps concurrent test runs from sharing a directory.
    fs::path dir = fs::temp_directory_path() / ("hc11prog_image_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string target = (dir / "old.bin").string();
    { std::ofstream(target) << "old contents"; }
    std::string error;
    ASSERT_TRUE(writeImageFile(target, Format::Bin, 0, {1, 2, 3}, error)) << error;
    // The 3-byte image replaced the 12-byte "old contents".
    EXPECT_EQ(fs::file_size(target), 3u);
    // A directory in the way of the rename: the write fails and nothing is left behind.
    const std::string blocked = (dir / "sub").string();
    // A non-empty directory at the target path makes the final rename fail.
    fs::create_directories(dir / "sub" / "inner");
    EXPECT_FALSE(writeImageFile(blocked, Format::Bin, 0, {1, 2, 3}, error));
    EXPECT_NE(error.find("left as it was"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(blocked));
    int files = 0;
    // Only old.bin should remain as a regular file. Any other file would be a leftover temporary.
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
    fs::remove_all(dir);
}

}  // namespace
