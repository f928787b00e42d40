// Waiting for allowed keys with scripted typing, and stuffing the BIOS
// keyboard buffer.
#include "util/key_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/bda.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "toolkit/keyboard.h"

namespace {

using namespace pc::bda;
using tk::key::ext;

// Each test resets the one shared machine that `pc::machine()` returns, with a VGA colour adapter,
// the fake clock and the headless front end. Loops over cases call `SetUp` again for the same
// reason: to empty the scripted keys and the BIOS keyboard buffer before each case.
struct KeyQueueTest : ::testing::Test {
    pc::FakeClock clock;
    pc::Headless front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front); }
    // Reads at most one key through `tk::INKEYX` with 0 as its second argument. An empty string
    // means no key was waiting, which the read loops below use as their stop condition.
    std::string inkey() {
        std::string k;
        tk::INKEYX(k, 0);
        return k;
    }
};

// 'x' comes first and is not in "yn", so FETCHKEY consumes and drops it, then takes 'y'. Both the
// returned key and the caller's allowed text come back upper-cased.
TEST_F(KeyQueueTest, FetchKeyWaitsForAnAllowedKeyAndUpperCasesTheAllowedText) {
    front.text("xy");
    std::string allowed = "yn";
    EXPECT_EQ(util::FETCHKEY(allowed), "Y");
    EXPECT_EQ(allowed, "YN");
    EXPECT_TRUE(front.scriptDone()) << "x was read and ignored";
}

// Scan codes are not letters: Ctrl+Left (115, 's') is not Del (83, 'S'),
// and ';' typed is not F1 (59, ';').
TEST_F(KeyQueueTest, FetchKeyNeverTakesAScanCodeForACharacter) {
    // `typed` feeds the front end in order. `want` is what FETCHKEY must return, and
    // `allowedAfter` is the allowed text it leaves behind. In the fourth case "q" becomes "Q"
    // while the F1 entry beside it is left alone.
    struct Case {
        const char* what;
        std::string allowed;
        std::vector<std::pair<uint8_t, uint8_t>> typed;  // (character, scan code)
        std::string want;
        std::string allowedAfter;
    } cases[] = {
        {"Ctrl+Left allowed, Del typed first", ext(pc::scan::kCtrlLeft), {{0, pc::scan::kDel}, {0, pc::scan::kCtrlLeft}},
         ext(pc::scan::kCtrlLeft), ext(pc::scan::kCtrlLeft)},
        {"Del allowed, Ctrl+Left typed first", ext(pc::scan::kDel), {{0, pc::scan::kCtrlLeft}, {0, pc::scan::kDel}},
         ext(pc::scan::kDel), ext(pc::scan::kDel)},
        {"';' allowed, F1 typed first", ";", {{0, pc::scan::kF1}, {';', 0x27}}, ";", ";"},
        {"F1 allowed, ';' typed first", ext(pc::scan::kF1) + "q", {{';', 0x27}, {'q', 0x10}}, "Q",
         ext(pc::scan::kF1) + "Q"},
        {"Home ('G') allowed, g typed first", ext(pc::scan::kHome), {{'g', 0x22}, {0, pc::scan::kHome}},
         ext(pc::scan::kHome), ext(pc::scan::kHome)},
    };
    // The front end's script is cleared as well as the machine, so keys left unread by one case
    // cannot satisfy the next.
    for (const auto& c : cases) {
        SetUp();
        front.clear();
        for (auto [ch, scan] : c.typed) front.key(ch, scan);
        std::string allowed = c.allowed;
        EXPECT_EQ(util::FETCHKEY(allowed), c.want) << c.what;
        EXPECT_EQ(allowed, c.allowedAfter) << c.what << ": scan codes in the allowed text keep their case";
        EXPECT_TRUE(front.scriptDone()) << c.what;
    }
}

TEST_F(KeyQueueTest, FetchExtDropsOrdinaryKeysAndOtherExtendedKeys) {
    // FETCHEXT's allowed text holds bare scan codes, one byte per key, not `ext()` entries. It
    // returns the matching scan code as a number.
    std::string allowed = std::string(1, char(pc::scan::kF1)) + char(pc::scan::kF2);
    // ';' and 'a' are ordinary keys and Up is an extended key not in the list, so all three are
    // read and dropped before F2 matches. `scriptDone` then shows nothing is left over.
    front.key(';', 0x27).ext(pc::scan::kUp).text("a").ext(pc::scan::kF2);
    EXPECT_EQ(util::FETCHEXT(allowed), pc::scan::kF2);
    EXPECT_TRUE(front.scriptDone());
    front.ext(pc::scan::kAltF12);  // scan code A0h: above 127, still positive
    // The allowed byte is built with `char(...)`, which is negative where char is signed. The
    // expected result is still the plain scan code.
    EXPECT_EQ(util::FETCHEXT(std::string(1, char(pc::scan::kAltF12))), pc::scan::kAltF12);
}

TEST_F(KeyQueueTest, AnEmptyAllowedTextReturnsAtOnce) {
    // `keysFed` staying 0 shows that neither routine read the waiting 'a'.
    front.text("a");  // would be taken if the routines waited
    std::string allowed;
    EXPECT_EQ(util::FETCHKEY(allowed), "");
    EXPECT_EQ(util::FETCHEXT(allowed), 0);
    EXPECT_EQ(front.keysFed(), 0u);
}

// Slots are two bytes wide, from offset 30 to offset 60. Head = tail = 60 is an empty buffer whose
// next slot is the last one, so 'A' lands at 60, 'B' wraps to 30, and the tail moves on to 32.
TEST_F(KeyQueueTest, StuffKeyWrapsFromTheLastSlotToTheFirst) {
    pokew(m, kKbdHead, 60);
    pokew(m, kKbdTail, 60);
    util::STUFFKEY("AB");
    EXPECT_EQ(peek(m, 60), 'A');
    EXPECT_EQ(peek(m, 30), 'B');
    EXPECT_EQ(peek(m, kKbdTail), 32);
    EXPECT_EQ(inkey(), "A");
    EXPECT_EQ(inkey(), "B");
    EXPECT_EQ(inkey(), "");
}

// Sixteen slots hold fifteen keys (head = tail means empty): the rest is
// dropped, and keys not yet read survive.
TEST_F(KeyQueueTest, StuffKeyStopsWhenTheBufferIsFull) {
    // 30 and 50 are an empty buffer at the first slot and in the middle. With 14 unread from 58,
    // the stuffed key must wrap. With 15 unread the buffer is already full, so nothing is stuffed.
    struct Case {
        uint16_t start;  // head and tail
        int unread;      // keys already waiting
    } cases[] = {{30, 0}, {50, 0}, {40, 3}, {58, 14}, {30, 15}};
    for (auto c : cases) {
        SetUp();
        pokew(m, kKbdHead, c.start);
        pokew(m, kKbdTail, c.start);
        // Pre-queued keys are '0', '1', … with scan code 02h, and each push must succeed.
        for (int i = 0; i < c.unread; ++i) ASSERT_TRUE(m.pushKey(uint8_t('0' + i), 0x02));
        util::STUFFKEY("abcdefghijklmnopqrstuvwxyz");
        std::string got;
        for (std::string k = inkey(); !k.empty(); k = inkey()) got += k;
        std::string unread;
        for (int i = 0; i < c.unread; ++i) unread += char('0' + i);
        // Keys already waiting come out first, then only as many letters as free slots remain. For
        // example, start 40 with 3 unread gives "012" followed by "abcdefghijkl", which is 12
        // letters.
        EXPECT_EQ(got, unread + std::string("abcdefghijklmnopqrstuvwxyz").substr(0, size_t(15 - c.unread)))
            << "start " << c.start << ", " << c.unread << " unread";
    }
}

TEST_F(KeyQueueTest, StuffedKeysCarryNoScanCode) {
    // Offset 30 is the slot STUFFKEY fills first after a reset. The high byte of its word is the
    // scan code, here set to Up.
    pokew(m, 30, uint16_t(pc::scan::kUp << 8));  // a stale Up left in the first slot
    util::STUFFKEY("\xE0");
    // STUFFKEY writes the whole word, so byte 31 (the scan code) is cleared to 0 rather than left
    // holding Up.
    EXPECT_EQ(peek(m, 31), 0);
    EXPECT_EQ(inkey(), "\xE0") << "character 224 with a stale scan code would read as an extended key";
    // With an empty text the tail stays equal to the head, so the buffer stays empty after the E0h
    // key was read.
    util::STUFFKEY("");
    EXPECT_EQ(peekw(m, kKbdTail), peekw(m, kKbdHead)) << "an empty text changes nothing";
}

}  // namespace
