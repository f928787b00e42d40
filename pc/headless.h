// A front end for tests: keys come from a script. The screen is read back
// with pc/screen_readback.h.
//
// The script is a list of steps: keys (character, scan code) and actions.
// pump() hands over ONE key, and only when the BIOS keyboard buffer is empty,
// the way a user types one key at a time (so KBCLEAR never eats the script).
// An action step runs once every earlier key has been taken by the program.
//
// When the script is used up and the program keeps polling, the front end
// sleeps on the machine's clock (a FakeClock simply advances) and, after a
// generous run of such polls, calls the starvation handler. The default one
// prints what happened and aborts, so a test that forgot a key fails loudly
// instead of hanging.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/host.h"
#include "pc/scancode.h"

namespace pc {

class Machine;

class Headless final : public FrontEnd {
public:
    using Action = std::function<void(Machine&)>;

    // ---- the key script (each returns *this, so calls chain) ----
    Headless& key(uint8_t ch, uint8_t scan);  // any key as the BIOS stores it
    Headless& text(std::string_view s);       // ordinary characters, with their scan codes
    Headless& enter() { return key(13, scan::kEnter); }
    Headless& esc() { return key(27, scan::kEsc); }
    Headless& backspace() { return key(8, scan::kBackspace); }
    Headless& tab() { return key(9, scan::kTab); }
    Headless& ext(uint8_t scan) { return key(0, scan); }  // extended key: code 0 + scan code
    Headless& line(std::string_view s) { return text(s).enter(); }
    // Runs when the program has taken every key scripted before it.
    Headless& then(Action a);
    // Runs at the given pump (counted from 1 since construction or clear()).
    Headless& atPump(uint64_t n, Action a);

    void clear();                       // forget the script and the counters
    size_t pendingSteps() const { return steps_.size(); }
    bool scriptDone() const { return steps_.empty(); }
    uint64_t pumps() const { return pumps_; }
    uint64_t keysFed() const { return keysFed_; }
    int beeps() const { return beeps_; }

    // After this many pumps in a row with the script used up (or this much
    // clock time, whichever comes first) the starvation handler runs.
    void setStarvation(uint64_t polls, int64_t micros) { starvePolls_ = polls, starveMicros_ = micros; }
    void onStarved(std::function<void(const std::string& why)> h) { starved_ = std::move(h); }

    void pump(Machine& m, int timeoutMs) override;
    void beep() override { ++beeps_; }

private:
    struct Step {
        uint8_t ch = 0, scan = 0;
        Action action;  // set for an action step
    };
    std::deque<Step> steps_;
    std::vector<std::pair<uint64_t, Action>> timed_;
    uint64_t pumps_ = 0, keysFed_ = 0, idlePumps_ = 0;
    int64_t idleSince_ = -1;
    int beeps_ = 0;
    uint64_t starvePolls_ = 200000;
    int64_t starveMicros_ = 60'000'000;
    std::function<void(const std::string&)> starved_;
};

}  // namespace pc
