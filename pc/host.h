// Interfaces through which the PC model reaches the host. Chosen at reset;
// tests pass fakes (a settable clock, a scripted front end).
#pragma once
#include <cstdint>

namespace pc {

class Machine;

// Wall-clock date and time of the host, local time.
struct WallTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in microseconds; only differences matter.
    virtual int64_t monotonicMicros() = 0;
    virtual WallTime wallTime() = 0;
    // Sleep for up to the given time. A fake clock advances instead.
    virtual void sleepMicros(int64_t us) = 0;
};

// The real host clock.
class HostClock final : public Clock {
public:
    int64_t monotonicMicros() override;
    WallTime wallTime() override;
    void sleepMicros(int64_t us) override;
};

// A clock that only moves when told to (or when slept on).
class FakeClock final : public Clock {
public:
    int64_t now = 0;
    WallTime wall{};  // wall time at now == 0
    int64_t monotonicMicros() override { return now; }
    WallTime wallTime() override;  // wall + now
    void sleepMicros(int64_t us) override { now += us; }
};

// What shows the machine to a user (or to a test).
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // A turn for the front end: show the screen if it changed and move waiting
    // input into the keyboard buffer. May wait up to timeoutMs for input
    // (0: do not wait at all).
    virtual void pump(Machine& m, int timeoutMs) = 0;
    // The speaker was switched on (at most a few calls a second reach here).
    virtual void beep() {}
};

// A front end that shows nothing and has no keys; the default at reset. Its
// turn sleeps on the machine's clock for the time offered, so a waiting loop
// neither spins nor (under a FakeClock) waits for ever.
class NullFrontEnd final : public FrontEnd {
public:
    void pump(Machine& m, int timeoutMs) override;
};

}  // namespace pc
