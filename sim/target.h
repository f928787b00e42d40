// sim::Target: a simulated HC11 part in bootstrap mode on the master side of
// a pseudo-terminal, running in a thread of its own.
//
// Use:
//   sim::Options o;  o.part = "E9";  o.vpp = true;   // A1, A2, E2 (256 bytes), E9, D3
//   sim::Target t(o);
//   std::string err;
//   if (!t.start(err)) ...;                  // creates the pty, starts the thread
//   open t.slavePath() (or o.linkPath, a symlink to it) as the serial port
//   t.waitForPhase(sim::Phase::Talker, 2000);
//   sim::State s = t.snapshot();             // everything that happened so far
//   t.stop();                                // also done by the destructor
//
// The part: the bootstrap loader is native (sim/hc11.h): FF at 1200 baud
// starts a download, every byte is stored in RAM and echoed, the download
// ends when RAM is full or, on the E9 and D3, after four idle character
// times; 00 as the first byte jumps to EEPROM. Then the emulated core
// (sim/core.h) runs on the part's devices (sim/chip.h) from the RAM base
// with the state the boot ROM leaves (sim/parts.h). A jump to the loader's
// entry brings the native loader back; a jump anywhere else into the boot
// ROM is a routine the model does not have: the part logs it and goes silent
// (Phase::Lost) until reset().
//
// Options::nativeTalker replaces the core with a test double: the loader
// itself then plays the talker's protocol for any download that does not
// jump back to the loader (sim/hc11.h), for tests whose talker is a blob.
//
// The line: the speed of each received byte is the speed the far side set on
// the port (read through termios2 on the master, which on Linux reports the
// slave's settings, any rate included) at the moment the byte is taken. A byte sent at a speed
// other than the SCI's (1200 in the loader, BAUD's rate in the program, 9600
// in the double's talker; within 3% counts as the same) is garbled bit by bit
// (sim/uart.h), in both directions, so a speed mismatch shows as wrong or
// missing characters.
//
// Time under the core: the part keeps its own E-cycle clock. A byte from
// the far side starts on the line when it is read (or when the previous one
// has ended) and reaches SCDR at its stop bit; a character the program
// writes to SCDR goes out one character time later. Unpaced, the part runs
// ahead of the wall clock while it works (up to a second past the last byte
// from the far side, then in step with it) and its time stands still while
// it only polls the SCI for a byte that is not coming: the thread then
// sleeps in poll() until the far side writes. Paced (Options::pace), part
// time is wall time. State::partCycles is the part's time.
//
// Bytes written without waiting for their echo just before the far side
// changes speed (the last fill byte before the port is opened at 9600) are
// judged at the speed in effect when the thread takes them; the thread takes
// bytes as soon as poll() wakes it, so that is normally the old speed.
//
// A part that ends its download on an idle line (E9, D3) starts the program
// only after four idle character times at 1200 baud (33 ms, counted from the
// moment the loader hands over the last echo: the byte's arrival plus any
// echoDelayUs); bytes that come sooner still belong to the download, as on
// the real part. A test that answers a prompt at once must therefore wait
// for Phase::Talker before it sends the first 9600-baud byte.
//
// Faults (Options::faults) name a phase, a 1-based byte of that phase (the
// first byte after the start byte in a download; in the talker, the record
// count for the double and the program's first character sent for the core)
// and which pass of the phase (1 = first download or talker session,
// 0 = every pass):
//   NoEchoFrom     that byte and every later one get no echo (the part still
//                  takes them);
//   WrongEchoAt    that byte is echoed as `value` (default: its complement);
//   StrayBefore    a stray byte (`value`, default E0, C0 if that is the echo)
//                  goes out strayGapUs before that byte's echo;
//   TwoAtOnce      the echo and a stray byte go out in one write.
// Options::echoDelayUs delays every echo (a slow target); programDelayUs
// delays the echo of each data byte of the double's talker (programming
// time); pace makes each received byte and each echo take ten bit times at
// the line speed.
//
// Options::resetOnNewOpener: the thread watches the slave for opens
// (inotify). From the moment an open is seen it takes no byte from the line
// until it knows the opener: a process other than the last one that opened
// the port (found through /proc/*/fd) resets the part before its first byte
// is taken; the same process reopening it (the programmer's change of speed
// between its phases) does not. The opener shows in /proc once its open()
// returns, so before it can write: the thread looks at once, every few
// milliseconds for a while, and in any case again when bytes wait.
//
// Options::linkPath: a link that already exists is replaced only when it is
// stale: no live process holds both ends of the pseudo-terminal it names, as
// a running simulator does. stop() removes the link only while it still
// names this target's slave.
//
// A reply is recorded in the state before the lock that covers its write is
// released, so a snapshot() taken after the far side read an echo includes
// that echo, the byte it answers and the phase change the byte caused.
//
// Preloads (Options::config, then promStart, epromStart, ramStart) are
// applied before the thread starts; CONFIG first, so that a movable EEPROM
// takes its place before its cells are set. An address outside what the
// option names, a CONFIG on a part without one, or `secured` on a part
// without the security option (parts::hasSecurityOption) fails start().
//
// A secured part (NOSEC clear in the latched CONFIG, on a part with the
// option): each time the boot ROM starts (start(), reset(), a jump to the
// loader's entry) it erases EEPROM, the CONFIG cell and RAM before it takes
// a start byte, and says so in a note. CONFIG still reads the latched value,
// NOSEC clear, until the next reset: that is how a tool tells a secured part
// from an empty one.
//
// Timestamps are CLOCK_MONOTONIC microseconds. The thread never spins: it
// sleeps in poll() until a byte, a scheduled echo, the idle time-out or the
// part's next moment of work.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/chip.h"
#include "sim/core.h"
#include "sim/hc11.h"

namespace sim {

struct Fault {
    enum Kind { NoEchoFrom, WrongEchoAt, StrayBefore, TwoAtOnce };
    Kind kind;
    Phase phase = Phase::Downloading;  // Downloading or Talker
    int byte = 1;                      // 1-based within the phase
    int pass = 0;                      // 0 = every pass
    int value = -1;                    // the wrong echo or stray byte; -1 = default
};

struct Options {
    std::string part = "E9";
    std::string linkPath;       // when set, a symlink to the slave is made here (refused if another live simulator owns it)
    bool resetOnNewOpener = false;  // a program other than the last one to open the port resets the part first
    bool nativeTalker = false;  // test double: the loader plays the talker instead of running the download
    bool vpp = false;           // programming voltage on XIRQ/VPP (EPROM parts)
    std::vector<std::pair<uint16_t, uint8_t>> promStart;  // EEPROM, EPROM or CONFIG cells not erased at start
    std::vector<std::pair<uint16_t, uint8_t>> epromStart; // EPROM cells not erased at start (refused elsewhere)
    std::vector<std::pair<uint16_t, uint8_t>> ramStart;   // RAM cells as at power-on (else 00)
    int config = -1;            // CONFIG as the part starts (as after a reset); -1: as shipped
    bool secured = false;       // CONFIG's NOSEC bit clear at start (parts with the security option)
    std::function<void(const std::string&)> trace;  // one line per instruction the core runs (sim thread)
    bool echoAll = false;       // a plain echo: every byte back at once, no protocol
    bool pace = false;          // ten bit times per character on the line
    int echoDelayUs = 0;        // added before every echo
    int programDelayUs = 0;     // added before the echo of each talker data byte
    int strayGapUs = -1;        // stray byte to echo; -1 = one character time
    std::vector<Fault> faults;
    std::function<void(const std::string&)> log;  // one line per event (from the sim thread)
};

// A byte taken from the line.
struct Received {
    int64_t us = 0;            // when the thread read it
    uint8_t byte = 0;          // as the far side wrote it
    int baud = 0;              // port speed when taken
    Phase phase{};             // phase of the part when it arrived
    bool garbled = false;      // sent at a speed other than the part's SCI speed
    std::vector<uint8_t> seen; // what the part's SCI made of it
};

// Bytes put on the line towards the far side: Echo is a character as the part
// sent it (the loader's echo, or whatever the program writes to SCDR).
struct Sent {
    enum Kind { Echo, WrongEcho, Stray, EchoAndStray };
    int64_t us = 0;            // when written to the pty
    Kind kind = Echo;
    std::vector<uint8_t> bytes;  // as the part sent them
    std::vector<uint8_t> wire;   // as the far side's port receives them (speed mismatch garbles)
    int baud = 0;              // the far side's speed at that moment
};

struct State {
    Phase phase = Phase::WaitingForStart;
    std::vector<Received> received;
    std::vector<Sent> sent;
    std::vector<std::vector<uint8_t>> downloads;  // completed bootstrap downloads
    std::vector<uint8_t> currentDownload;
    int jumpBacks = 0;
    int declaredRecords = -1;
    std::vector<TalkerRecord> records;
    std::shared_ptr<const PromImage> prom;       // copy at snapshot time: the core's EEPROM and EPROM, or the double's
    int droppedBytes = 0;                         // echoes the pty had no room for

    // The emulated part (empty with the talker double).
    uint64_t partCycles = 0;                      // the part's time in E cycles (2 MHz)
    bool running = false;                         // the core is running a program
    CpuState cpu;                                 // its registers after the last instruction
    uint64_t instructions = 0;                    // instructions run so far
    std::vector<uint8_t> ram;                     // RAM at snapshot time, from the part's RAM base
    std::vector<std::string> notes;               // broken rules and the part's own events, in order
    int resets = 0;

    // The bytes written by the far side, in order (ignores speed).
    std::vector<uint8_t> receivedBytes() const;
    // The speeds the bytes came at, with consecutive repeats folded.
    std::vector<int> speedsSeen() const;
};

class Target {
public:
    explicit Target(Options o);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool start(std::string& error);
    void stop();
    // As the reset button: back in the bootstrap loader; RAM, EEPROM and EPROM keep their contents.
    void reset();
    const std::string& slavePath() const { return slavePath_; }
    const Options& options() const { return opt_; }

    State snapshot() const;
    // Sleeps until pred(state) holds (re-checked after every event) or the time runs out.
    bool waitUntil(const std::function<bool(const State&)>& pred, int timeoutMs) const;
    bool waitForPhase(Phase p, int timeoutMs) const;

private:
    struct Loop;
    void run();

    Options opt_;
    std::string slavePath_;
    int master_ = -1, slave_ = -1, wake_[2] = {-1, -1};
    int openWatch_ = -1;  // inotify on the slave, with resetOnNewOpener
    bool ownsLink_ = false;
    std::thread thread_;
    mutable std::mutex mu_;
    mutable std::condition_variable changed_;
    std::unique_ptr<Hc11> part_;  // guarded by mu_
    std::unique_ptr<Chip> chip_;  // guarded by mu_
    std::unique_ptr<Core> core_;  // guarded by mu_; made anew for each program run
    State state_;                 // guarded by mu_ (prom/downloads filled at snapshot)
};

}  // namespace sim
