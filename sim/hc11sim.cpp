// hc11sim: serves a simulated HC11 part in bootstrap mode on a pseudo-terminal
// until interrupted. Prints the slave's path (and makes a symlink to it with
// --link) so that a programmer can open it as its serial port.
//
// The part is reset (back in its bootstrap loader, PROM kept) on SIGUSR1 and
// when a program other than the last one to open the port opens it, before
// that program's first byte is taken (sim::Options::resetOnNewOpener).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/srecord.h"
#include "sim/target.h"

namespace {

// Printed for -h or --help among other options (exit 0), after an unknown option or a bad --fault
// (exit 2), and by main, after the version, for --help alone.
constexpr const char* kUsage =
    "usage: hc11sim [options]\n"
    "  --part NAME            A1, A2, E2, E9 (default) or D3\n"
    "  --link PATH            make PATH a symlink to the pseudo-terminal\n"
    "  --vpp                  programming voltage on XIRQ/VPP (EPROM can be programmed)\n"
    "  --eeprom FILE          S-records: EEPROM, EPROM or CONFIG contents at start (else erased)\n"
    "  --eprom FILE           S-records: EPROM contents at start; refused outside the EPROM\n"
    "  --ram FILE             S-records: RAM contents at power-on (the download overwrites its part)\n"
    "  --config HEX           CONFIG as the part starts (as after a reset), e.g. 0F\n"
    "  --secured              NOSEC clear in CONFIG: the boot ROM erases EEPROM, CONFIG and RAM\n"
    "                         before the download (parts with the security option)\n"
    "  --image FILE           on exit, write every cell of the part's EEPROM and EPROM (and\n"
    "                         CONFIG once programmed) to FILE as S-records and report the\n"
    "                         part's time\n"
    "  --trace                one line per instruction the part runs, to stderr\n"
    "  --native-talker        test double: the loader answers the talker's protocol itself\n"
    "                         instead of running the downloaded program\n"
    "  --echo                 plain echo target (no protocol), for benchmarks\n"
    "  --pace                 each character takes ten bit times on the line\n"
    "  --echo-delay-us N      delay every echo by N microseconds (slow target)\n"
    "  --program-delay-us N   with --native-talker: delay the echo of each data byte\n"
    "  --stray-gap-us N       time between a stray byte and the echo after it\n"
    "  --fault KIND:PHASE:BYTE[:PASS[:VALUE]]\n"
    "                         KIND noecho|wrong|stray|two, PHASE download|talker,\n"
    "                         BYTE 1-based in the phase, PASS 0 = every pass, VALUE hex\n"
    "  --verbose              print every byte received and sent, and the part's events\n"
    "  --stats                on exit, print the time from each echo to the next byte\n"
    "  --log FILE             messages to FILE (appended) instead of stderr: for a terminal\n"
    "                         shared with the programmer\n"
    "The part is reset on SIGUSR1 and when a program other than the last one opens the port.\n";

// Splits the text at every colon, so "stray:talker:4" gives three fields and "stray:talker:4:2:55"
// gives five; any field not given keeps the value f already holds.
bool parseFault(const std::string& text, sim::Fault& f) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        // When no colon remains, colon is npos and substr takes the rest of the text, so the last
        // field is always pushed.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // KIND, PHASE and BYTE are required; PASS and VALUE are optional.
    if (parts.size() < 3 || parts.size() > 5) return false;
    struct KindRow {
        const char* name;
        sim::Fault::Kind kind;
    };
    constexpr KindRow kinds[] = {{"noecho", sim::Fault::NoEchoFrom},
                                 {"wrong", sim::Fault::WrongEchoAt},
                                 {"stray", sim::Fault::StrayBefore},
                                 {"two", sim::Fault::TwoAtOnce}};
    bool found = false;
    for (const KindRow& k : kinds)
        if (parts[0] == k.name) f.kind = k.kind, found = true;
    if (!found) return false;
    if (parts[1] == "download") f.phase = sim::Phase::Downloading;
    else if (parts[1] == "talker") f.phase = sim::Phase::Talker;
    else return false;
    // atoi gives 0 for a non-number, which the final check rejects because BYTE is 1-based.
    f.byte = std::atoi(parts[2].c_str());
    if (parts.size() > 3) f.pass = std::atoi(parts[3].c_str());
    // Only the low byte is kept: "1FF" becomes FF.
    if (parts.size() > 4) f.value = int(std::strtol(parts[4].c_str(), nullptr, 16)) & 0xFF;
    return f.byte >= 1;
}

// Writes every cell of the part's EEPROM and EPROM, and any other cell
// written (CONFIG), as S1 records of up to 16 bytes: a file loaded into the
// part compares equal to it where the file has bytes, FF cells included.
bool writeImage(const sim::PromImage& img, const std::string& path) {
    // Marks the addresses that go into the file: every address in a PROM range, then every written
    // address outside the ranges.
    std::vector<bool> cell(0x10000, false);
    // A range's end is exclusive and is clipped to the 64 KiB map.
    for (auto [first, end] : img.ranges)
        for (uint32_t a = first; a < end && a < 0x10000; ++a) cell[a] = true;
    for (int a = 0; a < 0x10000; ++a)
        if (img.written[size_t(a)]) cell[size_t(a)] = true;
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    // Each run of marked addresses becomes consecutive records: a run of 40 cells from B600 gives
    // records at B600, B610 and B620 holding 16, 16 and 8 bytes.
    for (int a = 0; a < 0x10000;) {
        if (!cell[size_t(a)]) {
            ++a;
            continue;
        }
        int n = 0;
        while (n < 16 && a + n < 0x10000 && cell[size_t(a + n)]) ++n;
        std::fprintf(f, "%s\n", sim::s1Record(uint16_t(a), &img.bytes[size_t(a)], size_t(n)).c_str());
        a += n;
    }
    // The S9 record ends the file, with a start address of zero.
    std::fprintf(f, "S9030000FC\n");
    // fclose flushes the buffered output, so a write that fails at the flush shows up here; its
    // result becomes the function's result.
    return std::fclose(f) == 0;
}

void printStats(const sim::State& s) {
    // From the moment an echo went out to the next byte the thread read.
    std::vector<int64_t> gaps;
    // ri only moves forward, so with both lists in time order each echo is paired, in one pass,
    // with the first byte read strictly after it.
    size_t ri = 0;
    for (const sim::Sent& e : s.sent) {
        while (ri < s.received.size() && s.received[ri].us <= e.us) ++ri;
        // An echo with no later byte adds no gap, so there can be fewer gaps than replies.
        if (ri < s.received.size()) gaps.push_back(s.received[ri].us - e.us);
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("received %zu bytes, sent %zu replies\n", s.received.size(), s.sent.size());
    if (gaps.empty()) return;
    // Nearest-rank percentile, clamped to the last entry: with 10 gaps, p50 takes index 5 and p99
    // takes index 9.
    auto pct = [&](double p) { return gaps[std::min(gaps.size() - 1, size_t(p * double(gaps.size())))]; };
    std::printf("echo to next byte (us): n=%zu min=%lld p50=%lld p90=%lld p99=%lld max=%lld\n", gaps.size(),
                (long long)gaps.front(), (long long)pct(0.5), (long long)pct(0.9), (long long)pct(0.99),
                (long long)gaps.back());
}

// The command line; -1 to go on, else the exit status.
struct Args {
    sim::Options o;
    std::string image, logPath;
    bool verbose = false, stats = false, trace = false;
};

int parseArgs(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the option's argument and moves i past it; when the argument is missing, it prints
        // the usage and exits the process with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "hc11sim: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        // Options are read in order, so a repeated option keeps its last value; only --fault adds
        // up.
        if (a == "--part") args.o.part = value();
        else if (a == "--link") args.o.linkPath = value();
        else if (a == "--vpp") args.o.vpp = true;
        else if (a == "--native-talker") args.o.nativeTalker = true;
        else if (a == "--trace") args.trace = true;
        else if (a == "--eeprom") {
            std::string err, file = value();
            // The records are read into the start image at once, so a missing or malformed file
            // fails before anything starts.
            if (!sim::readS1Records(file, args.o.promStart, err)) {
                std::fprintf(stderr, "hc11sim: %s\n", err.c_str());
                return 2;
            }
        }
        else if (a == "--eprom" || a == "--ram") {
            std::string err, file = value();
            if (!sim::readS1Records(file, a == "--eprom" ? args.o.epromStart : args.o.ramStart, err)) {
                std::fprintf(stderr, "hc11sim: %s\n", err.c_str());
                return 2;
            }
        }
        else if (a == "--config") {
            std::string text = value();
            char* end = nullptr;
            // A leading $ is skipped, and strtol in base 16 also takes a 0x prefix, so "$0F", "0F"
            // and "0x0F" all give 15.
            long v = std::strtol(text.c_str() + (text[0] == '$'), &end, 16);
            // end must reach the end of the string, so trailing characters such as in "0F " are
            // refused, and so are values above FF.
            if (text.empty() || *end || v < 0 || v > 0xFF) {
                std::fprintf(stderr, "hc11sim: --config takes one byte in hexadecimal, not \"%s\"\n", text.c_str());
                return 2;
            }
            args.o.config = int(v);
        }
        else if (a == "--secured") args.o.secured = true;
        else if (a == "--image") args.image = value();
        else if (a == "--log") args.logPath = value();
        else if (a == "--echo") args.o.echoAll = true;
        else if (a == "--pace") args.o.pace = true;
        else if (a == "--echo-delay-us") args.o.echoDelayUs = std::atoi(value().c_str());
        else if (a == "--program-delay-us") args.o.programDelayUs = std::atoi(value().c_str());
        else if (a == "--stray-gap-us") args.o.strayGapUs = std::atoi(value().c_str());
        else if (a == "--verbose") args.verbose = true;
        else if (a == "--stats") args.stats = true;
        else if (a == "--fault") {
            // Starts from a default fault so that fields parseFault leaves unset still have
            // values.
            sim::Fault f{sim::Fault::NoEchoFrom};
            std::string text = value();
            if (!parseFault(text, f)) {
                std::fprintf(stderr, "hc11sim: bad fault \"%s\"\n%s", text.c_str(), kUsage);
                return 2;
            }
            args.o.faults.push_back(f);
        } else {
            std::fprintf(stderr, "%s", kUsage);
            // Only -h and --help give status 0; any other unknown argument is an error.
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // -1 tells main to go on; 0 or 2 is the exit status.
    return -1;
}

// Messages to stderr (the log, with --log): with --verbose every line,
// else the part's events only, not every byte.
void setMessages(Args& args) {
    if (args.verbose)
        args.o.log = [](const std::string& line) {
            std::fprintf(stderr, "hc11sim: %s\n", line.c_str());
        };
    else
        args.o.log = [](const std::string& line) {
            // Without --verbose, lines with these prefixes are dropped: per-byte traffic, phase
            // changes, idle notices and the core's start. Every other line is printed.
            if (line.compare(0, 3, "rx ") != 0 && line.compare(0, 3, "tx ") != 0 && line.compare(0, 6, "phase:") != 0 &&
                line.compare(0, 10, "line idle,") != 0 && line.compare(0, 16, "the core starts ") != 0)
                std::fprintf(stderr, "hc11sim: %s\n", line.c_str());
        };
    // Trace lines are printed bare, without the hc11sim prefix.
    if (args.trace)
        args.o.trace = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
        };
}

// Serves until SIGINT, SIGTERM or SIGHUP; SIGUSR1 resets the part.
void serve(sim::Target& t, int sigFd) {
    for (bool done = false; !done;) {
        pollfd fds[1] = {{sigFd, POLLIN, 0}};
        // Waits with no timeout; only a signal arriving on the signalfd wakes it.
        int ready = ::poll(fds, 1, -1);
        // An interrupted poll is retried; any other poll failure ends serving.
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            signalfd_siginfo info{};
            // A short read carries no whole signal record and is skipped.
            if (::read(sigFd, &info, sizeof info) != sizeof info) continue;
            // SIGUSR1 resets the part and serving goes on; SIGINT, SIGTERM or SIGHUP ends the
            // loop, so main can stop the target and report.
            if (info.ssi_signo == SIGUSR1) t.reset();
            else done = true;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // "--help" or "--version" alone: the usage (with the version) or the version, on standard output.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
#ifndef KIT_VERSION
#define KIT_VERSION "unknown"
#endif
        // The third character tells --version apart from --help.
        if (argv[1][2] == 'v') std::printf("hc11sim (HC11 development kit) %s\n", KIT_VERSION);
        else std::printf("hc11sim (HC11 development kit) %s: a simulated HC11 part in bootstrap mode\n"
                         "on a pseudo-terminal.\n%s", KIT_VERSION, kUsage);
        return 0;
    }
    Args args;
    if (int status = parseArgs(argc, argv, args); status >= 0) return status;
    setMessages(args);
    sim::Options& o = args.o;
    const std::string& image = args.image;

    // Signals are taken through a signalfd below, in this thread only.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGHUP);
    sigaddset(&sigs, SIGUSR1);
    // Blocked before the target starts, so threads created later inherit the mask. These signals
    // then wait for the signalfd instead of taking their default action.
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    int sigFd = signalfd(-1, &sigs, SFD_CLOEXEC);

    // Always on here, so the usage text's promise of a reset on a new opener holds whatever
    // options were given.
    o.resetOnNewOpener = true;
    // The messages go to the log, if one was given, from the start on (the
    // part's events at start, a secured part's erasure, are in it); a
    // failure to start is still shown where the user started the program.
    int userErr = -1;
    if (!args.logPath.empty()) {
        int fd = ::open(args.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // Keeps a copy of the original stderr above fd 2, so start errors can still reach the user
        // after stderr has become the log.
        userErr = fd < 0 ? -1 : ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        // dup2 makes the log the process's stderr; the log's own descriptor is then closed, since
        // fd 2 now holds the log.
        if (fd < 0 || userErr < 0 || ::dup2(fd, 2) < 0) {
            std::fprintf(stderr, "hc11sim: cannot open the log %s: %s\n", args.logPath.c_str(), std::strerror(errno));
            return 1;
        }
        ::close(fd);
    }
    sim::Target t(o);
    std::string err;
    if (!t.start(err)) {
        const std::string line = "hc11sim: " + err + "\n";
        // A start failure goes both to the user's original stderr and to the log.
        if (userErr >= 0) (void)!::write(userErr, line.data(), line.size());
        std::fprintf(stderr, "%s", line.c_str());
        return 1;
    }
    // Once the target has started, messages go only to the log.
    if (userErr >= 0) ::close(userErr);
    // The slave path goes to standard output and is flushed at once, so a program reading this
    // output through a pipe gets it without waiting for exit.
    std::printf("%s\n", t.slavePath().c_str());
    std::fflush(stdout);
    serve(t, sigFd);
    // Stopped before the snapshot, so the state it captures no longer changes.
    t.stop();
    sim::State s = t.snapshot();
    // No image is written when the state holds no PROM image.
    if (!image.empty() && s.prom && !writeImage(*s.prom, image)) {
        std::fprintf(stderr, "hc11sim: cannot write %s: %s\n", image.c_str(), std::strerror(errno));
        return 1;
    }
    if (args.stats) printStats(s);
    else std::fprintf(stderr, "hc11sim: %s, %zu bytes received\n", sim::phaseName(s.phase), s.received.size());
    if (!image.empty())
        std::fprintf(stderr, "hc11sim: part time %.6f s (%llu E cycles, %llu instructions)\n",
                     double(s.partCycles) / double(sim::kEClockHz), (unsigned long long)s.partCycles,
                     (unsigned long long)s.instructions);
    return 0;
}
