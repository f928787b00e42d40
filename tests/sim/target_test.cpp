// The simulated target over a real pseudo-terminal, driven by the host link
// exactly as the programmer drives it: bootstrap download per part kind, the
// jump back into the loader, the talker writing the PROM image, the speeds.
#include <gtest/gtest.h>

#include "serial/serial_host.h"
#include "sim/target.h"
#include "target_fixture.h"

namespace {

using sim::Phase;

// Holds a part name, its RAM size in bytes, and whether a download ends after an idle line or only
// once RAM is full. jumpLo is the low byte of the 7E BF xx jump that takes the part back to its
// loader.
struct BootCase {
    const char* part;
    int ram;
    bool endsOnIdle;
    uint8_t jumpLo;
};
// The 256-byte entries are the same part kind under three spellings of its name.
constexpr BootCase kBootCases[] = {
    {"A1", 256, false, 0x40}, {"811A2", 256, false, 0x40}, {"MC68HC811E2", 256, false, 0x40},
    {"E9", 512, true, 0x54},  {"D3", 192, true, 0x46},
};

class Bootstrap : public TargetFixture, public ::testing::WithParamInterface<BootCase> {};

// The ten talker bytes follow FF. Idle-ending parts reach Talker on their own. The others are
// padded with 00 up to the RAM size, and the expected download is padded the same way. The sent
// count then equals the download length, since FF is never echoed.
TEST_P(Bootstrap, StoresAndEchoesTheDownloadThenStartsTheTalker) {
    const BootCase& c = GetParam();
    start(partOptions(c.part));
    openLink(1200);
    std::vector<uint8_t> talker = {0x8E, 0x00, 0xFF, 0xCE, 0x10, 0x00, 0x86, 0x30, 0xA7, 0x2B};
    ASSERT_TRUE(link->writeByte(0xFF));
    for (uint8_t b : talker) ASSERT_EQ(exchange(b), b);
    if (c.endsOnIdle) {
        // Nothing more is sent: four idle character times end the download.
        ASSERT_TRUE(target->waitForPhase(Phase::Talker, 5000));
    } else {
        EXPECT_EQ(target->snapshot().phase, Phase::Downloading);
        // For an A1, bytes 11 to 255 are exchanged as 00, leaving the part one byte short of its
        // 256.
        for (int i = int(talker.size()); i < c.ram - 1; ++i) ASSERT_EQ(exchange(0x00), 0x00) << "byte " << i + 1;
        EXPECT_EQ(target->snapshot().phase, Phase::Downloading) << "the download ends only at byte " << c.ram;
        // The last fill byte is written without reading, because the phase changes once RAM is
        // full.
        ASSERT_TRUE(link->writeByte(0x00));
        ASSERT_TRUE(target->waitForPhase(Phase::Talker, 5000));
        talker.resize(size_t(c.ram), 0x00);
    }
    sim::State s = target->snapshot();
    ASSERT_EQ(s.downloads.size(), 1u);
    EXPECT_EQ(s.downloads[0], talker);
    EXPECT_EQ(s.jumpBacks, 0);
    EXPECT_EQ(s.speedsSeen(), std::vector<int>{1200});
    EXPECT_EQ(s.received.front().byte, 0xFF);
    // Every download byte is echoed, the start byte is not.
    EXPECT_TRUE(target->waitUntil([&](const sim::State& st) { return st.sent.size() >= talker.size(); }, 2000));
    EXPECT_EQ(target->snapshot().sent.size(), talker.size());
}

TEST_P(Bootstrap, ADownloadEndsWhenRamIsFull) {
    const BootCase& c = GetParam();
    start(partOptions(c.part));
    openLink(1200);
    ASSERT_TRUE(link->writeByte(0xFF));
    // The uint8_t cast wraps, so on a 256-byte part the last byte sent is 0x00.
    for (int i = 0; i < c.ram; ++i) ASSERT_EQ(exchange(uint8_t(i + 1)), uint8_t(i + 1)) << "byte " << i + 1;
    // The part changed phase before it echoed the last byte.
    sim::State s = target->snapshot();
    EXPECT_EQ(s.phase, Phase::Talker);
    ASSERT_EQ(s.downloads.size(), 1u);
    EXPECT_EQ(int(s.downloads[0].size()), c.ram);
}

TEST_P(Bootstrap, AJumpToTheLoaderWaitsForANewStartByte) {
    const BootCase& c = GetParam();
    start(partOptions(c.part));
    openLink(1200);
    // Two rounds check that each jump back is counted and that the part again waits for a new
    // start byte.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(link->writeByte(0xFF));
        ASSERT_EQ(exchange(0x7E), 0x7E);
        ASSERT_EQ(exchange(0xBF), 0xBF);
        ASSERT_EQ(exchange(c.jumpLo), c.jumpLo);
        if (!c.endsOnIdle) {
            // Parts without an idle ending need the jump padded out to a full RAM load before it
            // runs.
            for (int i = 3; i < c.ram; ++i) ASSERT_EQ(exchange(0x00), 0x00);
        }
        ASSERT_TRUE(target->waitUntil([&](const sim::State& s) { return s.jumpBacks == round; }, 5000));
        EXPECT_EQ(target->snapshot().phase, Phase::WaitingForStart);
    }
    // A byte other than FF now is not taken as a download.
    ASSERT_TRUE(link->writeByte(0x7E));
    EXPECT_FALSE(link->waitReadable(100));
    EXPECT_EQ(target->snapshot().phase, Phase::WaitingForStart);
}

// Names each instance after its part string.
INSTANTIATE_TEST_SUITE_P(Parts, Bootstrap, ::testing::ValuesIn(kBootCases),
                         [](const auto& info) { return std::string(info.param.part); });

// D3 jumping to BF40 and E9 jumping to BF46 both stay in the talker. Only D3 jumping to BF46 goes
// back to its loader. Waiting for a recorded download means the idle line has ended it.
TEST_F(TargetFixture, OnlyTheD3JumpsBackThroughBF46) {
    for (auto [part, lo, back] : {std::tuple{"D3", 0x40, false}, std::tuple{"E9", 0x46, false},
                                  std::tuple{"D3", 0x46, true}}) {
        start(partOptions(part));
        openLink(1200);
        ASSERT_TRUE(link->writeByte(0xFF));
        for (uint8_t b : {0x7E, 0xBF, lo}) ASSERT_EQ(exchange(b), b);
        ASSERT_TRUE(target->waitUntil([](const sim::State& s) { return !s.downloads.empty(); }, 5000));
        sim::State s = target->snapshot();
        EXPECT_EQ(s.jumpBacks, back ? 1 : 0) << part << " BF" << std::hex << lo;
        EXPECT_EQ(s.phase, back ? Phase::WaitingForStart : Phase::Talker) << part;
    }
}

TEST_F(TargetFixture, TheUnechoedLastFillByteIsTakenAtTheSpeedItWasSentAt) {
    // The programmer writes the last 00 without waiting, then reopens the
    // port at 9600 at once.
    start(partOptions("A1"));
    openLink(1200);
    ASSERT_TRUE(link->writeByte(0xFF));
    // 255 exchanged bytes, the first three 01, leave the A1 one byte short of full.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(exchange(i < 3 ? 0x01 : 0x00), i < 3 ? 0x01 : 0x00);
    ASSERT_TRUE(link->writeByte(0x00));
    openLink(9600);
    ASSERT_EQ(exchange(0x00), 0x00) << "the talker answers at 9600";
    sim::State s = target->snapshot();
    // Entry 0 is FF and entries 1 to 256 are the download. Entry 256 keeps 1200 and is not garbled
    // even though the port was reopened at 9600 right after it was written, and entry 257 is the
    // talker's byte.
    ASSERT_EQ(s.received.size(), 258u);
    EXPECT_EQ(s.received[256].baud, 1200);
    EXPECT_FALSE(s.received[256].garbled);
    ASSERT_EQ(s.downloads.size(), 1u);
    EXPECT_EQ(s.downloads[0].back(), 0x00);
    EXPECT_EQ(s.received[257].baud, 9600);
}

TEST_F(TargetFixture, TalkerWritesEveryRecordIntoThePromAt9600) {
    start(partOptions("E9"));
    bootTalker();
    openLink(9600);
    // Two records: 3 bytes at E000, 2 bytes at FFFE.
    const std::vector<uint8_t> wire = {0x02, 0xE0, 0x00, 0x06, 0x12, 0x34, 0x56, 0xFF, 0xFE, 0x05, 0xE0, 0x00};
    for (uint8_t b : wire) ASSERT_EQ(exchange(b), b);
    ASSERT_TRUE(target->waitForPhase(Phase::Programmed, 2000));
    sim::State s = target->snapshot();
    EXPECT_EQ(s.declaredRecords, 2);
    ASSERT_EQ(s.records.size(), 2u);
    EXPECT_EQ(s.records[0].address, 0xE000);
    EXPECT_EQ(s.records[0].length, 6);
    EXPECT_EQ(s.records[1].data, (std::vector<uint8_t>{0xE0, 0x00}));
    const std::vector<std::pair<int, uint8_t>> expected = {
        {0xE000, 0x12}, {0xE001, 0x34}, {0xE002, 0x56}, {0xFFFE, 0xE0}, {0xFFFF, 0x00}};
    int written = 0;
    // Summing the written flags over all 64 KB checks that exactly the five expected cells were
    // written.
    for (int a = 0; a < 0x10000; ++a) written += s.prom->written[a];
    EXPECT_EQ(written, int(expected.size()));
    for (auto [a, v] : expected) {
        EXPECT_TRUE(s.prom->written[a]) << std::hex << a;
        EXPECT_EQ(s.prom->bytes[a], v) << std::hex << a;
    }
    EXPECT_EQ(s.prom->bytes[0xE003], 0xFF) << "untouched cells stay erased";
    // The download was taken at 1200 and the records at 9600.
    EXPECT_EQ(s.speedsSeen(), (std::vector<int>{1200, 9600}));
    // The programmed code runs now: no more echoes.
    ASSERT_TRUE(link->writeByte(0x55));
    EXPECT_FALSE(link->waitReadable(100));
}

}  // namespace
