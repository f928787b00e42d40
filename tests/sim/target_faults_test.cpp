// Fault injection, slow and paced targets, and line-speed mismatches of the
// simulated target, each seen from the programmer's side of the pty.
#include <gtest/gtest.h>

#include "target_fixture.h"

namespace {

using sim::Fault;
using sim::Phase;

// Builds the E9 options from partOptions, which also turns on the talker double, and adds the
// given fault list; tests that need another part overwrite o.part afterwards.
sim::Options withFaults(std::vector<Fault> faults) {
    sim::Options o = partOptions("E9");
    o.faults = std::move(faults);
    return o;
}

// Starts a download (FF) and returns what came back for each byte.
class Faults : public TargetFixture {
protected:
    // Reopens the link at 1200 and writes the FF start byte without reading, since it is never
    // echoed. It then exchanges each byte in order, so got[i] is the first byte back for bytes[i],
    // or nullopt if nothing came within a second.
    std::vector<std::optional<uint8_t>> download(const std::vector<uint8_t>& bytes) {
        openLink(1200);
        EXPECT_TRUE(link->writeByte(0xFF));
        std::vector<std::optional<uint8_t>> got;
        for (uint8_t b : bytes) got.push_back(exchange(b));
        return got;
    }
};

// The fault's count starts at one. Bytes 1 and 2 echo, while byte 3 (0x40) and byte 4 get nothing.
// The snapshot still shows all four bytes stored, so only the echo is lost.
TEST_F(Faults, NoEchoFromByteNSilencesThatByteAndEveryLaterOne) {
    sim::Options o = withFaults({{Fault::NoEchoFrom, Phase::Downloading, 3}});
    o.part = "A1";  // no idle ending while the link waits out each missing echo
    start(o);
    auto got = download({0x7E, 0xBF, 0x40, 0x00});
    EXPECT_EQ(got[0], 0x7E);
    EXPECT_EQ(got[1], 0xBF);
    EXPECT_EQ(got[2], std::nullopt);
    EXPECT_EQ(got[3], std::nullopt);
    // The part still took the bytes.
    EXPECT_EQ(target->snapshot().currentDownload, (std::vector<uint8_t>{0x7E, 0xBF, 0x40, 0x00}));
}

// The count of 2 applies only to the Talker phase. bootTalker's bootstrap exchanges, which assert
// every echo, pass untouched. In the talker the first byte, 01, echoes and the second, E0, does
// not.
TEST_F(Faults, NoEchoInTheTalkerLeavesTheBootstrapAlone) {
    start(withFaults({{Fault::NoEchoFrom, Phase::Talker, 2}}));
    bootTalker();
    openLink(9600);
    EXPECT_EQ(exchange(0x01), 0x01);
    EXPECT_EQ(exchange(0xE0), std::nullopt);
}

// A WrongEchoAt without a value sends the complement: byte 2, 0xBF, comes back as 0x40. One with a
// value sends that value: byte 3 comes back as 0x12 instead of 0x40. Byte 4 is untouched. sent[1]
// is the second download echo because the start byte adds nothing to sent.
TEST_F(Faults, AWrongEchoIsTheComplementOrTheGivenValue) {
    start(withFaults({{Fault::WrongEchoAt, Phase::Downloading, 2},
                      {Fault::WrongEchoAt, Phase::Downloading, 3, 0, 0x12}}));
    auto got = download({0x7E, 0xBF, 0x40, 0x00});
    EXPECT_EQ(got[0], 0x7E);
    EXPECT_EQ(got[1], 0x40);  // ~BF
    EXPECT_EQ(got[2], 0x12);
    EXPECT_EQ(got[3], 0x00);
    EXPECT_EQ(target->snapshot().sent[1].kind, sim::Sent::WrongEcho);
}

TEST_F(Faults, AStrayByteArrivesOnItsOwnBeforeTheEcho) {
    // An A1: a long gap would end an E9's download.
    sim::Options o = withFaults({{Fault::StrayBefore, Phase::Downloading, 1}});
    o.part = "A1";
    // The 100 ms gap between the stray byte and the echo keeps them apart, so each
    // waitReadable/readAll pair below sees exactly one of them, E0 first.
    o.strayGapUs = 100000;
    start(o);
    openLink(1200);
    ASSERT_TRUE(link->writeByte(0xFF));
    ASSERT_TRUE(link->writeByte(0x7E));
    ASSERT_TRUE(link->waitReadable(1000));
    EXPECT_EQ(link->readAll(), "\xE0");
    ASSERT_TRUE(link->waitReadable(1000));
    EXPECT_EQ(link->readAll(), "\x7E");
    // The stray came before download byte 1 only, so byte 2 reads back alone.
    EXPECT_EQ(exchange(0xBF), 0xBF) << "only the first echo has a stray";
}

TEST_F(Faults, TwoBytesAtOnceArriveInOneRead) {
    // On talker byte 1, the extra 0x33 goes out together with the echo, so a single readAll
    // returns both bytes.
    start(withFaults({{Fault::TwoAtOnce, Phase::Talker, 1, 0, 0x33}}));
    bootTalker();
    openLink(9600);
    ASSERT_TRUE(link->writeByte(0x01));
    ASSERT_TRUE(link->waitReadable(1000));
    EXPECT_EQ(link->readAll(), "\x01\x33");
}

// The fourth field, 2, picks the second download; the third field picks its byte 1. The first
// download, 7E BF 54, counts as a jump back. Waiting for jumpBacks == 1 makes sure the part is
// waiting for a start byte again before download() sends the next FF. In the second download 7E
// comes back as its complement, 0x81.
TEST_F(Faults, APassNumberPicksWhichDownloadTheFaultHits) {
    // The connection test's download passes; the second download fails.
    start(withFaults({{Fault::WrongEchoAt, Phase::Downloading, 1, 2}}));
    auto first = download({0x7E, 0xBF, 0x54});  // JMP to the E9's loader
    EXPECT_EQ(first[0], 0x7E);
    ASSERT_TRUE(target->waitUntil([](const sim::State& s) { return s.jumpBacks == 1; }, 5000));
    auto second = download({0x7E});
    EXPECT_EQ(second[0], 0x81);
}

TEST_F(Faults, ASlowTargetDelaysEveryEcho) {
    sim::Options o = partOptions("E9");
    o.echoDelayUs = 30000;
    start(o);
    download({0x7E, 0xBF, 0x40});
    sim::State s = target->snapshot();
    ASSERT_EQ(s.sent.size(), 3u);
    // received[i + 1] pairs each echo with its download byte, because received[0] is the unechoed
    // FF start byte.
    for (size_t i = 0; i < 3; ++i) EXPECT_GE(s.sent[i].us - s.received[i + 1].us, 30000) << i;
}

// The talker wire is a count (01), an address (E0 00), a length (05) and then two data bytes (AA
// 55). Only indices 4 and 5 must wait the 200 ms programming time. The four header bytes must echo
// sooner.
TEST_F(Faults, ProgrammingTimeDelaysOnlyTheTalkersDataBytes) {
    sim::Options o = partOptions("E9");
    o.programDelayUs = 200000;
    start(o);
    bootTalker();
    openLink(9600);
    const std::vector<uint8_t> wire = {0x01, 0xE0, 0x00, 0x05, 0xAA, 0x55};
    for (uint8_t b : wire) ASSERT_EQ(exchange(b), b);
    sim::State s = target->snapshot();
    // The offsets from the end skip the bootstrap download, pairing the last six received bytes
    // with the last six echoes.
    size_t first = s.received.size() - wire.size(), firstEcho = s.sent.size() - wire.size();
    for (size_t i = 0; i < wire.size(); ++i) {
        int64_t gap = s.sent[firstEcho + i].us - s.received[first + i].us;
        if (i >= 4) EXPECT_GE(gap, 200000) << "data byte " << i;
        else EXPECT_LT(gap, 200000) << "header byte " << i;
    }
}

// At ten bits per character, one character at 1200 baud takes 8333 us, so a byte in plus its echo
// out takes 16666 us. At 9600 the round trip is 2 × 1041.7 = 2083 us. The 2 us of slack absorb
// rounding.
TEST_F(Faults, PacingSpendsTenBitTimesEachWay) {
    struct Case {
        int baud;
        int64_t minRoundTripUs;  // byte in, echo out: two character times
    };
    for (Case c : {Case{1200, 16666}, Case{9600, 2083}}) {
        sim::Options o = partOptions("E9");
        o.pace = true;
        start(o);
        // The talker answers only after a bootstrap at 1200, so the 9600 case boots it first. The
        // 1200 case instead sends FF and exchanges download bytes.
        if (c.baud == 9600) {
            bootTalker();
        }
        openLink(c.baud);
        if (c.baud == 1200) {
            ASSERT_TRUE(link->writeByte(0xFF));
        }
        for (uint8_t b : {0x01, 0x02, 0x03}) ASSERT_EQ(exchange(b), b) << c.baud;
        sim::State s = target->snapshot();
        size_t r = s.received.size() - 3, e = s.sent.size() - 3;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_GE(s.sent[e + i].us - s.received[r + i].us, c.minRoundTripUs - 2) << c.baud << " byte " << i;
    }
}

// Pacing slows every character, yet the five-byte download in bootTalker still ends on the idle
// line, leaving exactly one recorded download.
TEST_F(Faults, PacedE9StillEndsItsDownloadOnAnIdleLine) {
    sim::Options o = partOptions("E9");
    o.pace = true;
    start(o);
    bootTalker();
    EXPECT_EQ(target->snapshot().downloads.size(), 1u);
}

// Both bytes arrive at 9600 while the loader listens at 1200. The first entry records 9600, is
// marked garbled and has no bytes seen, so the part never starts a download and nothing comes back
// within 200 ms.
TEST_F(Faults, AStartByteAtTheWrongSpeedIsNeverSeen) {
    start(partOptions("E9"));
    openLink(9600);
    ASSERT_TRUE(link->writeByte(0xFF));
    ASSERT_TRUE(link->writeByte(0x7E));
    EXPECT_FALSE(link->waitReadable(200));
    sim::State s = target->snapshot();
    EXPECT_EQ(s.phase, Phase::WaitingForStart);
    ASSERT_EQ(s.received.size(), 2u);
    EXPECT_TRUE(s.received[0].garbled);
    EXPECT_EQ(s.received[0].baud, 9600);
    EXPECT_TRUE(s.received[0].seen.empty());
}

// bootTalker leaves the link at 1200 while the talker listens at 9600. The talker takes the
// garbled 80 as its record count, and its echo also returns garbled.
TEST_F(Faults, TalkingToTheTalkerAt1200GarblesBothWays) {
    start(partOptions("E9"));
    bootTalker();  // leaves the port at 1200
    ASSERT_TRUE(link->writeByte(0x01));
    ASSERT_TRUE(link->waitReadable(1000));
    std::string got = link->readAll();
    EXPECT_NE(got, "\x01");
    sim::State s = target->snapshot();
    EXPECT_TRUE(s.received.back().garbled);
    EXPECT_EQ(s.received.back().baud, 1200);
    // 01 at 1200 spans two frames at 9600: 80, then 00 with a framing error.
    EXPECT_EQ(s.received.back().seen, (std::vector<uint8_t>{0x80, 0x00}));
    EXPECT_EQ(s.declaredRecords, 0x80) << "the talker read a garbled count";
}

// Default options with echoAll return all 256 byte values at 9600, FF included, and the phase
// never leaves WaitingForStart.
TEST_F(Faults, EchoModeReturnsEveryByteAtAnySpeed) {
    sim::Options o;
    o.echoAll = true;
    start(o);
    openLink(9600);
    for (int b = 0; b < 256; ++b) ASSERT_EQ(exchange(uint8_t(b)), uint8_t(b));
    EXPECT_EQ(target->snapshot().phase, Phase::WaitingForStart);
}

}  // namespace
