/*
 * Tests of the helpers that read the text screen back from video memory: whole screen, a row, one
 * cell's character or attribute, and the cursor from the BIOS data area. Rows and columns count
 * from 1, a row is 160 bytes of character and attribute pairs, and later pages start 4096 bytes
 * on.
 */
#include "pc/screen_readback.h"

#include <gtest/gtest.h>

#include "pc/bda.h"
#include "pc/machine.h"

namespace {

struct ScreenReadbackTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front); }
};

TEST_F(ScreenReadbackTest, ScreenReadsBackTextAttributesAndCursor) {
    m.pokew(0xB800, 0, 0x1E41);                   // 'A' yellow on blue at 1,1
    // Row 3, column 4 lies at (3-1)*160 + (4-1)*2 = 326.
    m.pokew(0xB800, 160 * 2 + 2 * 3, 0x0742);     // 'B' at 3,4
    // The column byte comes first and the row byte next, both from 0, so 9 and 4 mean row 5,
    // column 10.
    pc::bda::poke(m, pc::bda::kCursorPos, 9), pc::bda::poke(m, pc::bda::kCursorPos + 1, 4);  // cursor at row 5, column 10
    // Trailing blanks and blank rows after the last text are dropped.
    EXPECT_EQ(pc::screenText(m), "A\n\n   B");
    EXPECT_EQ(pc::attrAt(m, 1, 1), 0x1E);
    // Two hex digits per cell; the untouched second cell reads attribute 00.
    EXPECT_EQ(pc::attrRowHex(m, 1).substr(0, 4), "1E00");
    // rowText keeps a row at its full 80 characters.
    EXPECT_EQ(pc::rowText(m, 3).size(), 80u);
    EXPECT_EQ(pc::cursor(m), std::make_pair(5, 10));
}

TEST_F(ScreenReadbackTest, MonochromeProfileIsReadFromB000) {
    m.reset(pc::Adapter::Mda, clock, front);
    m.pokew(0xB000, 0, 0x0758);
    EXPECT_EQ(pc::charAt(m, 1, 1), 'X');
}

TEST_F(ScreenReadbackTest, CellsOfALaterPageLieFourKilobytesOnAndPageZeroIsTheDefault) {
    m.pokew(0xB800, 4096 + 160 + 2 * 4, 0x3143);  // 'C' cyan on blue at 2,5 of page 1
    m.pokew(0xB800, 160 + 2 * 4, 0x0744);         // 'D' at 2,5 of page 0
    EXPECT_EQ(pc::charAt(m, 2, 5, 1), 'C');
    EXPECT_EQ(pc::attrAt(m, 2, 5, 1), 0x31);
    EXPECT_EQ(pc::charAt(m, 2, 5), 'D');
    EXPECT_EQ(pc::attrAt(m, 2, 5, 0), 0x07);
}

}  // namespace
