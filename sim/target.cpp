// The simulated target's thread: a pseudo-terminal, a timeline of arrivals
// and replies, and the part (sim/hc11.h) in between.
//
// Every received byte becomes an arrival (at once, or after ten bit times on
// the line when paced); every reply becomes a pending write at the time it is
// due. The loop handles whatever is due, in time order, then sleeps in poll()
// until the next due time, a byte from the far side, or stop().
//
// Pacing keeps each direction of the line as a timeline in nanoseconds of
// CLOCK_MONOTONIC: a received character occupies the line from when it was
// read (or from when the previous one ended, if later) for one character
// time, and its arrival is the end of its stop bit; an echo starts at its
// arrival (or when the previous reply ended) and is due one character time
// later. Due times are absolute deadlines on a timerfd, so a late wake-up
// delays only the write it wakes for and never shifts the times after it.
#include "sim/target.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sys/stat.h>

#include "sim/uart.h"

namespace sim {
namespace {

int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
int64_t nowUs() { return nowNs() / 1000; }

constexpr int64_t kUs = 1000;  // nanoseconds per microsecond

// Ten bit times: start, eight data bits, stop.
int64_t charNs(int baud) { return baud > 0 ? 10'000'000'000 / baud : 0; }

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

std::string hex2(uint8_t b) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

}  // namespace

std::vector<uint8_t> State::receivedBytes() const {
    std::vector<uint8_t> v;
    for (const Received& r : received) v.push_back(r.byte);
    return v;
}

std::vector<int> State::speedsSeen() const {
    std::vector<int> v;
    for (const Received& r : received)
        if (v.empty() || v.back() != r.baud) v.push_back(r.baud);
    return v;
}

// Thread-side bookkeeping; touched only by the sim thread. Times in ns.
struct Target::Loop {
    struct Arrival {
        int64_t at;
        int64_t readUs;
        uint8_t byte;
        int baud;
    };
    struct Pending {
        int64_t at;
        Sent::Kind kind;
        std::vector<uint8_t> bytes;
        int sciBaud;
    };
    std::deque<Arrival> arrivals;
    std::vector<Pending> pending;
    int64_t rxFree = 0, txFree = 0;
    int64_t idleDeadline = -1;
    bool silent = false;
};

Target::Target(Options o) : opt_(std::move(o)) {}

Target::~Target() { stop(); }

bool Target::start(std::string& error) {
    const PartMap* part = findPart(opt_.part);
    if (!part) {
        error = "Unknown part " + opt_.part;
        return false;
    }
    part_ = std::make_unique<Hc11>(*part);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = std::string("Cannot create a pseudo-terminal: ") + std::strerror(errno);
        stop();
        return false;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("Cannot name the pseudo-terminal: ") + std::strerror(errno);
        stop();
        return false;
    }
    slavePath_ = name;
    // The thread keeps the slave open: the master then never reads as hung up
    // while the far side closes and reopens its port, and the settings stay.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = "Cannot open " + slavePath_ + ": " + std::strerror(errno);
        stop();
        return false;
    }
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);  // no line-discipline echo before the far side sets its own mode
    tcsetattr(slave_, TCSANOW, &t);
    if (!opt_.linkPath.empty()) {
        struct stat st{};
        if (lstat(opt_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(opt_.linkPath.c_str());
        if (::symlink(slavePath_.c_str(), opt_.linkPath.c_str()) != 0) {
            error = "Cannot make the link " + opt_.linkPath + ": " + std::strerror(errno);
            opt_.linkPath.clear();
            stop();
            return false;
        }
    }
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("Cannot make a pipe: ") + std::strerror(errno);
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void Target::stop() {
    if (thread_.joinable()) {
        char c = 0;
        (void)!::write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!opt_.linkPath.empty()) {
        struct stat st{};
        if (lstat(opt_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(opt_.linkPath.c_str());
    }
}

State Target::snapshot() const {
    std::lock_guard<std::mutex> lock(mu_);
    State s = state_;
    if (part_) s.prom = std::make_shared<const PromImage>(part_->prom);
    return s;
}

bool Target::waitUntil(const std::function<bool(const State&)>& pred, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(state_); });
}

bool Target::waitForPhase(Phase p, int timeoutMs) const {
    return waitUntil([p](const State& s) { return s.phase == p; }, timeoutMs);
}

void Target::run() {
    // Paced replies are due at exact times; the default 50 us timer slack
    // would add to every character (poll() time-outs when there is no timerfd).
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // The next due time, as an absolute deadline; -1 if none could be made.
    int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    int64_t armedFor = -1;
    struct TimerCloser {
        int fd;
        ~TimerCloser() {
            if (fd >= 0) ::close(fd);
        }
    } timerCloser{timer};
    Loop L;
    Hc11& part = *part_;

    auto portBaud = [&] {
        termios t{};
        if (tcgetattr(master_, &t) != 0) return 0;
        speed_t code = cfgetospeed(&t);
        for (const SpeedRow& row : kSpeeds)
            if (row.code == code) return row.baud;
        return 0;
    };
    auto log = [&](const std::string& line) {
        if (opt_.log) opt_.log(line);
    };
    // Keeps the shared state in step with the part; cheap, as only the tail changes.
    auto sync = [&] {
        state_.phase = part.phase();
        state_.jumpBacks = part.jumpBacks;
        state_.declaredRecords = part.declaredRecords;
        state_.currentDownload = part.current;
        while (state_.downloads.size() < part.downloads.size()) state_.downloads.push_back(part.downloads[state_.downloads.size()]);
        if (state_.records.size() > part.records.size()) state_.records.clear();
        while (state_.records.size() < part.records.size()) state_.records.push_back(part.records[state_.records.size()]);
        if (!part.records.empty()) state_.records.back() = part.records.back();
    };
    auto faultFor = [&](Fault::Kind kind, const Reaction& r) -> const Fault* {
        for (const Fault& f : opt_.faults) {
            if (f.kind != kind || f.phase != r.phase || (f.pass != 0 && f.pass != r.pass)) continue;
            if (kind == Fault::NoEchoFrom ? r.byteInPhase >= f.byte : r.byteInPhase == f.byte) return &f;
        }
        return nullptr;
    };
    auto schedule = [&](int64_t at, Sent::Kind kind, std::vector<uint8_t> bytes, int sciBaud) {
        if (opt_.pace) {
            int64_t start = std::max(at, L.txFree);
            L.txFree = start + int64_t(bytes.size()) * charNs(sciBaud);
            at = L.txFree;
        }
        L.pending.push_back(Loop::Pending{at, kind, std::move(bytes), sciBaud});
    };
    // sci: the SCI speed the character was received at; the echo goes out at
    // that speed even when the character ended the download.
    auto reply = [&](const Loop::Arrival& a, uint8_t c, const Reaction& r, int sci) {
        if (!r.echo) return;
        if (L.silent || faultFor(Fault::NoEchoFrom, r)) {
            L.silent = true;
            log("no echo for byte " + std::to_string(r.byteInPhase) + " (fault)");
            return;
        }
        int64_t at = a.at + (opt_.echoDelayUs + (r.programs ? opt_.programDelayUs : 0)) * kUs;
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
            schedule(at, Sent::Stray, {strayValue(*f)}, sci);
            at += opt_.strayGapUs >= 0 ? opt_.strayGapUs * kUs : charNs(sci);
        }
        if (const Fault* f = faultFor(Fault::TwoAtOnce, r)) {
            schedule(at, Sent::EchoAndStray, {echo, strayValue(*f)}, sci);
            return;
        }
        schedule(at, kind, {echo}, sci);
    };
    auto arrive = [&](const Loop::Arrival& a) {
        std::lock_guard<std::mutex> lock(mu_);
        Received rec;
        rec.us = a.readUs;
        rec.byte = a.byte;
        rec.baud = a.baud;
        rec.phase = part.phase();
        if (opt_.echoAll) {
            rec.seen = {a.byte};
            state_.received.push_back(rec);
            schedule(a.at + opt_.echoDelayUs * kUs, Sent::Echo, {a.byte}, a.baud);
            changed_.notify_all();
            return;
        }
        int sci = part.sciBaud();
        std::vector<UartChar> chars = receiveAcrossSpeeds(a.byte, a.baud, sci);
        rec.garbled = a.baud != sci;
        for (const UartChar& c : chars) rec.seen.push_back(c.value);
        std::string line = "rx ";
        line += hex2(a.byte);
        line += " at " + std::to_string(a.baud);
        line += std::string(" (") + phaseName(rec.phase) + ")";
        if (rec.garbled) {
            line += " garbled at " + std::to_string(sci) + " baud:";
            for (uint8_t v : rec.seen) {
                line += ' ';
                line += hex2(v);
            }
        }
        state_.received.push_back(std::move(rec));
        log(line);
        for (const UartChar& c : chars) {
            Phase before = part.phase();
            int sciBefore = part.sciBaud();
            Reaction r = part.receive(c.value);
            reply(a, c.value, r, sciBefore);
            if (part.phase() != before) log(std::string("phase: ") + phaseName(part.phase()) + " (" + part.note + ")");
        }
        // The loader times the idle line while it waits for the next
        // character, which it does once it has handed over the echo.
        L.idleDeadline = part.waitsForIdle() ? a.at + opt_.echoDelayUs * kUs + 4 * charNs(1200) : -1;
        sync();
        changed_.notify_all();
    };
    auto idle = [&] {
        std::lock_guard<std::mutex> lock(mu_);
        L.idleDeadline = -1;
        part.lineIdle();
        log(std::string("line idle, phase: ") + phaseName(part.phase()) + " (" + part.note + ")");
        sync();
        changed_.notify_all();
    };
    auto send = [&](const Loop::Pending& p) {
        Sent s;
        s.kind = p.kind;
        s.bytes = p.bytes;
        s.baud = portBaud();
        for (uint8_t b : p.bytes) {
            if (opt_.echoAll) {
                s.wire.push_back(b);
                continue;
            }
            // A framing error reaches a raw termios reader as 00.
            for (const UartChar& c : receiveAcrossSpeeds(b, p.sciBaud, s.baud))
                s.wire.push_back(c.framingError ? 0 : c.value);
        }
        // Written under the lock: whatever the far side has read is already
        // in the state a snapshot() then returns.
        std::lock_guard<std::mutex> lock(mu_);
        ssize_t n = s.wire.empty() ? 0 : ::write(master_, s.wire.data(), s.wire.size());
        s.us = nowUs();
        if (n < ssize_t(s.wire.size())) state_.droppedBytes += int(s.wire.size()) - int(n < 0 ? 0 : n);
        if (opt_.log && !opt_.echoAll) {
            std::string line = "tx";
            for (uint8_t b : s.bytes) {
                line += ' ';
                line += hex2(b);
            }
            constexpr const char* kinds[] = {"echo", "wrong echo", "stray", "echo and stray"};
            log(line + " (" + kinds[s.kind] + ")");
        }
        state_.sent.push_back(std::move(s));
        changed_.notify_all();
    };

    for (;;) {
        // Handle everything due, earliest first.
        for (;;) {
            int64_t now = nowNs();
            int64_t tArr = L.arrivals.empty() ? INT64_MAX : L.arrivals.front().at;
            int64_t tIdle = L.idleDeadline < 0 ? INT64_MAX : L.idleDeadline;
            auto pend = std::min_element(L.pending.begin(), L.pending.end(),
                                         [](const Loop::Pending& x, const Loop::Pending& y) { return x.at < y.at; });
            int64_t tSend = pend == L.pending.end() ? INT64_MAX : pend->at;
            int64_t first = std::min({tArr, tIdle, tSend});
            if (first > now) break;
            if (first == tSend) {
                Loop::Pending p = std::move(*pend);
                L.pending.erase(pend);
                send(p);
            } else if (first == tIdle) {
                idle();
            } else {
                Loop::Arrival a = L.arrivals.front();
                L.arrivals.pop_front();
                arrive(a);
            }
        }
        int64_t next = INT64_MAX;
        if (!L.arrivals.empty()) next = L.arrivals.front().at;
        if (L.idleDeadline >= 0) next = std::min(next, L.idleDeadline);
        for (const Loop::Pending& p : L.pending) next = std::min(next, p.at);

        timespec ts{}, *tsp = nullptr;
        if (next != INT64_MAX && timer >= 0 && next != armedFor) {
            itimerspec its{};
            its.it_value.tv_sec = time_t(next / 1'000'000'000);
            its.it_value.tv_nsec = long(next % 1'000'000'000);
            timerfd_settime(timer, TFD_TIMER_ABSTIME, &its, nullptr);
            armedFor = next;
        } else if (next != INT64_MAX && timer < 0) {  // no timerfd: a relative time-out
            int64_t wait = std::max<int64_t>(0, next - nowNs());
            ts.tv_sec = time_t(wait / 1'000'000'000);
            ts.tv_nsec = long(wait % 1'000'000'000);
            tsp = &ts;
        }
        pollfd fds[3] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {timer, POLLIN, 0}};
        int r = ::ppoll(fds, timer >= 0 ? 3 : 2, tsp, nullptr);
        if (r < 0 && errno != EINTR) return;
        if (timer >= 0 && (fds[2].revents & POLLIN)) {
            uint64_t expirations = 0;
            (void)!::read(timer, &expirations, sizeof expirations);
            armedFor = -1;  // a one-shot timer: re-arm even for the same time
        }
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            uint8_t buf[512];
            ssize_t n = ::read(master_, buf, sizeof buf);
            int64_t now = nowNs();
            int baud = portBaud();
            for (ssize_t i = 0; i < n; ++i) {
                int64_t at = now, lineStart = now;
                if (opt_.pace) {
                    lineStart = std::max(now, L.rxFree);
                    L.rxFree = lineStart + charNs(baud);
                    at = L.rxFree;
                }
                // A start bit before the idle deadline means the line was not
                // idle; the byte's arrival sets the next deadline.
                if (L.idleDeadline >= 0 && lineStart <= L.idleDeadline) L.idleDeadline = -1;
                L.arrivals.push_back(Loop::Arrival{at, now / kUs, buf[i], baud});
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the slave is held open; never spin on it.
            ::poll(nullptr, 0, 10);
        }
    }
}

}  // namespace sim
