// The programmer's part table against the part facts: the connection test's
// jump must land on the part's bootstrap loader, the bootstrap fill must
// match how the part's loader ends a download, and the parts that share a
// talker file must agree on what that talker takes as given.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "parts/parts.h"
#include "programmer/tables.h"

namespace {

// The value of two upper-case hex digits, as SENDHEX sends them; -1 for anything else.
int hexByte(std::string_view s) {
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    if (s.size() != 2 || digit(s[0]) < 0 || digit(s[1]) < 0) return -1;
    return digit(s[0]) * 16 + digit(s[1]);
}

TEST(PartTable, EachRowJumpsToItsPartsLoaderEntryAndFillsOnlyAFixedLengthDownload) {
    for (const prog::PartRow& row : prog::kPartRows) {
        SCOPED_TRACE(std::string(row.name));
        const parts::PartMap* part = parts::findPart(row.name);
        ASSERT_NE(part, nullptr) << "a part the facts do not know";
        EXPECT_EQ(part->name, row.name);
        EXPECT_EQ(hexByte(row.jumpHi), part->loaderEntry >> 8);
        EXPECT_EQ(hexByte(row.jumpLo), part->loaderEntry & 0xFF);
        if (part->endsOnIdle) {
            EXPECT_EQ(row.fillSize, prog::kNoFill);
        } else {
            EXPECT_EQ(row.fillSize, part->ramSize);
            EXPECT_NE(row.fillSize, prog::kNoFill) << "a fill size the exchange would take for no fill";
        }
    }
}

// One talker is assembled for the first of its parts' register block, RAM
// and EEPROM: a second part placing them elsewhere would be programmed wrong.
// Where only one of them has EPROM, the talker tells them apart by Y.
TEST(PartTable, PartsSharingATalkerFileAgreeOnRegistersRamAndEeprom) {
    int shared = 0;
    for (size_t i = 0; i < prog::kPartRows.size(); ++i)
        for (size_t j = i + 1; j < prog::kPartRows.size(); ++j) {
            const prog::PartRow& a = prog::kPartRows[i];
            const prog::PartRow& b = prog::kPartRows[j];
            if (a.talkerFile != b.talkerFile) continue;
            ++shared;
            SCOPED_TRACE(std::string(a.name) + " and " + std::string(b.name));
            const parts::PartMap* pa = parts::findPart(a.name);
            const parts::PartMap* pb = parts::findPart(b.name);
            ASSERT_TRUE(pa && pb);
            EXPECT_EQ(pa->regBase, pb->regBase);
            EXPECT_EQ(pa->ramBase, pb->ramBase);
            EXPECT_EQ(pa->eepromBase, pb->eepromBase);
            EXPECT_EQ(pa->eepromSize, pb->eepromSize);
            if (pa->epromSize != pb->epromSize)
                EXPECT_NE(pa->handOver.y >> 8, pb->handOver.y >> 8)
                    << "the talker tells them apart by the high byte of Y at the hand-over";
        }
    EXPECT_GT(shared, 0) << "the A1 and the 711E9 share PROGE9.MX, the two 811 parts PROGE2.MX";
}

}  // namespace
