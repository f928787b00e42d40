// The exploding box on a headless machine: each frame is caught on the screen
// at the moment its tone is set (a watch on port 42h), then the finished box,
// its inside text, title and shadow are read back.
#include "entry/explbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bda.h"
#include "pc/port_trace.h"
#include "pc/speaker.h"
#include "tests/support/menu_test_support.h"
#include "toolkit/sound.h"

namespace {

using menutest::cells;

// Three different attribute bytes, so reading a single cell tells frame, inside fill and title
// apart.
constexpr int16_t kFrameAttr = 0x1F, kFill = 0x17, kTitleAttr = 0x4E;

struct Rect {
    int top, left, bottom, right;
    bool operator==(const Rect&) const = default;
};

// The fields mirror EXPLBOX's arguments, and run passes them in that order; the defaults give a
// box on rows 5-15, columns 21-60, with sound. SetUp resets only the machine, so these fields keep
// whatever an earlier case set.
struct ExplboxTest : menutest::MachineTest {
    int16_t top = 5, left = 21, bottom = 15, right = 60, style = 2, sound = 1;
    int16_t shadowChar = 0, shadowAttr = 0, titleAttr = kTitleAttr, lineCount = 0;
    float delay = 0;
    std::string title;
    pc::Array<std::string> lines{0, 25};

    // One entry per tone set: the divisor and the screen at that moment.
    struct Shot {
        uint16_t divisor;
        std::vector<std::string> rows;  // rows 1-25, characters as menutest::cells shows them
    };
    std::vector<Shot> shots;
    int portWrites = 0;

    // Every port write is counted. Writes to port 42h come in pairs: the first byte waits in
    // pending, and the screen is captured when the second arrives.
    void run() {
        int pending = -1;
        pc::PortTrace trace(m, [&](uint16_t port, bool write, uint8_t value) {
            if (!write) return;
            ++portWrites;
            if (port != 0x42) return;
            if (pending < 0) {
                pending = value;
                return;
            }
            // The first byte written is the low half: 0x1B and then 0x03 give 795.
            Shot s{uint16_t(pending | value << 8), {}};
            for (int r = 1; r <= 25; ++r) s.rows.push_back(cells(r, 1, 80));
            shots.push_back(s);
            pending = -1;
        });
        entry::EXPLBOX(top, left, bottom, right, delay, style, kFrameAttr, kFill, shadowChar, shadowAttr, title,
                       titleAttr, sound, lines, lineCount);
    }
    // Reads B800:0000-0FFF, the character and attribute bytes of the whole first text page, so a
    // comparison also catches changed attributes.
    std::vector<uint8_t> page0() {
        std::vector<uint8_t> v;
        for (int i = 0; i < 4096; ++i) v.push_back(m.peek(0xB800, uint16_t(i)));
        return v;
    }
};

// The double frame (r1, c1)-(r2, c2) stands on the screen rows and the ring of
// cells just outside it is still blank (no larger frame drawn yet).
::testing::AssertionResult frameShown(const std::vector<std::string>& rows, Rect f) {
    // Rows and columns are 1-based here and the strings are 0-based. The ring checks below read
    // one row and one column outside the frame, so f must stay clear of the screen's edges.
    auto at = [&](int r, int c) { return rows[size_t(r - 1)][size_t(c - 1)]; };
    const int w = f.right - f.left;
    // For the first frame {9, 40, 10, 41}, w is 1 and across is just "++".
    const std::string across = "+" + std::string(size_t(w - 1), '-') + "+";
    if (rows[size_t(f.top - 1)].substr(size_t(f.left - 1), size_t(w + 1)) != across ||
        rows[size_t(f.bottom - 1)].substr(size_t(f.left - 1), size_t(w + 1)) != across)
        return ::testing::AssertionFailure() << "top or bottom border missing:\n"
                                             << rows[size_t(f.top - 1)] << "\n" << rows[size_t(f.bottom - 1)];
    for (int r = f.top + 1; r < f.bottom; ++r)
        if (at(r, f.left) != '|' || at(r, f.right) != '|')
            return ::testing::AssertionFailure() << "side missing on row " << r << ": " << rows[size_t(r - 1)];
    for (int c = f.left - 1; c <= f.right + 1; ++c)
        if (at(f.top - 1, c) != ' ' || at(f.bottom + 1, c) != ' ')
            return ::testing::AssertionFailure() << "something drawn above or below, column " << c;
    for (int r = f.top; r <= f.bottom; ++r)
        if (at(r, f.left - 1) != ' ' || at(r, f.right + 1) != ' ')
            return ::testing::AssertionFailure() << "something drawn beside, row " << r;
    return ::testing::AssertionSuccess();
}

// Each frame adds one row above and below and four columns on each side, starting from rows 9-10.
// The fifth frame jumps straight to the full box. The divisors fall, so the pitch rises; 795 gives
// about 1500 Hz from the timer's 1193182 Hz input.
TEST_F(ExplboxTest, FramesGrowFromTheMiddleOneRowEachWithARisingTone) {
    run();
    const std::vector<Rect> frames = {{9, 40, 10, 41}, {8, 36, 11, 45}, {7, 32, 12, 49}, {6, 28, 13, 53},
                                      {5, 21, 15, 60}};
    const std::vector<uint16_t> divisors = {795, 723, 663, 612, 568};
    ASSERT_EQ(shots.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(shots[k].divisor, divisors[k]) << "frame " << k + 1;
        EXPECT_TRUE(frameShown(shots[k].rows, frames[k])) << "frame " << k + 1;
    }
    EXPECT_FALSE(pc::speaker(m).on()) << "the speaker is switched off at the end";
    // When drawing ends, the inside of the box (columns 22-59 of rows 6-14) holds only blanks in
    // the fill attribute.
    for (int r = 6; r <= 14; ++r) EXPECT_EQ(cells(r, 22, 38), std::string(38, ' ')) << "row " << r;
    EXPECT_EQ(menutest::attr(10, 30), kFill);
    EXPECT_EQ(menutest::attr(5, 21), kFrameAttr);
}

// The speaker is switched on first, so the check shows that EXPLBOX turns it off even when it
// plays nothing.
TEST_F(ExplboxTest, WithoutSoundNoToneIsSetAndTheSpeakerIsStillSwitchedOff) {
    tk::SPKRON();
    sound = 0;
    run();
    EXPECT_TRUE(shots.empty());
    EXPECT_FALSE(pc::speaker(m).on());
    EXPECT_TRUE(frameShown([&] {
        std::vector<std::string> rows;
        for (int r = 1; r <= 25; ++r) rows.push_back(cells(r, 1, 80));
        return rows;
    }(), {5, 21, 15, 60}));
}

TEST_F(ExplboxTest, InsideTextStandsAtItsFinalColumnsInEveryFrame) {
    // With lineCount 14, only lines up to index 14 are shown; lines[15] checks that the count, not
    // the array, sets the limit. Each index equals the screen row on which the line lands in this
    // box.
    lineCount = 14;
    lines[6] = "first line of the inside text, long enough to be cut at the frame";
    lines[9] = "middle";
    lines[10] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFG";
    lines[14] = "row 14";
    lines[15] = "beyond lineCount: never shown";
    run();
    ASSERT_EQ(shots.size(), 5u);
    // Inside column c of the full box shows character c - (left + 2) of the
    // line; the first inner column of each frame is a blank, and so is the
    // last one when the line ends before it.
    auto want = [&](int row, int col) {
        const std::string line = row <= lineCount ? lines[row] : "";
        const int k = col - (left + 2);
        return k >= 0 && k < int(line.size()) ? line[size_t(k)] : ' ';
    };
    const std::vector<Rect> frames = {{8, 36, 11, 45}, {7, 32, 12, 49}, {6, 28, 13, 53}, {5, 21, 15, 60}};
    for (size_t k = 0; k < frames.size(); ++k) {
        const Rect f = frames[k];
        const auto& rows = shots[k + 1].rows;
        EXPECT_TRUE(frameShown(rows, f)) << "frame " << k + 2;
        for (int r = f.top + 1; r < f.bottom; ++r) {
            // got holds the frame's inner columns. Example: in frame {8, 36, 11, 45}, row 10,
            // column 37 is blank and column 38 shows character 38 - 23 = 15 of lines[10], which is
            // 'f'.
            std::string got = rows[size_t(r - 1)].substr(size_t(f.left), size_t(f.right - f.left - 1)), expect;
            for (int c = f.left + 1; c < f.right; ++c)
                expect += c == f.left + 1 ? ' ' : want(r, c);
            EXPECT_EQ(got, expect) << "frame " << k + 2 << " row " << r;
        }
    }
    // In the full box the text starts at column 23, after one blank. The 38 inner columns hold 37
    // characters, so longer lines are cut at the border.
    EXPECT_EQ(cells(6, 21, 40), "| first line of the inside text, long e|");
    EXPECT_EQ(cells(10, 21, 40), "| 0123456789abcdefghijklmnopqrstuvwxyzA|");
    EXPECT_EQ(cells(14, 21, 40), "| row 14                               |");
    EXPECT_EQ(cells(15, 21, 40), "+--------------------------------------+");
    EXPECT_EQ(menutest::attr(6, 23), kFill);
}

TEST_F(ExplboxTest, TitleIsShownOnlyWhenItFitsWithItsBracketsAndANonZeroAttribute) {
    const std::string fits(33, 'T');  // "[ " + 33 + " ]" = 37 = right - left - 2: ends beside the corner
    struct Case {
        std::string title;
        int16_t attr;
        std::string topRow;
    } cases[] = {
        {fits, kTitleAttr, "+-[ " + fits + " ]+"},
        {fits + "x", kTitleAttr, "+" + std::string(38, '-') + "+"},
        {"Parts", kTitleAttr, "+-[ Parts ]----------------------------+"},
        {"Parts", 0, "+" + std::string(38, '-') + "+"},
        {"", kTitleAttr, "+" + std::string(38, '-') + "+"},
    };
    // Each case resets the machine so the previous title is gone. In the fitting case the 37
    // characters of the bracketed title end just beside the right corner; one more character drops
    // the title altogether.
    for (const auto& c : cases) {
        SetUp();
        title = c.title;
        titleAttr = c.attr;
        sound = 0;
        run();
        EXPECT_EQ(cells(5, 21, 40), c.topRow) << c.title << " / " << c.attr;
        // The title attribute is checked only when a title was drawn.
        if (c.topRow[2] == '[') {
            EXPECT_EQ(menutest::attr(5, 23), kTitleAttr);
        }
    }
}

// The cases cover a positive product, a zero on either side and a negative character. The shadow
// lies one row down and two columns right: columns 61-62 on rows 6-16, and row 16 from column 23
// to 62.
TEST_F(ExplboxTest, ShadowIsDrawnWhenCharacterTimesAttributeIsPositive) {
    struct Case {
        int16_t ch, attr;
        bool drawn;
    } cases[] = {{177, 8, true}, {177, 0, false}, {177, 240, true}, {0, 8, false}, {-177, 8, false}};
    for (const auto& c : cases) {
        SetUp();
        shadowChar = c.ch;
        shadowAttr = c.attr;
        sound = 0;
        run();
        const std::string col61 = c.drawn ? "__" : "  ";
        for (int r = 6; r <= 16; ++r) EXPECT_EQ(cells(r, 61, 2), col61) << c.ch << "/" << c.attr << " row " << r;
        EXPECT_EQ(cells(5, 61, 2), "  ") << "no shadow beside the top row";
        EXPECT_EQ(cells(16, 21, 42), std::string(2, ' ') + (c.drawn ? std::string(40, '_') : std::string(40, ' ')))
            << c.ch << "/" << c.attr;
        if (c.drawn) {
            EXPECT_EQ(menutest::attr(16, 40), uint8_t(c.attr));
        }
    }
}

TEST_F(ExplboxTest, ShortBoxesDrawTheFullBoxAsTheirOnlyFrame) {
    struct Case {
        int16_t top, bottom;
    } cases[] = {{5, 7}, {6, 9}, {6, 7}, {5, 6}, {5, 5}, {6, 6}};
    for (const auto& c : cases) {
        SetUp();
        // shots must be cleared here because SetUp does not touch it. sound stays 1, so each short
        // box sets exactly one tone, at the first divisor.
        shots.clear();
        top = c.top;
        bottom = c.bottom;
        left = 10;
        right = 30;
        run();
        ASSERT_EQ(shots.size(), 1u) << c.top << "-" << c.bottom;
        EXPECT_EQ(shots[0].divisor, 795) << "1500 Hz";
        const std::string across = "+" + std::string(19, '-') + "+";
        EXPECT_EQ(cells(c.top, 10, 21), across) << c.top << "-" << c.bottom;
        if (c.bottom > c.top) {
            EXPECT_EQ(cells(c.bottom, 10, 21), across) << c.top << "-" << c.bottom;
        }
        for (int r = c.top + 1; r < c.bottom; ++r) EXPECT_EQ(cells(r, 10, 21), "|" + std::string(19, ' ') + "|");
        // The rows above and below stay blank, even for a single-row box.
        EXPECT_EQ(cells(c.top - 1, 10, 21), std::string(21, ' '));
        EXPECT_EQ(cells(c.bottom + 1, 10, 21), std::string(21, ' '));
        EXPECT_FALSE(pc::speaker(m).on());
    }
}

// The second call swaps both pairs of corners, and the whole page, attributes included, must come
// out byte for byte the same.
TEST_F(ExplboxTest, ReversedCornersDrawTheSameBox) {
    sound = 0;
    shadowChar = 177;
    shadowAttr = 8;
    title = "T";
    run();
    const std::vector<uint8_t> ordered = page0();
    SetUp();
    top = 15, bottom = 5, left = 60, right = 21;
    run();
    EXPECT_EQ(page0(), ordered);
}

// Each case puts one edge outside rows 1-25 or columns 1-80. Sound stays on, so a portWrites of
// zero also shows that no tone was started.
TEST_F(ExplboxTest, BoxOffTheScreenDrawsNothingAndTouchesNoPort) {
    struct Case {
        int16_t top, left, bottom, right;
    } cases[] = {{0, 10, 10, 30}, {5, 0, 10, 30}, {5, 10, 26, 30}, {5, 10, 10, 81}, {-3, -8, 10, 30}};
    for (const auto& c : cases) {
        SetUp();
        portWrites = 0;
        shots.clear();
        top = c.top, left = c.left, bottom = c.bottom, right = c.right;
        shadowChar = 177;
        shadowAttr = 8;
        title = "T";
        const std::vector<uint8_t> before = page0();
        run();
        EXPECT_EQ(page0(), before) << c.top << " " << c.left << " " << c.bottom << " " << c.right;
        EXPECT_EQ(portWrites, 0);
    }
}

TEST_F(ExplboxTest, ShadowCellsPastTheScreenEdgeAreLeftOut) {
    sound = 0;
    shadowChar = 177;
    shadowAttr = 8;
    // Shadow one column wide at column 80; column 81 would be column 1 of the next row.
    top = 10, left = 50, bottom = 24, right = 79;
    run();
    for (int r = 11; r <= 25; ++r) {
        EXPECT_EQ(cells(r, 80, 1), "_") << "row " << r;
        EXPECT_EQ(cells(r, 1, 1), " ") << "row " << r;
    }
    EXPECT_EQ(cells(25, 52, 28), std::string(28, '_'));
    // Box down to row 25: the shadow row would be row 26, past the page.
    SetUp();
    top = 10, left = 10, bottom = 25, right = 30;
    // Bytes from 4000 on lie past the page's 25 rows. The range runs 200 bytes beyond the
    // 4096-byte page, so a shadow row written at row 26 would show up.
    std::vector<uint8_t> beyond;
    for (int i = 4000; i < 4096 + 200; ++i) beyond.push_back(m.peek(0xB800, uint16_t(i)));
    run();
    for (int i = 4000; i < 4096 + 200; ++i)
        EXPECT_EQ(m.peek(0xB800, uint16_t(i)), beyond[size_t(i - 4000)]) << "byte " << i;
    // The side shadow in columns 31-32 still runs down to row 25.
    for (int r = 11; r <= 25; ++r) EXPECT_EQ(cells(r, 31, 2), "__") << "row " << r;
}

TEST_F(ExplboxTest, EachFrameWaitsTheDelayInClockTicks) {
    auto ticks = [&] {
        // The BIOS tick count is 32 bits, kept as two words with the low word first.
        return pc::bda::peekw(m, pc::bda::kTickCount) | uint32_t(pc::bda::peekw(m, pc::bda::kTickCount + 2)) << 16;
    };
    sound = 0;
    delay = 2;
    const uint32_t start = ticks();
    run();
    // Five frames, each waiting until the counter has moved on two ticks.
    EXPECT_GE(ticks() - start, 10u);
    // The upper bound allows two ticks beyond the ten that five frames need.
    EXPECT_LE(ticks() - start, 12u);
}

}  // namespace
