// Scripted keys for tests. See headless.h.
#include "pc/headless.h"

#include <cstdio>
#include <cstdlib>

#include "pc/keydecode.h"
#include "pc/machine.h"

namespace pc {

Headless& Headless::key(uint8_t ch, uint8_t scan) {
    steps_.push_back({ch, scan, {}});
    return *this;
}

Headless& Headless::text(std::string_view s) {
    for (unsigned char c : s) key(c, scanCodeOf(c));
    return *this;
}

Headless& Headless::then(Action a) {
    steps_.push_back({0, 0, std::move(a)});
    return *this;
}

Headless& Headless::atPump(uint64_t n, Action a) {
    timed_.emplace_back(n, std::move(a));
    return *this;
}

void Headless::clear() {
    steps_.clear();
    timed_.clear();
    pumps_ = keysFed_ = idlePumps_ = 0;
    idleSince_ = -1;
    beeps_ = 0;
}

void Headless::pump(Machine& m, int timeoutMs) {
    ++pumps_;
    for (size_t i = 0; i < timed_.size();) {
        if (timed_[i].first == pumps_) {
            Action a = std::move(timed_[i].second);
            timed_.erase(timed_.begin() + long(i));
            a(m);
        } else {
            ++i;
        }
    }
    // Feed the next key (running the actions in front of it) only when the
    // program has taken every key handed over before.
    while (!steps_.empty() && !m.keyWaiting()) {
        Step s = std::move(steps_.front());
        steps_.pop_front();
        if (s.action) {
            s.action(m);
            continue;
        }
        m.pushKey(s.ch, s.scan);
        ++keysFed_;
        idlePumps_ = 0;
        idleSince_ = -1;
        return;
    }
    if (!steps_.empty() || m.keyWaiting()) return;  // the program has keys to read

    // Script used up: the program waits for something that will never come.
    if (timeoutMs > 0) m.clock().sleepMicros(int64_t(timeoutMs) * 1000);
    int64_t now = m.clock().monotonicMicros();
    if (idleSince_ < 0) idleSince_ = now;
    ++idlePumps_;
    if (idlePumps_ >= starvePolls_ || now - idleSince_ >= starveMicros_) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "Headless: the key script is used up and the program is still waiting "
                      "(%llu polls, %.1f s of clock time, %llu keys fed)",
                      (unsigned long long)idlePumps_, double(now - idleSince_) / 1e6, (unsigned long long)keysFed_);
        idlePumps_ = 0;
        idleSince_ = -1;
        if (starved_) {
            starved_(why);
        } else {
            std::fprintf(stderr, "%s\n", why);
            std::abort();
        }
    }
}

}  // namespace pc
