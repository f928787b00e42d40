// A program waiting for a key the way the toolkit's callers do: INKEYX in a
// loop until a key comes. No key ever comes here; after the given number of
// seconds it prints the CPU time it used. The headless front end sleeps on
// the real clock during idle turns, as the terminal front end does in poll().
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/headless.h"
#include "pc/machine.h"
#include "toolkit/keyboard.h"

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    pc::HostClock clock;
    pc::Headless front;
    front.setStarvation(~0ull, int64_t(1e15));  // waiting for ever is the point here
    pc::Machine& m = pc::machine();
    m.reset(pc::Adapter::VgaColour, clock, front);

    int64_t end = clock.monotonicMicros() + int64_t(seconds * 1e6);
    std::string key;
    long polls = 0;
    while (clock.monotonicMicros() < end) {
        tk::INKEYX(key, 0);
        ++polls;
        if (!key.empty()) break;
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    std::printf("waited %.1f s, %ld polls, CPU %.3f s = %.2f %% of one core\n", seconds, polls, cpu,
                100.0 * cpu / seconds);
    return 0;
}
