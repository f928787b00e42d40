// Keys, the error buzz, the speaker and tick delays.
#include "toolkit/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/port_trace.h"
#include "pc/scancode.h"
#include "pc/speaker.h"
#include "toolkit/sound.h"

namespace {

// Each test gets a freshly reset colour machine on a fake clock, so any waiting the toolkit does
// shows up as a change in clock.now rather than as real time passing.
struct KeyboardTest : ::testing::Test {
    pc::FakeClock clock;
    pc::Headless front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front); }
    std::string poll() {
        // Starts as "junk" so that an empty result proves INKEYX overwrote the string instead of
        // leaving it as it was.
        std::string k = "junk";
        tk::INKEYX(k, 7);
        return k;
    }
};

TEST_F(KeyboardTest, EmptyPollGivesAnEmptyStringAtOnce) {
    int64_t t0 = clock.now;
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(clock.now, t0) << "a single poll must not sleep";
}

// A key with an ordinary character comes back as that one character. A key whose character is 0 or
// 0xE0 comes back as the two-character form built by tk::key::ext. The exception is 0xE0 with scan
// code 0, which is the plain character 224.
TEST_F(KeyboardTest, KeysComeBackAsOneOrTwoCharacterStrings) {
    struct Case {
        uint8_t ch, scan;
        std::string want;
    } cases[] = {
        {'a', 0x1E, "a"},
        {'A', 0x1E, "A"},
        {13, pc::scan::kEnter, "\r"},
        {27, pc::scan::kEsc, "\x1b"},
        {0, pc::scan::kUp, tk::key::ext(pc::scan::kUp)},
        {0, pc::scan::kCtrlEnd, tk::key::ext(pc::scan::kCtrlEnd)},
        {0xE0, pc::scan::kUp, tk::key::ext(pc::scan::kUp)},  // grey Up of the enhanced keyboard
        {0xE0, 0, std::string(1, char(0xE0))},     // character 224 typed with Alt
    };
    // Each key is pushed and then polled on its own, so a key left unread would show up as the
    // wrong answer for the next case.
    for (const auto& c : cases) {
        m.pushKey(c.ch, c.scan);
        EXPECT_EQ(poll(), c.want) << int(c.ch) << "/" << int(c.scan);
    }
}

TEST_F(KeyboardTest, ClearDiscardsTypedAheadKeysButNotKeysTypedLater) {
    // Plain and extended keys are mixed, so KBCLEAR must empty both kinds from the buffer.
    m.pushKey('x', 0x2D), m.pushKey(0, pc::scan::kUp), m.pushKey('y', 0x15);
    tk::KBCLEAR();
    EXPECT_FALSE(m.keyWaiting());
    tk::KBCLEAR();  // nothing waiting: returns at once
    front.text("z");
    tk::KBCLEAR();  // the scripted key arrives only after the buffer was empty
    std::string k;
    // Loops because the scripted z has not reached the buffer yet; it must still arrive after the
    // KBCLEAR calls.
    do tk::INKEYX(k, 0);
    while (k.empty());
    EXPECT_EQ(k, "z");
}

TEST_F(KeyboardTest, ErrorBuzzSoundsTwoPitchesInOrderTimedByTheClockAndRestoresTheSpeaker) {
    // Port 0x61 is given a known value first, so the final check can show that ERRBUZZ puts back
    // exactly what it found.
    m.out(0x61, 0x30);
    int64_t t0 = clock.now;
    tk::ERRBUZZ();
    ASSERT_EQ(pc::speaker(m).tones().size(), 2u);
    EXPECT_EQ(pc::speaker(m).tones()[0].divisor, 1331);
    EXPECT_EQ(pc::speaker(m).tones()[1].divisor, 1587);
    // The order of the two tones is checked by their timestamps, not only by their places in the
    // list.
    EXPECT_GT(pc::speaker(m).tones()[1].atMicros, pc::speaker(m).tones()[0].atMicros);
    int64_t took = clock.now - t0;
    EXPECT_GE(took, 20'000);
    EXPECT_LE(took, 150'000) << "must not hold up typing";
    EXPECT_EQ(m.in(0x61), 0x30);
    EXPECT_EQ(pc::speaker(m).mode(), 0xB6);
}

// Each divisor is 1193180 divided by the frequency, rounded to the nearest whole number. For
// example 1193180/440 = 2711.8 gives 2712 and 1193180/20000 = 59.7 gives 60. At 1 Hz the result
// would be 1193180, so it is held at 65535.
TEST_F(KeyboardTest, ToneLoadsTheDivisorForTheFrequency) {
    struct Case {
        float freq;
        uint16_t divisor;
    } cases[] = {{1000, 1193}, {440, 2712}, {1193180.0f / 511.6f, 512}, {20000, 60}, {1, 65535}};
    tk::SPKRON();
    for (auto c : cases) {
        tk::TONE(c.freq);
        EXPECT_EQ(pc::speaker(m).divisor(), c.divisor) << c.freq;
    }
    EXPECT_TRUE(pc::speaker(m).on());
    // A zero, negative or NaN frequency leaves the last divisor in place, which is 65535 from the
    // 1 Hz case.
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        tk::TONE(bad);
        EXPECT_EQ(pc::speaker(m).divisor(), 65535) << bad << " must change nothing";
    }
    tk::SPKROFF();
    EXPECT_FALSE(pc::speaker(m).on());
}

TEST_F(KeyboardTest, ToneWritesLowThenHighByte) {
    std::vector<uint8_t> written;
    auto trace = std::make_unique<pc::PortTrace>(m, [&](uint16_t port, bool write, uint8_t v) {
        if (write && port == 0x42) written.push_back(v);
    });
    tk::TONE(1000);
    trace.reset();
    // 1000 Hz gives divisor 1193 = 0x04A9, so the low byte 169 must reach port 0x42 before the
    // high byte 4.
    EXPECT_EQ(written, (std::vector<uint8_t>{169, 4}));
}

TEST_F(KeyboardTest, TickDelayWaitsForTheTicksOnTheClock) {
    struct Case {
        double ticks;
        int64_t minMicros, maxMicros;
    } cases[] = {{0, 0, 0}, {-3, 0, 0}, {std::nan(""), 0, 0}, {1, 1, 120'000}, {18, 930'000, 1'100'000}};
    for (auto c : cases) {
        int64_t t0 = clock.now;
        tk::TICKDELY(c.ticks);
        EXPECT_GE(clock.now - t0, c.minMicros) << c.ticks;
        EXPECT_LE(clock.now - t0, c.maxMicros) << c.ticks;
    }
}

TEST_F(KeyboardTest, TickDelayEndsAcrossMidnight) {
    // Because the wall time is half a second before midnight, the BIOS tick count wraps during the
    // 36-tick delay, and the delay must still end after about two seconds of clock time.
    clock.wall = {2026, 3, 1, 23, 59, 59, 50};  // half a second before midnight
    m.reset(pc::Adapter::VgaColour, clock, front);
    int64_t t0 = clock.now;
    tk::TICKDELY(36);  // about two seconds
    // A count below 40 after the call shows that it restarted from zero once midnight passed.
    EXPECT_LT(m.ticks(), 40u) << "the counter rolled over";
    EXPECT_GE(clock.now - t0, 1'900'000);
    EXPECT_LE(clock.now - t0, 2'200'000);
}

}  // namespace
