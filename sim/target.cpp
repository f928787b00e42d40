// The simulated target's thread: a pseudo-terminal, a timeline of arrivals
// and replies, and the part in between: the native loader (sim/hc11.h) and,
// once it hands over, the core (sim/core.h) on the part's devices
// (sim/chip.h).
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
//
// While the core runs, the loop runs it in slices: up to a limit in part
// time (the wall clock's cycle plus a lead), a few thousand instructions at
// most under the lock, then a look at the pty without sleeping. A program
// that only polls the SCI is recognised (its registers the same at each
// SCSR read, nothing else read or written but COPRST): its time then jumps
// to the chip's next event, and with none the thread sleeps until the far
// side writes.
#include "sim/target.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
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
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "serial/termios2.h"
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

constexpr int64_t kNsPerCycle = 1'000'000'000 / kEClockHz;
// Unpaced, the part may run this far past the wall clock since the far
// side's last byte; paced, this far ahead of it (so that its characters can
// be written at their exact times).
constexpr uint64_t kUnpacedLead = uint64_t(kEClockHz);  // one second
constexpr uint64_t kPacedLead = uint64_t(kEClockHz) / 1000;
constexpr int kSliceInstructions = 4000;
constexpr int kNotesPerRun = 200;
// The loader's own character time (BAUD $33), while its last echo goes out.
constexpr uint64_t kLoaderCharCycles = 10 * 16 * 13 * 8;

// Two UARTs understand each other within a few percent (9600 and 9615 do).
bool sameSpeed(int a, int b) { return a == b || (a > 0 && b > 0 && std::abs(a - b) * 100 <= 3 * std::min(a, b)); }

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

// What the symbolic link `path` names; empty if it is none.
std::string linkTarget(const std::string& path) {
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Calls f(pid, fdPath, target) for every descriptor of every process (this
// one included) that it may look at.
template <typename F>
void forEachDescriptor(F f) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        const std::string fdDir = std::string("/proc/") + e->d_name + "/fd/";
        DIR* fds = opendir(fdDir.c_str());
        if (!fds) continue;
        while (dirent* d = readdir(fds)) {
            if (d->d_name[0] == '.') continue;
            const std::string fdPath = fdDir + d->d_name;
            f(pid_t(pid), fdPath, linkTarget(fdPath));
        }
        closedir(fds);
    }
    closedir(proc);
}

// Processes other than this one with the pseudo-terminal's slave open.
std::vector<pid_t> openersOf(const std::string& slave) {
    std::vector<pid_t> pids;
    const pid_t self = getpid();
    forEachDescriptor([&](pid_t pid, const std::string&, const std::string& target) {
        if (pid != self && target == slave && (pids.empty() || pids.back() != pid)) pids.push_back(pid);
    });
    return pids;
}

// Whether a live process holds both ends of the pseudo-terminal whose slave
// is `slave`, as a simulator does: the slave, and a /dev/ptmx descriptor
// whose fdinfo names its index (any /dev/ptmx descriptor on a kernel that
// does not say).
bool servedBySimulator(const std::string& slave) {
    if (slave.rfind("/dev/pts/", 0) != 0) return false;
    struct stat st{};
    if (stat(slave.c_str(), &st) != 0) return false;  // gone with its master
    const std::string index = slave.substr(9);
    std::map<pid_t, int> ends;  // bit 0: the slave, bit 1: its master
    forEachDescriptor([&](pid_t pid, const std::string& fdPath, const std::string& target) {
        if (target == slave) ends[pid] |= 1;
        if (target != "/dev/ptmx" && target != "/dev/pts/ptmx") return;
        std::string info = fdPath;
        info.replace(info.rfind("/fd/"), 4, "/fdinfo/");
        std::ifstream in(info);
        bool named = false, matches = false;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("tty-index:", 0) == 0) {
                named = true;
                matches = std::strtol(line.c_str() + 10, nullptr, 10) == std::strtol(index.c_str(), nullptr, 10);
            }
        if (!named || matches) ends[pid] |= 2;
    });
    for (auto [pid, both] : ends)
        if (both == 3) return true;
    return false;
}

// The boot ROM's first act on a secured part; the note for the log, or empty.
// The talker double's PROM image (the part's own, with the double) follows.
std::string eraseIfSecured(Chip& chip, Hc11& part) {
    if (!chip.secured()) return {};
    chip.securityErase();
    const PartMap& map = chip.part();
    for (int i = 0; i < map.eepromSize; ++i) part.prom.bytes[size_t(chip.eepromBase() + i) & 0xFFFF] = 0xFF;
    part.prom.bytes[size_t(map.regBase + reg::CONFIG)] = 0xFF;
    return "secured part (CONFIG NOSEC clear): the boot ROM erased EEPROM, CONFIG and RAM before the download";
}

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
        void log(const std::string& line) const {
            if (t_.opt_.log) t_.opt_.log(line);
        }
        void note(const std::string& line) {
            if (++notesThisRun_ > kNotesPerRun) {
                ++notesHeld_;
                return;
            }
            t_.state_.notes.push_back(line);
            log(line);
        }
        void newRun() {
            if (notesHeld_ > 0) {
                std::string line = std::to_string(notesHeld_) + " more lines of the last run not shown";
                t_.state_.notes.push_back(line);
                log(line);
            }
            notesThisRun_ = notesHeld_ = 0;
        }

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
        int portBaud() const {
            if (int baud = readBaud(t_.master_); baud >= 0) return baud;
            termios tio{};
            if (tcgetattr(t_.master_, &tio) != 0) return 0;
            speed_t code = cfgetospeed(&tio);
            for (const SpeedRow& row : kSpeeds)
                if (row.code == code) return row.baud;
            return 0;
        }
        // A byte read at `now`; returns when it started on the line.
        int64_t take(uint8_t byte, int64_t now, int baud) {
            int64_t at = now, lineStart = now;
            if (t_.opt_.pace) {
                lineStart = std::max(now, rxFree_);
                rxFree_ = lineStart + charNs(baud);
                at = rxFree_;
            }
            arrivals_.push_back(Arrival{at, now / kUs, byte, baud});
            return lineStart;
        }
        int64_t nextArrival() const { return arrivals_.empty() ? INT64_MAX : arrivals_.front().at; }
        Arrival popArrival() {
            Arrival a = arrivals_.front();
            arrivals_.pop_front();
            return a;
        }
        int64_t nextSend() const {
            int64_t next = INT64_MAX;
            for (const Pending& p : pending_) next = std::min(next, p.at);
            return next;
        }
        // Writes the earliest pending reply.
        void sendNext() {
            auto first = std::min_element(pending_.begin(), pending_.end(),
                                          [](const Pending& x, const Pending& y) { return x.at < y.at; });
            Pending p = std::move(*first);
            pending_.erase(first);
            send(p);
        }
        // lineTime: pacing adds the character's time on the line (the core's
        // characters come with theirs already).
        void schedule(int64_t at, Sent::Kind kind, std::vector<uint8_t> bytes, int sciBaud, bool lineTime) {
            if (t_.opt_.pace && lineTime) {
                int64_t start = std::max(at, txFree_);
                txFree_ = start + int64_t(bytes.size()) * charNs(sciBaud);
                at = txFree_;
            }
            pending_.push_back(Pending{at, kind, std::move(bytes), sciBaud});
        }
        // sci: the SCI speed the character goes out at; for an echo of the
        // loader, the speed it was received at even when it ended the download.
        void reply(int64_t due, uint8_t c, const Reaction& r, int sci, bool lineTime) {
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
        // As after a reset: nothing waits either way, echoes come again.
        void clear() {
            arrivals_.clear();
            pending_.clear();
            silent_ = false;
        }

    private:
        const Fault* faultFor(Fault::Kind kind, const Reaction& r) const {
            for (const Fault& f : t_.opt_.faults) {
                if (f.kind != kind || f.phase != r.phase || (f.pass != 0 && f.pass != r.pass)) continue;
                if (kind == Fault::NoEchoFrom ? r.byteInPhase >= f.byte : r.byteInPhase == f.byte) return &f;
            }
            return nullptr;
        }
        void send(const Pending& p) {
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

        CoreHost(Target& t, Line& line, Journal& journal)
            : t_(t), part_(*t.part_), chip_(*t.chip_), map_(chip_.part()), line_(line), journal_(journal),
              lead_(t.opt_.pace ? kPacedLead : kUnpacedLead) {
            anchorNs_ = nowNs();
        }

        bool running() const { return running_; }
        uint64_t wallCycles(int64_t ns) const {
            return ns <= anchorNs_ ? anchorCycles_ : anchorCycles_ + uint64_t((ns - anchorNs_) / kNsPerCycle);
        }
        int64_t cyclesWall(uint64_t c) const {
            return c >= anchorCycles_ ? anchorNs_ + int64_t(c - anchorCycles_) * kNsPerCycle
                                      : anchorNs_ - int64_t(anchorCycles_ - c) * kNsPerCycle;
        }
        void reanchor() {
            if (t_.opt_.pace) return;
            anchorNs_ = nowNs();
            anchorCycles_ = chip_.now();
        }
        uint64_t partNow() const { return running_ ? chip_.now() : std::max(chip_.now(), wallCycles(nowNs())); }

        // Keeps the shared state in step with the part (under the lock);
        // cheap, as only the tail changes.
        void sync() {
            State& s = t_.state_;
            s.phase = part_.phase();
            s.jumpBacks = part_.jumpBacks;
            s.declaredRecords = part_.declaredRecords;
            s.currentDownload = part_.current;
            while (s.downloads.size() < part_.downloads.size()) s.downloads.push_back(part_.downloads[s.downloads.size()]);
            if (s.records.size() > part_.records.size()) s.records.clear();
            while (s.records.size() < part_.records.size()) s.records.push_back(part_.records[s.records.size()]);
            if (!part_.records.empty()) s.records.back() = part_.records.back();
            s.partCycles = partNow();
            s.running = running_;
            if (t_.core_) s.cpu = t_.core_->s;
        }
        // Characters the program has put on the line go to the far side: at
        // once unpaced, at the wall time of their stop bit paced.
        void collectSent() {
            if (!chip_.hasSent()) return;
            for (const SciChar& c : chip_.takeSent()) {
                Reaction r;
                r.echo = true;
                r.byteInPhase = ++txInPass_;
                r.phase = part_.phase();
                r.pass = part_.talkerPass();
                line_.reply(t_.opt_.pace ? cyclesWall(c.at) : nowNs(), c.value, r, c.baud, false);
            }
        }
        // After the loader has changed phase: the core runs what it jumped to.
        void handOver(bool echoInFlight) {
            if (t_.opt_.nativeTalker || running_) return;
            if (part_.phase() == Phase::Talker) {
                chip_.loadRam(map_.ramBase, part_.downloads.back());
                start(map_.ramBase, echoInFlight ? kLoaderCharCycles : 0);
            } else if (part_.phase() == Phase::Away) {
                uint16_t pc = map_.ramBase;
                if (part_.jumpedToEeprom()) pc = map_.eepromSize ? chip_.eepromBase() : map_.epromBase;
                start(pc, 0);
            }
        }
        // A byte from the far side while the program runs: on the line from
        // when it was read (or the previous one ended) to its stop bit.
        void feed(uint8_t byte, int baud, int64_t readNs) {
            Received rec;
            rec.us = readNs / kUs;
            rec.byte = byte;
            rec.baud = baud;
            rec.phase = part_.phase();
            const int sci = chip_.sciBaud();
            rec.garbled = !sameSpeed(baud, sci);
            std::vector<UartChar> chars =
                rec.garbled ? receiveAcrossSpeeds(byte, baud, sci) : std::vector<UartChar>{UartChar{byte, false}};
            if (!t_.opt_.pace) {
                anchorNs_ = readNs;
                anchorCycles_ = chip_.now();
            }
            const uint64_t start = std::max(t_.opt_.pace ? wallCycles(readNs) : chip_.now(), rxFreeCycles_);
            const uint64_t len = baud > 0 ? uint64_t(10 * kEClockHz / baud) : uint64_t(chip_.sciCharCycles());
            for (size_t i = 0; i < chars.size(); ++i) {
                chip_.receive(chars[i].value, chars[i].framingError, start + len * (i + 1) / chars.size());
                rec.seen.push_back(chars[i].value);
            }
            rxFreeCycles_ = start + len;
            std::string line = "rx " + hex2(byte) + " at " + std::to_string(baud) + " (" + phaseName(rec.phase) + ")";
            if (rec.garbled) {
                line += " garbled at " + std::to_string(sci) + " baud:";
                for (uint8_t v : rec.seen) line += ' ' + hex2(v);
            }
            t_.state_.received.push_back(std::move(rec));
            journal_.log(line);
        }
        // A slice of work up to the lead past the wall clock, under the lock.
        Turn turn() {
            std::lock_guard<std::mutex> lock(t_.mu_);
            Turn turn;
            const int64_t now = nowNs();
            const Slice r = runSlice(wallCycles(now) + lead_);
            if (r == Slice::Budget) {
                turn.busy = true;
            } else if (r == Slice::Limit) {
                // Ahead of the wall clock by the lead: on again a millisecond later.
                turn.wake = std::max(cyclesWall(chip_.now() - lead_), now) + 1'000'000;
            } else if (r == Slice::Idle) {
                const uint64_t ev = chip_.nextEvent();
                if (ev != UINT64_MAX) turn.wake = std::max(cyclesWall(ev - std::min(ev, lead_)), now + 1000);
                // else: nothing is coming but a byte from the far side
            }
            turn.left = r == Slice::Left;
            sync();
            t_.changed_.notify_all();
            return turn;
        }
        // The reset button, for the core's side (under the lock).
        void reset() {
            collectSent();
            running_ = false;
            t_.core_.reset();
            part_.reset();
            chip_.reset();
            reanchor();
        }

    private:
        void start(uint16_t pc, uint64_t txBusy) {
            journal_.newRun();
            // The time spent in the loader is not the program's: the COP (off in
            // bootstrap mode anyway) counts from the hand-over.
            chip_.skipIdle(std::max(chip_.now(), wallCycles(nowNs())), true);
            reanchor();
            chip_.handOver(txBusy);
            t_.core_ = std::make_unique<Core>(chip_);
            Core& core = *t_.core_;
            core.vectorBase = 0xBFC0;
            const HandOver& h = map_.handOver;
            core.s = CpuState{};
            core.s.sp = h.sp;
            core.s.x = h.x;
            core.s.y = h.y;
            core.s.ccr = h.ccr;
            core.s.pc = pc;
            running_ = true;
            rxFreeCycles_ = chip_.now();
            txInPass_ = 0;
            sameRounds_ = 0;
            lastScsr_ = chip_.scsrReads();
            lastActivity_ = chip_.activity();
            lastCop_ = chip_.copWrites();
            unmappedLogged_ = false;
            char buf[64];
            std::snprintf(buf, sizeof buf, "the core starts at $%04X", pc);
            journal_.log(buf);
        }
        void leave(uint16_t pc) {
            // The SCI finishes the characters it holds while the boot ROM runs.
            while (chip_.transmitting() && chip_.nextEvent() != UINT64_MAX) chip_.skipIdle(chip_.nextEvent(), false);
            collectSent();
            running_ = false;
            if (pc == map_.loaderEntry) {
                part_.returnToLoader();
                if (std::string n = eraseIfSecured(chip_, part_); !n.empty()) journal_.note(n);
                journal_.log(std::string("phase: ") + phaseName(part_.phase()) + " (" + part_.note + ")");
            } else {
                char buf[160];
                std::snprintf(buf, sizeof buf,
                              "PC $%04X: a boot ROM routine the model does not have; the part is silent until reset",
                              pc);
                part_.lose(buf);
                char at[32];
                std::snprintf(at, sizeof at, "%.3f ms: ", double(chip_.now()) * 1000.0 / double(kEClockHz));
                journal_.note(at + std::string(buf));
            }
            reanchor();
        }
        static bool sameCpu(const CpuState& a, const CpuState& b) {
            return a.a == b.a && a.b == b.b && a.x == b.x && a.y == b.y && a.sp == b.sp && a.pc == b.pc &&
                   a.ccr == b.ccr;
        }
        void traceLine(const Core& core) const {
            const CpuState& s = core.s;
            char buf[128];
            std::snprintf(buf, sizeof buf,
                          "%12llu %04X: %02X %02X %02X %02X  A=%02X B=%02X X=%04X Y=%04X S=%04X CC=%02X",
                          (unsigned long long)chip_.now(), s.pc, chip_.peek(s.pc), chip_.peek(uint16_t(s.pc + 1)),
                          chip_.peek(uint16_t(s.pc + 2)), chip_.peek(uint16_t(s.pc + 3)), s.a, s.b, s.x, s.y, s.sp,
                          s.ccr);
            t_.opt_.trace(buf);
        }
        // A program that only polls the SCI: its registers the same at each
        // SCSR read, nothing else read or written but COPRST.
        void watchPolling(const Core& core) {
            if (chip_.scsrReads() == lastScsr_) return;
            const bool same = chip_.activity() == lastActivity_ && sameCpu(core.s, lastCpu_);
            loopServicesCop_ = chip_.copWrites() != lastCop_;
            sameRounds_ = same ? sameRounds_ + 1 : 0;
            lastScsr_ = chip_.scsrReads();
            lastActivity_ = chip_.activity();
            lastCop_ = chip_.copWrites();
            lastCpu_ = core.s;
        }
        void noteUnmapped(uint16_t pc) {
            if (unmappedLogged_ || chip_.inRam(pc) || chip_.inEeprom(pc) || chip_.inEprom(pc)) return;
            unmappedLogged_ = true;
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.3f ms: the program runs at $%04X, where there is no RAM or PROM",
                          double(chip_.now()) * 1000.0 / double(kEClockHz), pc);
            journal_.note(buf);
        }
        // Runs the core until the part time `limit`, for a slice at most.
        Slice runSlice(uint64_t limit) {
            Core& core = *t_.core_;
            for (int n = 0; n < kSliceInstructions; ++n) {
                const uint16_t pc = core.s.pc;
                if (chip_.inBootRom(pc)) {
                    leave(pc);
                    return Slice::Left;
                }
                if (chip_.now() >= limit) return Slice::Limit;
                const bool interrupt = (core.irqLine() && !(core.s.ccr & flag::I)) || core.xirqLine();
                if (sameRounds_ >= 2 || ((core.waiting() || core.stopped()) && !interrupt)) {
                    // Only polling (or waiting for an interrupt): nothing changes before the next event.
                    const uint64_t ev = chip_.nextEvent();
                    if (ev > limit) {
                        if (t_.opt_.pace) chip_.skipIdle(limit, loopServicesCop_);
                        return Slice::Idle;
                    }
                    chip_.skipIdle(ev, loopServicesCop_);
                    core.setIrq(chip_.irq());
                    sameRounds_ = 0;
                    collectSent();
                    continue;
                }
                noteUnmapped(pc);
                if (t_.opt_.trace) traceLine(core);
                chip_.advance(uint64_t(core.step()));
                core.setIrq(chip_.irq());
                ++t_.state_.instructions;
                watchPolling(core);
                collectSent();
            }
            return Slice::Budget;
        }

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
        void lineBusyFrom(int64_t lineStart) {
            if (idleDeadline_ >= 0 && lineStart <= idleDeadline_) idleDeadline_ = -1;
        }
        void clear() { idleDeadline_ = -1; }

        void arrive(const Arrival& a) {
            std::lock_guard<std::mutex> lock(t_.mu_);
            if (core_.running()) {  // the loader handed over while this byte waited
                core_.feed(a.byte, a.baud, a.readUs * kUs);
                t_.changed_.notify_all();
                return;
            }
            if (t_.opt_.echoAll) {
                Received rec{a.readUs, a.byte, a.baud, part_.phase(), false, {a.byte}};
                t_.state_.received.push_back(rec);
                line_.schedule(a.at + t_.opt_.echoDelayUs * kUs, Sent::Echo, {a.byte}, a.baud, true);
                t_.changed_.notify_all();
                return;
            }
            const std::vector<UartChar> chars = record(a);
            for (const UartChar& c : chars) {
                Phase before = part_.phase();
                int sciBefore = part_.sciBaud();
                Reaction r = part_.receive(c.value);
                line_.reply(a.at, c.value, r, sciBefore, true);
                if (part_.phase() != before) {
                    journal_.log(std::string("phase: ") + phaseName(part_.phase()) + " (" + part_.note + ")");
                    core_.handOver(r.echo);
                    if (core_.running()) break;
                }
            }
            // The loader times the idle line while it waits for the next
            // character, which it does once it has handed over the echo.
            idleDeadline_ = part_.waitsForIdle() ? a.at + t_.opt_.echoDelayUs * kUs + 4 * charNs(1200) : -1;
            core_.sync();
            t_.changed_.notify_all();
        }
        void idle() {
            std::lock_guard<std::mutex> lock(t_.mu_);
            idleDeadline_ = -1;
            part_.lineIdle();
            journal_.log(std::string("line idle, phase: ") + phaseName(part_.phase()) + " (" + part_.note + ")");
            core_.handOver(false);
            core_.sync();
            t_.changed_.notify_all();
        }

    private:
        // The byte as received, and what the loader's SCI makes of it.
        std::vector<UartChar> record(const Arrival& a) {
            Received rec;
            rec.us = a.readUs;
            rec.byte = a.byte;
            rec.baud = a.baud;
            rec.phase = part_.phase();
            const int sci = part_.sciBaud();
            std::vector<UartChar> chars = receiveAcrossSpeeds(a.byte, a.baud, sci);
            rec.garbled = a.baud != sci;
            for (const UartChar& c : chars) rec.seen.push_back(c.value);
            std::string line = "rx " + hex2(a.byte) + " at " + std::to_string(a.baud) + " (" + phaseName(rec.phase) + ")";
            if (rec.garbled) {
                line += " garbled at " + std::to_string(sci) + " baud:";
                for (uint8_t v : rec.seen) line += ' ' + hex2(v);
            }
            t_.state_.received.push_back(std::move(rec));
            journal_.log(line);
            return chars;
        }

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
        void take() {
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
        // Looks for the opener; returns it when it is a program other than
        // the last one (the part is to be reset first), else 0. final: bytes
        // wait, so the program that wrote them has its descriptor in /proc;
        // there is no need to look again.
        pid_t judge(bool final) {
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
    ~Loop() {
        std::lock_guard<std::mutex> lock(t_.mu_);
        t_.chip_->log = nullptr;
        if (timer_ >= 0) ::close(timer_);
    }

    void run() {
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

private:
    // Everything due, earliest first (a reply before the idle time before
    // an arrival at the same moment).
    void handleDue() {
        for (;;) {
            const int64_t tArr = line_.nextArrival(), tIdle = loader_.idleDeadline(), tSend = line_.nextSend();
            const int64_t first = std::min({tArr, tIdle, tSend});
            if (first > nowNs()) return;
            if (first == tSend) line_.sendNext();
            else if (first == tIdle) loader_.idle();
            else loader_.arrive(line_.popArrival());
        }
    }
    // Sleeps in poll() until the next due time, a byte, an open or a command;
    // then takes what came. False: stop.
    bool wait(const CoreHost::Turn& turn) {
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
    // reset() and stop() from other threads. False: stop.
    bool takeCommands() {
        char cmd[16];
        ssize_t n = ::read(t_.wake_[0], cmd, sizeof cmd);
        bool stopNow = n <= 0;
        for (ssize_t i = 0; i < n; ++i) {
            if (cmd[i] == 'R') resetPart();
            else stopNow = true;
        }
        return !stopNow;
    }
    void judgeOpener(bool final) {
        const pid_t newcomer = opener_.judge(final);
        if (newcomer == 0) return;
        {
            std::lock_guard<std::mutex> lock(t_.mu_);
            journal_.note("a new program (pid " + std::to_string(newcomer) + ") opened the port");
        }
        resetPart();
    }
    void readLine() {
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
    void resetPart() {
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

    Target& t_;
    Journal journal_;
    Line line_;
    CoreHost core_;
    Loader loader_;
    OpenerWatch opener_;
    int timer_ = -1;         // the next due time, as an absolute deadline; -1 if none could be made
    int64_t armedFor_ = -1;  // what the timer is set for
};

Target::Target(Options o) : opt_(std::move(o)) {}

Target::~Target() { stop(); }

bool Target::start(std::string& error) {
    const PartMap* part = findPart(opt_.part);
    if (!part) {
        error = "Unknown part " + opt_.part;
        return false;
    }
    part_ = std::make_unique<Hc11>(*part, !opt_.nativeTalker);
    chip_ = std::make_unique<Chip>(*part, opt_.vpp);
    const std::string partName(part->name);
    char buf[160];
    if (opt_.secured && !(part->hasConfig && hasSecurityOption(part->alias))) {
        error = "The " + partName + " is not taken to have the security option: it cannot be secured";
        return false;
    }
    if (opt_.config >= 0 || opt_.secured) {
        if (!part->hasConfig) {
            error = "The " + partName + " has no CONFIG cell to set";
            return false;
        }
        int config = opt_.config >= 0 ? opt_.config : part->configShipped;
        if (opt_.secured) config &= ~kConfigNosec;
        chip_->setPromByte(uint16_t(part->regBase + reg::CONFIG), uint8_t(config));
        part_->prom.bytes[part->regBase + reg::CONFIG] = uint8_t(config);
    }
    for (auto [address, value] : opt_.promStart) {
        if (!chip_->setPromByte(address, value)) {
            std::snprintf(buf, sizeof buf, "$%04X holds no EEPROM, EPROM or CONFIG on the %s", address,
                          std::string(part->name).c_str());
            error = buf;
            return false;
        }
        part_->prom.bytes[address] = value;
    }
    for (auto [address, value] : opt_.epromStart) {
        if (!chip_->setEpromByte(address, value)) {
            if (part->epromSize == 0)
                std::snprintf(buf, sizeof buf, "$%04X: the %s has no EPROM", address, partName.c_str());
            else
                std::snprintf(buf, sizeof buf, "$%04X is outside the %s's EPROM ($%04X-$%04X)", address,
                              partName.c_str(), part->epromBase, unsigned(part->epromBase + part->epromSize - 1));
            error = buf;
            return false;
        }
        part_->prom.bytes[address] = value;
    }
    for (auto [address, value] : opt_.ramStart) {
        if (!chip_->inRam(address)) {
            std::snprintf(buf, sizeof buf, "$%04X is outside the %s's RAM ($%04X-$%04X)", address, partName.c_str(),
                          part->ramBase, unsigned(part->ramBase + part->ramSize - 1));
            error = buf;
            return false;
        }
        chip_->loadRam(address, {value});
    }
    if (std::string n = eraseIfSecured(*chip_, *part_); !n.empty()) {
        state_.notes.push_back(n);
        if (opt_.log) opt_.log(n);
    }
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
        if (lstat(opt_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            const std::string old = linkTarget(opt_.linkPath);
            // Naming this target's own new slave, it outlived an earlier pty of that number.
            if (old != slavePath_ && servedBySimulator(old)) {
                error = opt_.linkPath + " is the link of another running simulator (on " + old +
                        "): stop that one or choose another path";
                stop();
                return false;
            }
            ::unlink(opt_.linkPath.c_str());  // stale: its simulator is gone
        }
        if (::symlink(slavePath_.c_str(), opt_.linkPath.c_str()) != 0) {
            error = "Cannot make the link " + opt_.linkPath + ": " + std::strerror(errno);
            stop();
            return false;
        }
        ownsLink_ = true;
    }
    if (opt_.resetOnNewOpener) {
        // After the thread's own open of the slave, which is no program's.
        openWatch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (openWatch_ < 0 || inotify_add_watch(openWatch_, slavePath_.c_str(), IN_OPEN) < 0) {
            error = std::string("Cannot watch the pseudo-terminal for opens: ") + std::strerror(errno);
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
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1], &openWatch_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // Another simulator may have replaced the link since (this one hung, say).
    if (ownsLink_ && linkTarget(opt_.linkPath) == slavePath_) ::unlink(opt_.linkPath.c_str());
    ownsLink_ = false;
}

void Target::reset() {
    if (!thread_.joinable()) return;
    char c = 'R';
    (void)!::write(wake_[1], &c, 1);
}

State Target::snapshot() const {
    std::lock_guard<std::mutex> lock(mu_);
    State s = state_;
    if (opt_.nativeTalker && part_) s.prom = std::make_shared<const PromImage>(part_->prom);
    if (!opt_.nativeTalker && chip_) {
        s.prom = std::make_shared<const PromImage>(chip_->prom());
        const PartMap& p = chip_->part();
        for (int i = 0; i < p.ramSize; ++i) s.ram.push_back(chip_->peek(uint16_t(p.ramBase + i)));
    }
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
    Loop loop(*this);
    loop.run();
}

}  // namespace sim
