// The simulated target's thread: a pseudo-terminal, a timeline of arrivals
// and replies, and the part in between (sim/internal/target_loop.h names
// the pieces); here the journal that keeps the notes and the log, and the
// loop that joins the pieces.
//
// Every received byte becomes an arrival (at once, or after ten bit times on
// the line when paced); every reply becomes a pending write at the time it is
// due. The loop handles whatever is due, in time order, then sleeps in poll()
// until the next due time, a byte from the far side, or stop().
//
// Due times are absolute deadlines on a timerfd, so a late wake-up delays
// only the write it wakes for and never shifts the times after it.
#include "sim/internal/target_loop.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace sim {
using namespace detail;

namespace {

constexpr int kNotesPerRun = 200;

}  // namespace

void Target::Loop::Journal::log(const std::string& line) const {
    if (t_.opt_.log) t_.opt_.log(line);
}

void Target::Loop::Journal::note(const std::string& line) {
    if (++notesThisRun_ > kNotesPerRun) {
        ++notesHeld_;
        return;
    }
    t_.state_.notes.push_back(line);
    log(line);
}

void Target::Loop::Journal::newRun() {
    if (notesHeld_ > 0) {
        std::string line = std::to_string(notesHeld_) + " more lines of the last run not shown";
        t_.state_.notes.push_back(line);
        log(line);
    }
    notesThisRun_ = notesHeld_ = 0;
}

Target::Loop::~Loop() {
    std::lock_guard<std::mutex> lock(t_.mu_);
    t_.chip_->log = nullptr;
    if (timer_ >= 0) ::close(timer_);
}

void Target::Loop::run() {
    // Paced replies are due at exact times; the default 50 us timer slack
    // would add to every character (poll() time-outs when there is no timerfd).
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(t_.mu_);
        t_.chip_->log = [this](const std::string& line) { journal_.note(line); };
    }
    for (;;) {
        handleDue();
        CoreHost::Turn turn;
        if (core_.running()) {
            turn = core_.turn();
            if (turn.left) continue;  // the loader's turn
        }
        if (!wait(turn)) return;
    }
}

void Target::Loop::handleDue() {
    for (;;) {
        const int64_t tArr = line_.nextArrival(), tIdle = loader_.idleDeadline(), tSend = line_.nextSend();
        const int64_t first = std::min({tArr, tIdle, tSend});
        if (first > nowNs()) return;
        if (first == tSend) line_.sendNext();
        else if (first == tIdle) loader_.idle();
        else loader_.arrive(line_.popArrival());
    }
}

bool Target::Loop::wait(const CoreHost::Turn& turn) {
    int64_t next = std::min({turn.wake, line_.nextArrival(), loader_.idleDeadline(), line_.nextSend(),
                             opener_.nextLook()});
    timespec ts{}, *tsp = nullptr;
    if (turn.busy) {
        tsp = &ts;  // a look at the line without sleeping
    } else if (next != INT64_MAX && timer_ >= 0 && next != armedFor_) {
        itimerspec its{};
        its.it_value.tv_sec = time_t(next / 1'000'000'000);
        its.it_value.tv_nsec = long(next % 1'000'000'000);
        timerfd_settime(timer_, TFD_TIMER_ABSTIME, &its, nullptr);
        armedFor_ = next;
    } else if (next != INT64_MAX && timer_ < 0) {  // no timerfd: a relative time-out
        int64_t wait = std::max<int64_t>(0, next - nowNs());
        ts.tv_sec = time_t(wait / 1'000'000'000);
        ts.tv_nsec = long(wait % 1'000'000'000);
        tsp = &ts;
    }
    // A slot whose fd is -1 (no timer, no watch) is passed over.
    pollfd fds[4] = {{t_.master_, POLLIN, 0}, {t_.wake_[0], POLLIN, 0}, {timer_, POLLIN, 0},
                     {t_.openWatch_, POLLIN, 0}};
    int r = ::ppoll(fds, 4, tsp, nullptr);
    if (r < 0 && errno != EINTR) return false;
    opener_.take();
    if (opener_.lookDue(nowNs())) judgeOpener(false);
    if (timer_ >= 0 && (fds[2].revents & POLLIN)) {
        uint64_t expirations = 0;
        (void)!::read(timer_, &expirations, sizeof expirations);
        armedFor_ = -1;  // a one-shot timer: re-arm even for the same time
    }
    if (fds[1].revents && !takeCommands()) return false;
    if (fds[0].revents & POLLIN) {
        if (opener_.pending()) judgeOpener(true);
        readLine();
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        // Cannot happen while the slave is held open; never spin on it.
        ::poll(nullptr, 0, 10);
    }
    return true;
}

bool Target::Loop::takeCommands() {
    char cmd[16];
    ssize_t n = ::read(t_.wake_[0], cmd, sizeof cmd);
    bool stopNow = n <= 0;
    for (ssize_t i = 0; i < n; ++i) {
        if (cmd[i] == 'R') resetPart();
        else stopNow = true;
    }
    return !stopNow;
}

void Target::Loop::judgeOpener(bool final) {
    const pid_t newcomer = opener_.judge(final);
    if (newcomer == 0) return;
    {
        std::lock_guard<std::mutex> lock(t_.mu_);
        journal_.note("a new program (pid " + std::to_string(newcomer) + ") opened the port");
    }
    resetPart();
}

void Target::Loop::readLine() {
    uint8_t buf[512];
    ssize_t n = ::read(t_.master_, buf, sizeof buf);
    const int64_t now = nowNs();
    const int baud = line_.portBaud();
    if (core_.running() && n > 0) {
        std::lock_guard<std::mutex> lock(t_.mu_);
        for (ssize_t i = 0; i < n; ++i) core_.feed(buf[i], baud, now);
        t_.changed_.notify_all();
        return;
    }
    for (ssize_t i = 0; i < n; ++i) loader_.lineBusyFrom(line_.take(buf[i], now, baud));
}

void Target::Loop::resetPart() {
    std::lock_guard<std::mutex> lock(t_.mu_);
    core_.reset();
    line_.clear();
    loader_.clear();
    journal_.newRun();
    ++t_.state_.resets;
    journal_.note("reset: back in the bootstrap loader");
    if (std::string n = eraseIfSecured(*t_.chip_, *t_.part_); !n.empty()) journal_.note(n);
    core_.sync();
    t_.changed_.notify_all();
}

}  // namespace sim
