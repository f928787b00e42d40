// The simulated target's thread, for the files that make it up: the journal
// and the loop (sim/target_loop.cpp), the line (sim/target_line.cpp), the
// core host (sim/target_core_host.cpp), the native loader
// (sim/target_loader.cpp), the opener watch (sim/target_opener.cpp), and the
// look into /proc the opener watch and Target share (sim/target_proc.cpp).
// Not installed: only the target's own files include it.
#pragma once
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "sim/target.h"
#include "sim/uart.h"

namespace sim {
namespace detail {

inline int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
inline int64_t nowUs() { return nowNs() / 1000; }

constexpr int64_t kUs = 1000;  // nanoseconds per microsecond

// Ten bit times: start, eight data bits, stop.
inline int64_t charNs(int baud) { return baud > 0 ? 10'000'000'000 / baud : 0; }

// Two UARTs understand each other within a few percent (9600 and 9615 do).
inline bool sameSpeed(int a, int b) {
    return a == b || (a > 0 && b > 0 && std::abs(a - b) * 100 <= 3 * std::min(a, b));
}

inline std::string hex2(uint8_t b) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

// The boot ROM's first act on a secured part; the note for the log, or empty.
// The talker double's PROM image (the part's own, with the double) follows.
std::string eraseIfSecured(Chip& chip, Hc11& part);

// What the symbolic link `path` names; empty if it is none.
std::string linkTarget(const std::string& path);
// Processes other than this one with the pseudo-terminal's slave open.
std::vector<pid_t> openersOf(const std::string& slave);
// Whether a live process holds both ends of the pseudo-terminal whose slave
// is `slave`, as a simulator does: the slave, and a /dev/ptmx descriptor
// whose fdinfo names its index (any /dev/ptmx descriptor on a kernel that
// does not say).
bool servedBySimulator(const std::string& slave);

}  // namespace detail

// The thread's side, in pieces that each keep their own state: the journal
// (notes and log), the line (bytes in and out, speeds, garbling, pacing and
// the replies' faults), the core host (the program's slices, hand-over and
// part time), the native loader, and the opener watch; Loop::run joins them.
// Touched only by the sim thread. Times in ns.
struct Target::Loop {
    // ---- Notes and the log ----

    // A line for the state's notes and the log; the chip's lines come here,
    // always while the thread holds the lock. A runaway program (stacking
    // through the whole map, say) would break a rule with every write: past
    // a few hundred lines in one run, the rest are only counted.
    class Journal {
    public:
        explicit Journal(Target& t) : t_(t) {}
        void log(const std::string& line) const;
        void note(const std::string& line);
        void newRun();

    private:
        Target& t_;
        int notesThisRun_ = 0, notesHeld_ = 0;
    };

    // ---- The line ----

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

    // Bytes from the far side become arrivals (at once, or at the end of
    // their stop bit when paced); replies become pending writes at the time
    // they are due, with the faults the options ask for.
    class Line {
    public:
        Line(Target& t, Journal& journal) : t_(t), journal_(journal) {}

        // The speed the far side set on its port.
        int portBaud() const;
        // A byte read at `now`; returns when it started on the line.
        int64_t take(uint8_t byte, int64_t now, int baud);
        int64_t nextArrival() const { return arrivals_.empty() ? INT64_MAX : arrivals_.front().at; }
        Arrival popArrival();
        int64_t nextSend() const;
        // Writes the earliest pending reply.
        void sendNext();
        // lineTime: pacing adds the character's time on the line (the core's
        // characters come with theirs already).
        void schedule(int64_t at, Sent::Kind kind, std::vector<uint8_t> bytes, int sciBaud, bool lineTime);
        // sci: the SCI speed the character goes out at; for an echo of the
        // loader, the speed it was received at even when it ended the download.
        void reply(int64_t due, uint8_t c, const Reaction& r, int sci, bool lineTime);
        // As after a reset: nothing waits either way, echoes come again.
        void clear();

    private:
        const Fault* faultFor(Fault::Kind kind, const Reaction& r) const;
        void send(const Pending& p);

        Target& t_;
        Journal& journal_;
        std::deque<Arrival> arrivals_;
        std::vector<Pending> pending_;
        int64_t rxFree_ = 0, txFree_ = 0;  // paced: when each direction of the line is free
        bool silent_ = false;              // a NoEchoFrom fault has struck
    };

    // ---- The core host ----

    // The emulated core on the part's devices: started at the loader's
    // hand-over, run in slices, left at a jump into the boot ROM. Part time
    // and wall time meet at the anchor.
    class CoreHost {
    public:
        enum class Slice { Budget, Limit, Idle, Left };
        // What a turn of the core left the loop to do.
        struct Turn {
            bool busy = false;         // more work now: look at the line without sleeping
            int64_t wake = INT64_MAX;  // the next moment of work
            bool left = false;         // the program went back to the boot ROM
        };

        CoreHost(Target& t, Line& line, Journal& journal);

        bool running() const { return running_; }
        uint64_t wallCycles(int64_t ns) const;
        int64_t cyclesWall(uint64_t c) const;
        void reanchor();
        uint64_t partNow() const;

        // Keeps the shared state in step with the part (under the lock);
        // cheap, as only the tail changes.
        void sync();
        // Characters the program has put on the line go to the far side: at
        // once unpaced, at the wall time of their stop bit paced.
        void collectSent();
        // After the loader has changed phase: the core runs what it jumped to.
        void handOver(bool echoInFlight);
        // A byte from the far side while the program runs: on the line from
        // when it was read (or the previous one ended) to its stop bit.
        void feed(uint8_t byte, int baud, int64_t readNs);
        // A slice of work up to the lead past the wall clock, under the lock.
        Turn turn();
        // The reset button, for the core's side (under the lock).
        void reset();

    private:
        void start(uint16_t pc, uint64_t txBusy);
        void leave(uint16_t pc);
        static bool sameCpu(const CpuState& a, const CpuState& b);
        void traceLine(const Core& core) const;
        // A program that only polls the SCI: its registers the same at each
        // SCSR read, nothing else read or written but COPRST.
        void watchPolling(const Core& core);
        void noteUnmapped(uint16_t pc);
        // Runs the core until the part time `limit`, for a slice at most.
        Slice runSlice(uint64_t limit);

        Target& t_;
        Hc11& part_;
        Chip& chip_;
        const PartMap& map_;
        Line& line_;
        Journal& journal_;
        const uint64_t lead_;
        bool running_ = false;
        int64_t anchorNs_ = 0;
        uint64_t anchorCycles_ = 0;
        uint64_t rxFreeCycles_ = 0;  // the line from the far side is busy until then
        int txInPass_ = 0;           // characters the program sent in this talker pass
        bool unmappedLogged_ = false;
        // Polling detection: counters and registers at the last SCSR read.
        uint64_t lastScsr_ = 0, lastActivity_ = 0, lastCop_ = 0;
        CpuState lastCpu_{};
        int sameRounds_ = 0;
        bool loopServicesCop_ = false;
    };

    // ---- The native loader ----

    // Bytes that reach the part while no program runs go through the
    // bootstrap loader (sim/hc11.h), which echoes them and hands over to the
    // core when its download ends.
    class Loader {
    public:
        Loader(Target& t, Line& line, CoreHost& core, Journal& journal)
            : t_(t), part_(*t.part_), line_(line), core_(core), journal_(journal) {}

        int64_t idleDeadline() const { return idleDeadline_ < 0 ? INT64_MAX : idleDeadline_; }
        // A start bit before the idle deadline means the line was not idle;
        // the byte's arrival sets the next deadline.
        void lineBusyFrom(int64_t lineStart);
        void clear() { idleDeadline_ = -1; }

        void arrive(const Arrival& a);
        void idle();

    private:
        // The byte as received, and what the loader's SCI makes of it.
        std::vector<UartChar> record(const Arrival& a);

        Target& t_;
        Hc11& part_;
        Line& line_;
        CoreHost& core_;
        Journal& journal_;
        int64_t idleDeadline_ = -1;  // E9, D3: the download ends if no byte starts before
    };

    // ---- The opener ----

    // With resetOnNewOpener: from an open of the slave until the opener is
    // known, no byte is taken from the line.
    class OpenerWatch {
    public:
        explicit OpenerWatch(Target& t) : t_(t) {}
        bool pending() const { return pending_; }
        int64_t nextLook() const { return nextLook_ < 0 ? INT64_MAX : nextLook_; }
        bool lookDue(int64_t now) const { return nextLook_ >= 0 && now >= nextLook_; }
        // Takes the opens queued on the watch. An open is queued before the
        // opener can write, so taken before the line is read it is seen
        // before any byte of the opener.
        void take();
        // Looks for the opener; returns it when it is a program other than
        // the last one (the part is to be reset first), else 0. final: bytes
        // wait, so the program that wrote them has its descriptor in /proc;
        // there is no need to look again.
        pid_t judge(bool final);

    private:
        static constexpr int64_t kLookNs = 5'000'000;
        static constexpr int kLooks = 20;
        Target& t_;
        bool pending_ = false;
        int64_t nextLook_ = -1;  // while an open is pending: the next look in /proc, if any
        int looks_ = 0;
        pid_t lastOpener_ = 0;
    };

    // ---- The loop ----

    explicit Loop(Target& t) : t_(t), journal_(t), line_(t, journal_), core_(t, line_, journal_),
                               loader_(t, line_, core_, journal_), opener_(t) {}
    ~Loop();

    void run();

private:
    // Everything due, earliest first (a reply before the idle time before
    // an arrival at the same moment).
    void handleDue();
    // Sleeps in poll() until the next due time, a byte, an open or a command;
    // then takes what came. False: stop.
    bool wait(const CoreHost::Turn& turn);
    // reset() and stop() from other threads. False: stop.
    bool takeCommands();
    void judgeOpener(bool final);
    void readLine();
    void resetPart();

    Target& t_;
    Journal journal_;
    Line line_;
    CoreHost core_;
    Loader loader_;
    OpenerWatch opener_;
    int timer_ = -1;         // the next due time, as an absolute deadline; -1 if none could be made
    int64_t armedFor_ = -1;  // what the timer is set for
};

}  // namespace sim
