// hc11prog's talker as the program carries it, run on the CPU core against
// the part's own devices (sim::Chip): requests go in on the SCI at 9600
// baud, replies are decoded as the host decodes them. Each READ block's
// cost in E cycles is reported; the reply's bytes must leave back to back,
// so the line, not the talker, sets the pace.
#include <gtest/gtest.h>

#include <optional>

#include "hc11prog/protocol.h"
#include "hc11prog/talker_image.h"
#include "sim/chip.h"
#include "sim/core.h"
#include "sim/parts.h"

namespace {

using namespace hc11prog;

constexpr uint8_t kTalkerBaud = 0x30;

uint64_t charCycles(uint8_t baud) {
    static constexpr unsigned kPrescale[] = {1, 3, 4, 13};
    return 10ull * 16 * kPrescale[(baud >> 4) & 3] * (1u << (baud & 7));
}

class Rig final : public sim::Bus {
public:
    explicit Rig(const char* part) : map(*sim::findPart(part)), chip(map, false) {
        chip.log = [this](const std::string& line) { broken.push_back(line); };
        chip.loadRam(map.ramBase, talkerFor(map));
        chip.handOver(charCycles(map.handOver.baud));
        core.vectorBase = 0xBFC0;
        core.s.pc = map.ramBase;
        core.s.sp = map.handOver.sp;
        core.s.x = map.handOver.x;
        core.s.y = map.handOver.y;
        core.s.ccr = map.handOver.ccr;
    }
    const sim::PartMap& map;
    sim::Chip chip;
    sim::Core core{*this};
    std::vector<std::string> broken;
    uint16_t lowestSp = 0xFFFF;
    bool leftRoom = false;

    uint8_t read(uint16_t a) override { return chip.read(a); }
    void write(uint16_t a, uint8_t v) override { chip.write(a, v); }

    struct Exchange {
        ReplyDecoder::State state;
        Frame frame;
        uint64_t firstByteAt = 0, lastByteAt = 0, requestEnd = 0;
        uint64_t widestGap = 0;  // between the ends of two reply characters
    };

    // Sends `request` back to back from `at` (after the talker took 9600
    // baud) and runs until a whole reply is in or a cycle budget is spent.
    Exchange send(const std::vector<uint8_t>& request, uint64_t budget = 1'500'000) {
        const uint64_t c = charCycles(kTalkerBaud);
        uint64_t at = std::max<uint64_t>(chip.now(), 40'000) + c;
        size_t next = 0;
        Exchange ex;
        ReplyDecoder decoder;
        const uint64_t stop = chip.now() + budget;
        uint64_t last = 0;
        while (chip.now() < stop && decoder.state() == ReplyDecoder::State::Incomplete) {
            if (next < request.size() && chip.now() + 4 >= at - c) {
                chip.receive(request[next++], false, at);
                ex.requestEnd = at;
                at += c;
            }
            chip.advance(uint64_t(core.step()));
            lowestSp = std::min(lowestSp, core.s.sp);
            if (core.s.pc < map.ramBase || core.s.pc >= map.ramBase + map.ramSize) leftRoom = true;
            for (const sim::SciChar& ch : chip.takeSent()) {
                if (ex.firstByteAt == 0) ex.firstByteAt = ch.at;
                else ex.widestGap = std::max(ex.widestGap, ch.at - last);
                last = ch.at;
                ex.lastByteAt = ch.at;
                decoder.feed(&ch.value, 1);
            }
        }
        ex.state = decoder.state();
        ex.frame = decoder.frame();
        return ex;
    }
};

struct PartCase {
    const char* part;
    uint16_t readAt;  // memory to read with a preloaded pattern
};
const PartCase kParts[] = {{"A1", 0xB600}, {"A2", 0xF800}, {"E2", 0xF800}, {"E9", 0xD000}, {"D3", 0xF000}};

TEST(Hc11progTalkerCore, PingAnswersWithTheIdOfThePartsTalker) {
    for (const PartCase& pc : kParts) {
        Rig rig(pc.part);
        auto ex = rig.send(encodeRequest(Ping, 0, 0));
        ASSERT_EQ(ex.state, ReplyDecoder::State::Done) << pc.part;
        EXPECT_EQ(ex.frame.code, PingOk) << pc.part;
        auto id = parseId(ex.frame.data);
        ASSERT_TRUE(id) << pc.part;
        EXPECT_EQ(id->version, kTalkerVersion);
        EXPECT_EQ(id->regBase, rig.map.regBase) << pc.part;
        EXPECT_EQ(id->ramBase, rig.map.ramBase) << pc.part;
        EXPECT_TRUE(rig.broken.empty()) << pc.part << ": " << rig.broken.front();
    }
}

TEST(Hc11progTalkerCore, ReadBlocksReturnThePartsCellsBackToBackAtLineSpeed) {
    const uint64_t c = charCycles(kTalkerBaud);
    for (const PartCase& pc : kParts) {
        Rig rig(pc.part);
        for (int i = 0; i < 256; ++i) ASSERT_TRUE(rig.chip.setPromByte(uint16_t(pc.readAt + i), uint8_t(i * 13 + 7)));
        for (int length : {1, 64, kMaxBlock, 255}) {
            const uint16_t at = uint16_t(pc.readAt + (length == 255 ? 1 : 0));
            auto ex = rig.send(encodeRequest(Read, at, uint8_t(length)));
            ASSERT_EQ(ex.state, ReplyDecoder::State::Done) << pc.part << " length " << length;
            EXPECT_EQ(ex.frame.code, ReadOk);
            EXPECT_EQ(ex.frame.address, at);
            ASSERT_EQ(ex.frame.data.size(), size_t(length));
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(ex.frame.data[i], rig.chip.peek(uint16_t(at + i))) << pc.part << " at " << i;
            // The talker keeps the transmitter fed: no reply character waits
            // for the one before it by more than a character time.
            EXPECT_LE(ex.widestGap, c + c / 8) << pc.part << " length " << length;
            const uint64_t cycles = ex.lastByteAt - ex.requestEnd;
            RecordProperty(std::string(pc.part) + "_read_" + std::to_string(length) + "_cycles", std::to_string(cycles));
            std::printf("%s READ %3d bytes: %llu E cycles from the request's last byte to the reply's "
                        "(wire time of the reply %llu)\n",
                        pc.part, length, (unsigned long long)cycles, (unsigned long long)((length + 5) * c));
        }
        EXPECT_FALSE(rig.leftRoom) << pc.part;
        EXPECT_GE(rig.lowestSp, uint16_t(rig.map.ramBase + talkerFor(rig.map).size())) << pc.part << ": the stack ran into the code";
        EXPECT_TRUE(rig.broken.empty()) << pc.part << ": " << rig.broken.front();
    }
}

TEST(Hc11progTalkerCore, DamagedRequestsGetANakReservedOnesARefusalAndStrayBytesAreSkipped) {
    for (const PartCase& pc : kParts) {
        Rig rig(pc.part);
        std::vector<uint8_t> bad = encodeRequest(Read, pc.readAt, 8);
        bad[2] ^= 0x04;
        auto nak = rig.send(bad);
        ASSERT_EQ(nak.state, ReplyDecoder::State::Done) << pc.part;
        EXPECT_EQ(nak.frame.code, Nak) << pc.part;
        EXPECT_TRUE(nak.frame.data.empty());
        for (Cmd reserved : {Cmd::Write, Cmd::Erase, Cmd::Baud, Cmd::Run}) {
            auto r = rig.send(encodeRequest(reserved, pc.readAt, 4));
            ASSERT_EQ(r.state, ReplyDecoder::State::Done) << pc.part;
            EXPECT_EQ(r.frame.code, Refused) << pc.part << " code " << int(reserved);
        }
        // The host's resync zeros, then a request: the zeros are skipped.
        std::vector<uint8_t> resynced(kResync, 0x00);
        for (uint8_t b : encodeRequest(Read, pc.readAt, 2)) resynced.push_back(b);
        auto ok = rig.send(resynced);
        ASSERT_EQ(ok.state, ReplyDecoder::State::Done) << pc.part;
        EXPECT_EQ(ok.frame.code, ReadOk) << pc.part;
        EXPECT_TRUE(rig.broken.empty()) << pc.part << ": " << rig.broken.front();
    }
}

TEST(Hc11progTalkerCore, AHalfRequestIsCompletedByTheResyncZerosAndAnsweredWithANak) {
    Rig rig("E2");
    std::vector<uint8_t> half = encodeRequest(Read, 0xF800, 16);
    half.resize(2);  // the host lost the rest
    for (int i = 0; i < kResync; ++i) half.push_back(0);
    auto ex = rig.send(half);
    ASSERT_EQ(ex.state, ReplyDecoder::State::Done);
    EXPECT_EQ(ex.frame.code, Nak);
    auto after = rig.send(encodeRequest(Read, 0xF800, 16));
    ASSERT_EQ(after.state, ReplyDecoder::State::Done);
    EXPECT_EQ(after.frame.code, ReadOk);
}

}  // namespace
