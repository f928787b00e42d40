// The simulated target's line: bytes from the far side become arrivals (at
// once, or at the end of their stop bit when paced); replies become pending
// writes at the time they are due, with the faults the options ask for.
//
// Pacing keeps each direction of the line as a timeline in nanoseconds of
// CLOCK_MONOTONIC: a received character occupies the line from when it was
// read (or from when the previous one ended, if later) for one character
// time, and its arrival is the end of its stop bit; an echo starts at its
// arrival (or when the previous reply ended) and is due one character time
// later. Due times are absolute deadlines on a timerfd, so a late wake-up
// delays only the write it wakes for and never shifts the times after it.
#include "sim/internal/target_loop.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#include "serial/termios2.h"
#include "sim/uart.h"

namespace sim {
using namespace detail;

namespace {

struct SpeedRow {
    speed_t code;
    int baud;
};
constexpr SpeedRow kSpeeds[] = {
    {B0, 0},         {B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},
    {B200, 200},     {B300, 300},     {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},
    {B4800, 4800},   {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
    {B230400, 230400},
};

}  // namespace

int Target::Loop::Line::portBaud() const {
    if (int baud = readBaud(t_.master_); baud >= 0) return baud;
    termios tio{};
    if (tcgetattr(t_.master_, &tio) != 0) return 0;
    speed_t code = cfgetospeed(&tio);
    for (const SpeedRow& row : kSpeeds)
        if (row.code == code) return row.baud;
    return 0;
}

int64_t Target::Loop::Line::take(uint8_t byte, int64_t now, int baud) {
    int64_t at = now, lineStart = now;
    if (t_.opt_.pace) {
        lineStart = std::max(now, rxFree_);
        rxFree_ = lineStart + charNs(baud);
        at = rxFree_;
    }
    arrivals_.push_back(Arrival{at, now / kUs, byte, baud});
    return lineStart;
}

Target::Loop::Arrival Target::Loop::Line::popArrival() {
    Arrival a = arrivals_.front();
    arrivals_.pop_front();
    return a;
}

int64_t Target::Loop::Line::nextSend() const {
    int64_t next = INT64_MAX;
    for (const Pending& p : pending_) next = std::min(next, p.at);
    return next;
}

void Target::Loop::Line::sendNext() {
    auto first = std::min_element(pending_.begin(), pending_.end(),
                                  [](const Pending& x, const Pending& y) { return x.at < y.at; });
    Pending p = std::move(*first);
    pending_.erase(first);
    send(p);
}

void Target::Loop::Line::schedule(int64_t at, Sent::Kind kind, std::vector<uint8_t> bytes, int sciBaud, bool lineTime) {
    if (t_.opt_.pace && lineTime) {
        int64_t start = std::max(at, txFree_);
        txFree_ = start + int64_t(bytes.size()) * charNs(sciBaud);
        at = txFree_;
    }
    pending_.push_back(Pending{at, kind, std::move(bytes), sciBaud});
}

void Target::Loop::Line::reply(int64_t due, uint8_t c, const Reaction& r, int sci, bool lineTime) {
    if (!r.echo) return;
    const Options& opt = t_.opt_;
    if (silent_ || faultFor(Fault::NoEchoFrom, r)) {
        silent_ = true;
        journal_.log("no echo for byte " + std::to_string(r.byteInPhase) + " (fault)");
        return;
    }
    int64_t at = due + (opt.echoDelayUs + (r.programs ? opt.programDelayUs : 0)) * kUs;
    uint8_t echo = c;
    Sent::Kind kind = Sent::Echo;
    if (const Fault* f = faultFor(Fault::WrongEchoAt, r)) {
        echo = f->value >= 0 ? uint8_t(f->value) : uint8_t(~c);
        kind = Sent::WrongEcho;
    }
    auto strayValue = [&](const Fault& f) -> uint8_t {
        if (f.value >= 0) return uint8_t(f.value);
        return echo == 0xE0 ? 0xC0 : 0xE0;
    };
    if (const Fault* f = faultFor(Fault::StrayBefore, r)) {
        schedule(at, Sent::Stray, {strayValue(*f)}, sci, lineTime);
        at += opt.strayGapUs >= 0 ? opt.strayGapUs * kUs : charNs(sci);
    }
    if (const Fault* f = faultFor(Fault::TwoAtOnce, r)) {
        schedule(at, Sent::EchoAndStray, {echo, strayValue(*f)}, sci, lineTime);
        return;
    }
    schedule(at, kind, {echo}, sci, lineTime);
}

void Target::Loop::Line::clear() {
    arrivals_.clear();
    pending_.clear();
    silent_ = false;
}

const Fault* Target::Loop::Line::faultFor(Fault::Kind kind, const Reaction& r) const {
    for (const Fault& f : t_.opt_.faults) {
        if (f.kind != kind || f.phase != r.phase || (f.pass != 0 && f.pass != r.pass)) continue;
        if (kind == Fault::NoEchoFrom ? r.byteInPhase >= f.byte : r.byteInPhase == f.byte) return &f;
    }
    return nullptr;
}

void Target::Loop::Line::send(const Pending& p) {
    Sent s;
    s.kind = p.kind;
    s.bytes = p.bytes;
    s.baud = portBaud();
    for (uint8_t b : p.bytes) {
        if (t_.opt_.echoAll || sameSpeed(p.sciBaud, s.baud)) {
            s.wire.push_back(b);
            continue;
        }
        // A framing error reaches a raw termios reader as 00.
        for (const UartChar& c : receiveAcrossSpeeds(b, p.sciBaud, s.baud))
            s.wire.push_back(c.framingError ? 0 : c.value);
    }
    // Written under the lock: whatever the far side has read is already
    // in the state a snapshot() then returns.
    std::lock_guard<std::mutex> lock(t_.mu_);
    ssize_t n = s.wire.empty() ? 0 : ::write(t_.master_, s.wire.data(), s.wire.size());
    s.us = nowUs();
    if (n < ssize_t(s.wire.size())) t_.state_.droppedBytes += int(s.wire.size()) - int(n < 0 ? 0 : n);
    if (t_.opt_.log && !t_.opt_.echoAll) {
        std::string line = "tx";
        for (uint8_t b : s.bytes) line += ' ' + hex2(b);
        constexpr const char* kinds[] = {"echo", "wrong echo", "stray", "echo and stray"};
        journal_.log(line + " (" + kinds[s.kind] + ")");
    }
    t_.state_.sent.push_back(std::move(s));
    t_.changed_.notify_all();
}

}  // namespace sim
