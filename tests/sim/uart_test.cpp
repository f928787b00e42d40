// Characters across mismatched line speeds, as a UART receiver samples them.
#include <gtest/gtest.h>

#include "sim/uart.h"

namespace {

std::vector<int> values(const std::vector<sim::UartChar>& cs) {
    std::vector<int> v;
    for (const sim::UartChar& c : cs) v.push_back(c.value);
    return v;
}

TEST(Uart, EqualSpeedsDeliverEveryCharacterIntact) {
    for (int baud : {1200, 9600})
        for (int b = 0; b < 256; ++b) {
            auto got = sim::receiveAcrossSpeeds(uint8_t(b), baud, baud);
            ASSERT_EQ(got.size(), 1u) << b;
            EXPECT_EQ(got[0].value, b);
            EXPECT_FALSE(got[0].framingError);
        }
}

TEST(Uart, MismatchedSpeedsGarbleAsTheSamplingDictates) {
    struct Case {
        uint8_t sent;
        int from, to;
        std::vector<int> seen;
        bool framingError;  // of the last character seen
    };
    const Case cases[] = {
        // The bootstrap loader's speed detection: FF at 1200 read at 7812.
        {0xFF, 1200, 7812, {0xC0}, false},
        // A fast character: the start bit is over before the slow receiver checks it.
        {0xFF, 9600, 1200, {}, false},
        // ...unless the line is low at that moment; the rest reads as idle (ones).
        {0x00, 9600, 1200, {0xFF}, false},
        // A slow character spans a fast receiver's whole frame: stop bit low.
        {0x00, 1200, 9600, {0x00}, true},
        // The slow character's data bits show up as further fast characters.
        {0x55, 1200, 9600, {0x80, 0x80, 0x80, 0x80, 0x80}, false},
    };
    for (const Case& c : cases) {
        auto got = sim::receiveAcrossSpeeds(c.sent, c.from, c.to);
        EXPECT_EQ(values(got), c.seen) << std::hex << int(c.sent) << " " << std::dec << c.from << "->" << c.to;
        if (!got.empty()) {
            EXPECT_EQ(got.back().framingError, c.framingError) << int(c.sent);
        }
    }
}

TEST(Uart, NoCharacterAtTheWrongSpeedSurvivesIntact) {
    // Between the programmer's two speeds a mismatch never looks like success.
    for (auto [from, to] : {std::pair{1200, 9600}, std::pair{9600, 1200}})
        for (int b = 0; b < 256; ++b) {
            auto got = sim::receiveAcrossSpeeds(uint8_t(b), from, to);
            bool intact = got.size() == 1 && got[0].value == b && !got[0].framingError;
            EXPECT_FALSE(intact) << b << " " << from << "->" << to;
        }
}

}  // namespace
