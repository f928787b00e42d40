/*
 * Checks the scripted headless front end. Keys queued with text, enter and ext are fed into the
 * machine's keyboard buffer as it idles, one at a time and only when the buffer is empty. A
 * then-action runs once every key before it has been taken, and an atPump action runs at a given
 * pump count. Once the script is used up, waiting reaches the starvation handler, or aborts with a
 * message when there is none.
 */
#include "pc/headless.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/scancode.h"

namespace {

struct HeadlessTest : ::testing::Test {
    pc::FakeClock clock;
    pc::Headless front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front); }

    // Polls like a program waiting for one key.
    std::pair<int, int> waitKey() {
        uint8_t ch, scan;
        while (!m.popKey(ch, scan)) m.idle();
        return {ch, scan};
    }
};

TEST_F(HeadlessTest, FeedsOneKeyAtATimeAndOnlyIntoAnEmptyBuffer) {
    front.text("ab").enter().ext(pc::scan::kUp);
    m.idle();
    m.idle();
    m.idle();
    EXPECT_EQ(front.keysFed(), 1u) << "the second key must wait until the first is taken";
    // Letters come with their PC scan codes, Enter as 13 with its scan code, and an extended key
    // with character 0.
    const std::pair<int, int> want[] = {{'a', 0x1E}, {'b', 0x30}, {13, pc::scan::kEnter}, {0, pc::scan::kUp}};
    for (auto w : want) EXPECT_EQ(waitKey(), w);
    EXPECT_TRUE(front.scriptDone());
}

TEST_F(HeadlessTest, ActionRunsAfterEveryEarlierKeyWasTaken) {
    int seenAt = -1;
    front.text("xy").then([&](pc::Machine&) { seenAt = int(front.keysFed()); }).text("z");
    waitKey();
    // After x is taken, y is fed but not yet taken, so the action has not run.
    EXPECT_EQ(seenAt, -1);
    waitKey();
    // This extra idle lets the front end see y taken and run the action, with two keys fed by
    // then.
    m.idle();
    EXPECT_EQ(seenAt, 2);
    EXPECT_EQ(waitKey().first, 'z');
}

TEST_F(HeadlessTest, ActionAtAGivenPumpRuns) {
    bool ran = false;
    front.atPump(5, [&](pc::Machine& mm) { ran = true, mm.pushKey('q', 0x10); });
    EXPECT_EQ(waitKey().first, 'q');
    EXPECT_TRUE(ran);
    // The action ran on the fifth pump, and the key it pushed was popped with no further pump.
    EXPECT_EQ(front.pumps(), 5u);
}

TEST_F(HeadlessTest, ProgramWaitingPastTheScriptReachesTheStarvationHandler) {
    std::string why;
    front.onStarved([&](const std::string& w) { why = w; });
    front.text("a");
    uint8_t ch, scan;
    for (int i = 0; i < 100000 && why.empty(); ++i)
        if (!m.popKey(ch, scan)) m.idle();
    EXPECT_NE(why.find("key script is used up"), std::string::npos) << why;
    // Idle pumps with nothing to feed advance the fake clock, so at least 60 seconds of fake time
    // pass within the loop's bound.
    EXPECT_GE(clock.now, 60'000'000) << "sleeping turns advance the fake clock";
}

TEST_F(HeadlessTest, StarvationWithoutAHandlerAbortsWithAMessage) {
    // The limits are set inside the death statement, which runs in a child process, so they change
    // the front end the loop there uses.
    EXPECT_DEATH(
        {
            front.setStarvation(1000, 1'000'000);
            for (;;) m.idle();
        },
        "key script is used up");
}

}  // namespace
