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

    // The core. Part time and wall time meet at the anchor.
    bool running = false;
    int64_t anchorNs = 0;
    uint64_t anchorCycles = 0;
    uint64_t rxFreeCycles = 0;  // the line from the far side is busy until then
    int txInPass = 0;           // characters the program sent in this talker pass
    bool unmappedLogged = false;
    // Polling detection: counters and registers at the last SCSR read.
    uint64_t lastScsr = 0, lastActivity = 0, lastCop = 0;
    CpuState lastCpu{};
    int sameRounds = 0;
    bool loopServicesCop = false;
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
    for (auto [address, value] : opt_.promStart) {
        if (!chip_->setPromByte(address, value)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "$%04X holds no EEPROM, EPROM or CONFIG on the %s", address,
                          std::string(part->name).c_str());
            error = buf;
            return false;
        }
        part_->prom.bytes[address] = value;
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
    L.anchorNs = nowNs();
    Hc11& part = *part_;
    Chip& chip = *chip_;
    const PartMap& map = chip.part();
    const uint64_t lead = opt_.pace ? kPacedLead : kUnpacedLead;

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
    // A line for the state's notes and the log; the chip's lines come here,
    // always while the thread holds the lock. A runaway program (stacking
    // through the whole map, say) would break a rule with every write: past
    // a few hundred lines in one run, the rest are only counted.
    int notesThisRun = 0, notesHeld = 0;
    auto note = [&](const std::string& line) {
        if (++notesThisRun > kNotesPerRun) {
            ++notesHeld;
            return;
        }
        state_.notes.push_back(line);
        log(line);
    };
    auto newRun = [&] {
        if (notesHeld > 0) {
            std::string line = std::to_string(notesHeld) + " more lines of the last run not shown";
            state_.notes.push_back(line);
            log(line);
        }
        notesThisRun = notesHeld = 0;
    };
    struct ChipLogReset {
        Chip& chip;
        ~ChipLogReset() { chip.log = nullptr; }
    } chipLogReset{chip};
    {
        std::lock_guard<std::mutex> lock(mu_);
        chip.log = note;
    }

    // Part time and wall time, through the anchor.
    auto wallCycles = [&](int64_t ns) -> uint64_t {
        return ns <= L.anchorNs ? L.anchorCycles : L.anchorCycles + uint64_t((ns - L.anchorNs) / kNsPerCycle);
    };
    auto cyclesWall = [&](uint64_t c) -> int64_t {
        return c >= L.anchorCycles ? L.anchorNs + int64_t(c - L.anchorCycles) * kNsPerCycle
                                   : L.anchorNs - int64_t(L.anchorCycles - c) * kNsPerCycle;
    };
    auto reanchor = [&] {
        if (opt_.pace) return;
        L.anchorNs = nowNs();
        L.anchorCycles = chip.now();
    };
    auto partNow = [&] { return L.running ? chip.now() : std::max(chip.now(), wallCycles(nowNs())); };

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
        state_.partCycles = partNow();
        state_.running = L.running;
        if (core_) state_.cpu = core_->s;
    };
    auto faultFor = [&](Fault::Kind kind, const Reaction& r) -> const Fault* {
        for (const Fault& f : opt_.faults) {
            if (f.kind != kind || f.phase != r.phase || (f.pass != 0 && f.pass != r.pass)) continue;
            if (kind == Fault::NoEchoFrom ? r.byteInPhase >= f.byte : r.byteInPhase == f.byte) return &f;
        }
        return nullptr;
    };
    // lineTime: pacing adds the character's time on the line (the core's
    // characters come with theirs already).
    auto schedule = [&](int64_t at, Sent::Kind kind, std::vector<uint8_t> bytes, int sciBaud, bool lineTime) {
        if (opt_.pace && lineTime) {
            int64_t start = std::max(at, L.txFree);
            L.txFree = start + int64_t(bytes.size()) * charNs(sciBaud);
            at = L.txFree;
        }
        L.pending.push_back(Loop::Pending{at, kind, std::move(bytes), sciBaud});
    };
    // sci: the SCI speed the character goes out at; for an echo of the
    // loader, the speed it was received at even when it ended the download.
    auto reply = [&](int64_t due, uint8_t c, const Reaction& r, int sci, bool lineTime) {
        if (!r.echo) return;
        if (L.silent || faultFor(Fault::NoEchoFrom, r)) {
            L.silent = true;
            log("no echo for byte " + std::to_string(r.byteInPhase) + " (fault)");
            return;
        }
        int64_t at = due + (opt_.echoDelayUs + (r.programs ? opt_.programDelayUs : 0)) * kUs;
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
            at += opt_.strayGapUs >= 0 ? opt_.strayGapUs * kUs : charNs(sci);
        }
        if (const Fault* f = faultFor(Fault::TwoAtOnce, r)) {
            schedule(at, Sent::EchoAndStray, {echo, strayValue(*f)}, sci, lineTime);
            return;
        }
        schedule(at, kind, {echo}, sci, lineTime);
    };

    // ---- The core ----

    // Characters the program has put on the line go to the far side: at
    // once unpaced, at the wall time of their stop bit paced.
    auto collectSent = [&] {
        if (!chip.hasSent()) return;
        for (const SciChar& c : chip.takeSent()) {
            Reaction r;
            r.echo = true;
            r.byteInPhase = ++L.txInPass;
            r.phase = part.phase();
            r.pass = part.talkerPass();
            reply(opt_.pace ? cyclesWall(c.at) : nowNs(), c.value, r, c.baud, false);
        }
    };
    auto startCore = [&](uint16_t pc, uint64_t txBusy) {
        newRun();
        // The time spent in the loader is not the program's: the COP (off in
        // bootstrap mode anyway) counts from the hand-over.
        chip.skipIdle(std::max(chip.now(), wallCycles(nowNs())), true);
        reanchor();
        chip.handOver(txBusy);
        core_ = std::make_unique<Core>(chip);
        core_->vectorBase = 0xBFC0;
        const HandOver& h = map.handOver;
        core_->s = CpuState{};
        core_->s.sp = h.sp;
        core_->s.x = h.x;
        core_->s.y = h.y;
        core_->s.ccr = h.ccr;
        core_->s.pc = pc;
        L.running = true;
        L.rxFreeCycles = chip.now();
        L.txInPass = 0;
        L.sameRounds = 0;
        L.lastScsr = chip.scsrReads();
        L.lastActivity = chip.activity();
        L.lastCop = chip.copWrites();
        L.unmappedLogged = false;
        char buf[64];
        std::snprintf(buf, sizeof buf, "the core starts at $%04X", pc);
        log(buf);
    };
    // After the loader has changed phase: the core runs what it jumped to.
    auto handOver = [&](bool echoInFlight) {
        if (opt_.nativeTalker || L.running) return;
        if (part.phase() == Phase::Talker) {
            chip.loadRam(map.ramBase, part.downloads.back());
            startCore(map.ramBase, echoInFlight ? kLoaderCharCycles : 0);
        } else if (part.phase() == Phase::Away) {
            uint16_t pc = map.ramBase;
            if (part.jumpedToEeprom()) pc = map.eepromSize ? chip.eepromBase() : map.epromBase;
            startCore(pc, 0);
        }
    };
    auto leaveCore = [&](uint16_t pc) {
        // The SCI finishes the characters it holds while the boot ROM runs.
        while (chip.transmitting() && chip.nextEvent() != UINT64_MAX) chip.skipIdle(chip.nextEvent(), false);
        collectSent();
        L.running = false;
        char buf[160];
        if (pc == map.loaderEntry) {
            part.returnToLoader();
            log(std::string("phase: ") + phaseName(part.phase()) + " (" + part.note + ")");
        } else {
            std::snprintf(buf, sizeof buf,
                          "PC $%04X: a boot ROM routine the model does not have; the part is silent until reset", pc);
            part.lose(buf);
            char at[32];
            std::snprintf(at, sizeof at, "%.3f ms: ", double(chip.now()) * 1000.0 / double(kEClockHz));
            note(at + std::string(buf));
        }
        reanchor();
    };
    auto sameCpu = [](const CpuState& a, const CpuState& b) {
        return a.a == b.a && a.b == b.b && a.x == b.x && a.y == b.y && a.sp == b.sp && a.pc == b.pc && a.ccr == b.ccr;
    };
    auto traceLine = [&](const Core& core) {
        const CpuState& s = core.s;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%12llu %04X: %02X %02X %02X %02X  A=%02X B=%02X X=%04X Y=%04X S=%04X CC=%02X",
                      (unsigned long long)chip.now(), s.pc, chip.peek(s.pc), chip.peek(uint16_t(s.pc + 1)),
                      chip.peek(uint16_t(s.pc + 2)), chip.peek(uint16_t(s.pc + 3)), s.a, s.b, s.x, s.y, s.sp, s.ccr);
        opt_.trace(buf);
    };
    enum class Slice { Budget, Limit, Idle, Left };
    // Runs the core until the part time `limit`, for a slice at most.
    auto runSlice = [&](uint64_t limit) -> Slice {
        Core& core = *core_;
        for (int n = 0; n < kSliceInstructions; ++n) {
            const uint16_t pc = core.s.pc;
            if (chip.inBootRom(pc)) {
                leaveCore(pc);
                return Slice::Left;
            }
            if (chip.now() >= limit) return Slice::Limit;
            const bool interrupt = (core.irqLine() && !(core.s.ccr & flag::I)) || core.xirqLine();
            if (L.sameRounds >= 2 || ((core.waiting() || core.stopped()) && !interrupt)) {
                // Only polling (or waiting for an interrupt): nothing changes before the next event.
                const uint64_t ev = chip.nextEvent();
                if (ev > limit) {
                    if (opt_.pace) chip.skipIdle(limit, L.loopServicesCop);
                    return Slice::Idle;
                }
                chip.skipIdle(ev, L.loopServicesCop);
                core.setIrq(chip.irq());
                L.sameRounds = 0;
                collectSent();
                continue;
            }
            if (!L.unmappedLogged && !chip.inRam(pc) && !chip.inEeprom(pc) && !chip.inEprom(pc)) {
                L.unmappedLogged = true;
                char buf[96];
                std::snprintf(buf, sizeof buf, "%.3f ms: the program runs at $%04X, where there is no RAM or PROM",
                              double(chip.now()) * 1000.0 / double(kEClockHz), pc);
                note(buf);
            }
            if (opt_.trace) traceLine(core);
            chip.advance(uint64_t(core.step()));
            core.setIrq(chip.irq());
            ++state_.instructions;
            if (chip.scsrReads() != L.lastScsr) {
                const bool same = chip.activity() == L.lastActivity && sameCpu(core.s, L.lastCpu);
                L.loopServicesCop = chip.copWrites() != L.lastCop;
                L.sameRounds = same ? L.sameRounds + 1 : 0;
                L.lastScsr = chip.scsrReads();
                L.lastActivity = chip.activity();
                L.lastCop = chip.copWrites();
                L.lastCpu = core.s;
            }
            collectSent();
        }
        return Slice::Budget;
    };
    // A byte from the far side while the program runs: on the line from when
    // it was read (or the previous one ended) to its stop bit.
    auto feedChip = [&](uint8_t byte, int baud, int64_t readNs) {
        Received rec;
        rec.us = readNs / kUs;
        rec.byte = byte;
        rec.baud = baud;
        rec.phase = part.phase();
        const int sci = chip.sciBaud();
        rec.garbled = !sameSpeed(baud, sci);
        std::vector<UartChar> chars =
            rec.garbled ? receiveAcrossSpeeds(byte, baud, sci) : std::vector<UartChar>{UartChar{byte, false}};
        if (!opt_.pace) {
            L.anchorNs = readNs;
            L.anchorCycles = chip.now();
        }
        const uint64_t start = std::max(opt_.pace ? wallCycles(readNs) : chip.now(), L.rxFreeCycles);
        const uint64_t len = baud > 0 ? uint64_t(10 * kEClockHz / baud) : uint64_t(chip.sciCharCycles());
        for (size_t i = 0; i < chars.size(); ++i) {
            chip.receive(chars[i].value, chars[i].framingError, start + len * (i + 1) / chars.size());
            rec.seen.push_back(chars[i].value);
        }
        L.rxFreeCycles = start + len;
        std::string line = "rx " + hex2(byte) + " at " + std::to_string(baud) + " (" + phaseName(rec.phase) + ")";
        if (rec.garbled) {
            line += " garbled at " + std::to_string(sci) + " baud:";
            for (uint8_t v : rec.seen) line += ' ' + hex2(v);
        }
        state_.received.push_back(std::move(rec));
        log(line);
    };

    // ---- The loader ----

    auto arrive = [&](const Loop::Arrival& a) {
        std::lock_guard<std::mutex> lock(mu_);
        if (L.running) {  // the loader handed over while this byte waited
            feedChip(a.byte, a.baud, a.readUs * kUs);
            changed_.notify_all();
            return;
        }
        Received rec;
        rec.us = a.readUs;
        rec.byte = a.byte;
        rec.baud = a.baud;
        rec.phase = part.phase();
        if (opt_.echoAll) {
            rec.seen = {a.byte};
            state_.received.push_back(rec);
            schedule(a.at + opt_.echoDelayUs * kUs, Sent::Echo, {a.byte}, a.baud, true);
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
        bool echoed = false;
        for (const UartChar& c : chars) {
            Phase before = part.phase();
            int sciBefore = part.sciBaud();
            Reaction r = part.receive(c.value);
            reply(a.at, c.value, r, sciBefore, true);
            echoed = r.echo;
            if (part.phase() != before) {
                log(std::string("phase: ") + phaseName(part.phase()) + " (" + part.note + ")");
                handOver(echoed);
                if (L.running) break;
            }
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
        handOver(false);
        sync();
        changed_.notify_all();
    };
    auto send = [&](const Loop::Pending& p) {
        Sent s;
        s.kind = p.kind;
        s.bytes = p.bytes;
        s.baud = portBaud();
        for (uint8_t b : p.bytes) {
            if (opt_.echoAll || sameSpeed(p.sciBaud, s.baud)) {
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
    auto resetPart = [&] {
        std::lock_guard<std::mutex> lock(mu_);
        collectSent();
        L.running = false;
        core_.reset();
        part.reset();
        chip.reset();
        L.arrivals.clear();
        L.pending.clear();
        L.idleDeadline = -1;
        L.silent = false;
        reanchor();
        newRun();
        ++state_.resets;
        note("reset: back in the bootstrap loader");
        sync();
        changed_.notify_all();
    };

    // ---- The opener ----

    // From an open of the slave until the opener is known, no byte is taken.
    constexpr int64_t kLookNs = 5'000'000;
    constexpr int kLooks = 20;
    bool openPending = false;
    int64_t nextLook = -1;  // while an open is pending: the next look in /proc, if any
    int looks = 0;
    pid_t lastOpener = 0;
    auto takeOpens = [&] {
        if (openWatch_ < 0) return;
        char events[4096];
        bool seen = false;
        while (::read(openWatch_, events, sizeof events) > 0) seen = true;
        if (seen && !openPending) {
            openPending = true;
            looks = 0;
            nextLook = nowNs();
        }
    };
    // final: bytes wait, so the program that wrote them has its descriptor
    // in /proc; there is no need to look again.
    auto judgeOpener = [&](bool final) {
        for (pid_t pid : openersOf(slavePath_)) {
            if (pid == lastOpener) continue;
            if (lastOpener != 0) {
                {
                    std::lock_guard<std::mutex> lock(mu_);
                    note("a new program (pid " + std::to_string(pid) + ") opened the port");
                }
                resetPart();
            }
            lastOpener = pid;
            openPending = false;
            nextLook = -1;
            return;
        }
        if (final) {
            openPending = false;
            nextLook = -1;
        } else {
            nextLook = ++looks < kLooks ? nowNs() + kLookNs : -1;
        }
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
        // The program: a slice of work, then a look at the line.
        bool busy = false;
        int64_t coreWake = INT64_MAX;
        if (L.running) {
            std::lock_guard<std::mutex> lock(mu_);
            const int64_t now = nowNs();
            const Slice r = runSlice(wallCycles(now) + lead);
            if (r == Slice::Budget) {
                busy = true;
            } else if (r == Slice::Limit) {
                // Ahead of the wall clock by the lead: on again a millisecond later.
                coreWake = std::max(cyclesWall(chip.now() - lead), now) + 1'000'000;
            } else if (r == Slice::Idle) {
                const uint64_t ev = chip.nextEvent();
                if (ev != UINT64_MAX) coreWake = std::max(cyclesWall(ev - std::min(ev, lead)), now + 1000);
                // else: nothing is coming but a byte from the far side
            }
            sync();
            changed_.notify_all();
            if (r == Slice::Left) continue;  // the loader's turn
        }
        int64_t next = coreWake;
        if (!L.arrivals.empty()) next = std::min(next, L.arrivals.front().at);
        if (L.idleDeadline >= 0) next = std::min(next, L.idleDeadline);
        for (const Loop::Pending& p : L.pending) next = std::min(next, p.at);
        if (nextLook >= 0) next = std::min(next, nextLook);

        timespec ts{}, *tsp = nullptr;
        if (busy) {
            tsp = &ts;  // a look at the line without sleeping
        } else if (next != INT64_MAX && timer >= 0 && next != armedFor) {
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
        // The timer's slot is skipped (fd -1) when there is none.
        pollfd fds[4] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {timer, POLLIN, 0}, {openWatch_, POLLIN, 0}};
        int r = ::ppoll(fds, 4, tsp, nullptr);
        if (r < 0 && errno != EINTR) return;
        // An open is queued before the opener can write: taken here, it is
        // seen before any byte of the opener.
        takeOpens();
        if (nextLook >= 0 && nowNs() >= nextLook) judgeOpener(false);
        if (timer >= 0 && (fds[2].revents & POLLIN)) {
            uint64_t expirations = 0;
            (void)!::read(timer, &expirations, sizeof expirations);
            armedFor = -1;  // a one-shot timer: re-arm even for the same time
        }
        if (fds[1].revents) {
            char cmd[16];
            ssize_t n = ::read(wake_[0], cmd, sizeof cmd);
            bool stopNow = n <= 0;
            for (ssize_t i = 0; i < n; ++i) {
                if (cmd[i] == 'R') resetPart();
                else stopNow = true;
            }
            if (stopNow) return;
        }
        if (fds[0].revents & POLLIN) {
            if (openPending) judgeOpener(true);
            uint8_t buf[512];
            ssize_t n = ::read(master_, buf, sizeof buf);
            int64_t now = nowNs();
            int baud = portBaud();
            if (L.running && n > 0) {
                std::lock_guard<std::mutex> lock(mu_);
                for (ssize_t i = 0; i < n; ++i) feedChip(buf[i], baud, now);
                changed_.notify_all();
                continue;
            }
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
