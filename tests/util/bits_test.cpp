// Testing, inverting, clearing and setting single bits of a 16-bit integer.
#include "util/bits.h"

#include <gtest/gtest.h>

namespace {

// Each row gives all four expected results: test gives -1 or 0, the others the changed value. Bits
// 15 and up (15, 100, 32767) all address the sign bit, so 0 with bit 100 flips to -32768.
TEST(Bits, EachRoutineActsOnTheAddressedBitAndBitsFromFifteenUpMeanTheSignBit) {
    struct Case {
        int16_t value, bit;
        int16_t test, flip, clear, set;
    } cases[] = {
        {-1, 15, -1, 32767, 32767, -1},
        {-1, 0, -1, -2, -2, -1},
        {0, 15, 0, -32768, 0, -32768},
        {0, 100, 0, -32768, 0, -32768},
        {-32768, 32767, -1, 0, 0, -32768},
        {5, 2, -1, 1, 1, 5},
        {5, 1, 0, 7, 5, 7},
        {0x4000, 14, -1, 0, 0, 0x4000},
        {-32768, 14, 0, -16384, -32768, -16384},
        {-32768, 0, 0, -32767, -32768, -32767},
        // A negative bit number addresses no bit.
        {123, -1, 0, 123, 123, 123},
        {-1, -32768, 0, -1, -1, -1},
    };
    for (const auto& c : cases) {
        // The trace labels any failure inside the loop with the row's value and bit.
        SCOPED_TRACE(::testing::Message() << "value " << c.value << " bit " << c.bit);
        EXPECT_EQ(util::BITTEST(c.value, c.bit), c.test);
        EXPECT_EQ(util::BITFLIP(c.value, c.bit), c.flip);
        EXPECT_EQ(util::BITCLEAR(c.value, c.bit), c.clear);
        EXPECT_EQ(util::BITSET(c.value, c.bit), c.set);
    }
}

TEST(Bits, SetClearAndFlipAgreeWithTestOnBitsZeroToFourteenOfManyValues) {
    for (int v = -300; v <= 300; ++v) {
        for (int16_t bit = 0; bit <= 14; ++bit) {
            // v*97 for v from -300 to 300 stays within -29100..29100, so the cast keeps every
            // value; the expected bit comes from an unsigned shift, so negative values are checked
            // without sign extension.
            int16_t value = int16_t(v * 97);
            bool set = (uint16_t(value) >> bit) & 1;
            EXPECT_EQ(util::BITTEST(value, bit), set ? -1 : 0);
            EXPECT_EQ(util::BITTEST(util::BITSET(value, bit), bit), -1);
            EXPECT_EQ(util::BITTEST(util::BITCLEAR(value, bit), bit), 0);
            EXPECT_EQ(util::BITFLIP(util::BITFLIP(value, bit), bit), value);
        }
    }
}

}  // namespace
