// Host clock: CLOCK_MONOTONIC for intervals, localtime for the date.
#include <ctime>
#include <poll.h>
#include <sys/time.h>

#include "pc/host.h"
#include "pc/machine.h"

namespace pc {

int64_t HostClock::monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

WallTime HostClock::wallTime() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    time_t s = tv.tv_sec;
    localtime_r(&s, &t);
    return WallTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                    t.tm_min,         t.tm_sec,     int(tv.tv_usec / 10000)};
}

void HostClock::sleepMicros(int64_t us) {
    if (us <= 0) return;
    timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
    nanosleep(&ts, nullptr);
}

void NullFrontEnd::pump(Machine& m, int timeoutMs) {
    if (timeoutMs > 0) m.clock().sleepMicros(int64_t(timeoutMs) * 1000);
}

WallTime FakeClock::wallTime() {
    // wall + now, carried through the time of day and the calendar (no months
    // are crossed by the fakes' use: days simply increase).
    WallTime w = wall;
    int64_t hs = (int64_t(w.hour) * 3600 + w.minute * 60 + w.second) * 100 + w.hundredths + now / 10000;
    int64_t days = hs / 8640000;
    hs %= 8640000;
    w.day += int(days);
    w.hour = int(hs / 360000);
    w.minute = int(hs / 6000 % 60);
    w.second = int(hs / 100 % 60);
    w.hundredths = int(hs % 100);
    return w;
}

}  // namespace pc
