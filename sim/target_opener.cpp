// The simulated target's opener watch: with resetOnNewOpener, from an open
// of the slave until the opener is known, no byte is taken from the line;
// an opener other than the last program resets the part.
#include "sim/internal/target_loop.h"

#include <unistd.h>

namespace sim {
using namespace detail;

void Target::Loop::OpenerWatch::take() {
    if (t_.openWatch_ < 0) return;
    char events[4096];
    bool seen = false;
    while (::read(t_.openWatch_, events, sizeof events) > 0) seen = true;
    if (seen && !pending_) {
        pending_ = true;
        looks_ = 0;
        nextLook_ = nowNs();
    }
}

pid_t Target::Loop::OpenerWatch::judge(bool final) {
    for (pid_t pid : openersOf(t_.slavePath_)) {
        if (pid == lastOpener_) continue;
        const pid_t previous = lastOpener_;
        lastOpener_ = pid;
        pending_ = false;
        nextLook_ = -1;
        return previous != 0 ? pid : 0;
    }
    if (final) {
        pending_ = false;
        nextLook_ = -1;
    } else {
        nextLook_ = ++looks_ < kLooks ? nowNs() + kLookNs : -1;
    }
    return 0;
}

}  // namespace sim
