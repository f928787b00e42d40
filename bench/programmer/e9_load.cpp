// e9_load: a whole Load of the largest programming file the protocol allows
// into a simulated MC68HC711E9's EPROM, the part running the talker the build
// assembled (PROGE9.MX) on its core, timed against the part's own time.
//
//   e9_load [--runs N] [--records N] [--talkers DIR]
//
// Each run does the Load twice, on a fresh part each time: unpaced (the part
// runs ahead of the wall clock while it works) and paced (part time is wall
// time: every character takes its ten bit times, every programming pulse its
// 2 ms). The programmer's flow (LOADPROM, host termios link, headless screen)
// runs in this process, the part (sim::Target) in a thread of its own on a
// pseudo-terminal, with 12 V on.
//
// The file: `records` S1 records of 32 bytes from $D000 ($D000-$EFDF for 255),
// no byte $FF, so that every byte takes a programming pulse; the first record
// starts with WAI and a branch back to it, where the talker hands over.
//
// The part's own time for the Load, as a real part with an instant host would
// take it:
//   talker download  (1 + 2 * bytes) character times at 1200 baud (the start
//                    byte, then each byte and its echo) and the loader's four
//                    idle character times before it starts the talker;
//   programming      the part's clock (State::partCycles at 2 MHz) from the
//                    moment the talker starts to the hand-over, in the
//                    unpaced run: it counts every character on the line both
//                    ways, the pulses and the talker's own instructions, and
//                    stands still only while the part waits for a byte the
//                    host has not yet sent.
// Beside the totals, per byte of the programming phase: from the part reading
// the host's byte to its echo written (the part's work and both characters'
// line time) and from the echo written to the host's next byte read (the
// host's turnaround and two crossings of the pseudo-terminal, which a part
// with an instant host does not have); paced, the sum of the latter is the
// host's share of the span.
// A Load whose PROM does not hold the file, or which does not end in the
// file's code, fails the run; rules the part saw broken are printed. Prints
// "key value" lines.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/machine.h"
#include "serial/serial_host.h"
#include "programmer/programmer.h"
#include "sim/srecord.h"
#include "sim/target.h"

namespace {

int64_t clockNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
double nowS() { return double(clockNs(CLOCK_MONOTONIC)) / 1e9; }
double cpuS() { return double(clockNs(CLOCK_PROCESS_CPUTIME_ID)) / 1e9; }
double partS(uint64_t cycles) { return double(cycles) / double(sim::kEClockHz); }

// The host link, except that opening the port at 9600 baud first waits until
// the part runs its talker (the loader starts it after an idle line), and
// notes the part's clock then.
class GateLink final : public pc::SerialLink {
public:
    GateLink(std::unique_ptr<pc::SerialLink> in, sim::Target& t) : in_(std::move(in)), target_(t) {}
    double talkerOpenedAt = 0;       // wall time
    uint64_t talkerStartCycles = 0;  // the part's clock when its talker had started
    bool open(const std::string& settings, std::string& error) override {
        if (settings.find(":9600,") != std::string::npos) {
            if (!target_.waitForPhase(sim::Phase::Talker, 5000)) {
                error = "the talker did not start";
                return false;
            }
            talkerStartCycles = target_.snapshot().partCycles;
            talkerOpenedAt = nowS();
        }
        return in_->open(settings, error);
    }
    bool isOpen() const override { return in_->isOpen(); }
    bool writeByte(uint8_t b) override { return in_->writeByte(b); }
    bool waitReadable(int ms) override { return in_->waitReadable(ms); }
    std::string readAll() override { return in_->readAll(); }
    void close() override { in_->close(); }

private:
    std::unique_ptr<pc::SerialLink> in_;
    sim::Target& target_;
};

struct Result {
    bool ok = false;
    std::string why;
    double hostLoad = 0, hostTalkerPhase = 0, hostCpu = 0;
    double partProgramming = 0;  // the part's clock over the talker's run
    double echoUs = 0, hostUs = 0;  // medians per byte: byte read to echo written, echo to next byte read
    double hostShare = 0;           // the sum of the times from an echo to the next byte read, s
    std::string notes;              // the part's notes but the COP's (off in bootstrap mode)
};

double median(std::vector<int64_t> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]);
}

Result loadOnce(bool pace, const std::map<uint16_t, uint8_t>& image) {
    Result r;
    sim::Options o;
    o.part = "E9";
    o.vpp = true;
    o.pace = pace;
    sim::Target target(o);
    std::string error;
    if (!target.start(error)) {
        r.why = error;
        return r;
    }
    pc::HostClock clock;
    pc::Headless keys;
    keys.setStarvation(1000000000, 600'000'000);
    pc::machine().reset(pc::Adapter::VgaColour, clock, keys);
    GateLink link(pc::makeHostSerialLinkOn(target.slavePath()), target);
    prog::Options po;
    po.link = &link;
    int status = 0;
    const double cpu0 = cpuS();
    double t0 = 0, t1 = 0;
    try {
        prog::startUp(po);
        keys.text("9");
        prog::PARTSELECT();
        keys.line("prog.s19").line("y");
        t0 = nowS();
        prog::LOADPROM();
        t1 = nowS();
    } catch (const prog::ProgramEnd& e) {
        status = e.status ? e.status : 1;
    }
    if (status != 0) {
        r.why = "the Load did not complete (status " + std::to_string(status) + ")";
        return r;
    }
    // The talker's last act: the jump to the first record's WAI.
    if (!target.waitUntil([](const sim::State& s) { return s.running && s.cpu.pc >= 0xD000 && s.cpu.pc < 0xD003; },
                          5000)) {
        r.why = "the part did not reach the programmed code";
        return r;
    }
    r.hostCpu = cpuS() - cpu0;
    sim::State s = target.snapshot();
    // Per byte of the programming phase: from the part reading the byte
    // to its echo written, and from the echo to the host's next byte read.
    std::vector<int64_t> echo, host;
    size_t si = 0;
    for (size_t i = 0; i < s.received.size(); ++i) {
        if (s.received[i].baud != 9600) continue;
        while (si < s.sent.size() && s.sent[si].us < s.received[i].us) ++si;
        if (si >= s.sent.size()) break;
        echo.push_back(s.sent[si].us - s.received[i].us);
        if (i + 1 < s.received.size()) host.push_back(s.received[i + 1].us - s.sent[si].us);
    }
    r.echoUs = median(echo);
    r.hostUs = median(host);
    for (int64_t us : host) r.hostShare += double(us) / 1e6;
    for (const std::string& n : s.notes)
        if (n.find("(the COP is off in bootstrap mode)") == std::string::npos) r.notes += "\n  " + n;
    for (auto [a, v] : image)
        if (s.prom->bytes[a] != v || !s.prom->written[a]) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "$%04X holds $%02X, not $%02X", a, s.prom->bytes[a], v);
            r.why = buf;
            return r;
        }
    r.hostLoad = t1 - t0;
    r.hostTalkerPhase = t1 - link.talkerOpenedAt;
    r.partProgramming = partS(s.partCycles - link.talkerStartCycles);
    r.ok = true;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 1, records = 255;
#ifdef KIT_TALKER_BUILD_DIR
    std::string talkers = KIT_TALKER_BUILD_DIR;
#else
    std::string talkers = ".";
#endif
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--records")) records = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--talkers")) talkers = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: e9_load [--runs N] [--records N] [--talkers DIR]\n");
            return 2;
        }
    }
    if (records < 1 || records > 255) {
        std::fprintf(stderr, "e9_load: 1 to 255 records\n");
        return 2;
    }
    std::vector<std::pair<uint16_t, uint8_t>> talker;
    std::string error;
    if (!sim::readS1Records(talkers + "/PROGE9.MX", talker, error)) {
        std::fprintf(stderr, "e9_load: %s\n", error.c_str());
        return 1;
    }

    auto dir = std::filesystem::temp_directory_path() / ("e9_load-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(talkers + "/PROGE9.MX", dir / "PROGE9.MX");
    std::filesystem::current_path(dir);
    std::map<uint16_t, uint8_t> image;
    {
        std::ofstream f("prog.s19");
        for (int i = 0; i < records; ++i) {
            uint8_t data[32];
            for (int k = 0; k < 32; ++k) data[k] = uint8_t((i * 7 + k * 13) % 255);  // never $FF
            if (i == 0) data[0] = 0x3E, data[1] = 0x20, data[2] = 0xFD;  // WAI, BRA to it
            const uint16_t at = uint16_t(0xD000 + 32 * i);
            for (int k = 0; k < 32; ++k) image[uint16_t(at + k)] = data[k];
            f << sim::s1Record(at, data, 32) << "\n";
        }
        f << "S9030000FC\n";
    }
    const size_t talkerBytes = talker.size();
    const size_t programmingBytes = 1 + size_t(records) * 35;  // N, then address, length and 32 data per record
    const double char1200 = 10.0 / 1200;
    const double download = double(1 + 2 * talkerBytes) * char1200 + 4 * char1200;
    std::printf("records %d\ndata_bytes %zu\ntalker_bytes %zu\nprogramming_bytes_each_way %zu\n", records,
                image.size(), talkerBytes, programmingBytes);
    std::printf("part_download_s %.6f\n", download);

    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        Result fast = loadOnce(false, image);
        Result paced = fast.ok ? loadOnce(true, image) : Result{};
        if (!fast.ok || !paced.ok) {
            std::fprintf(stderr, "e9_load: run %d: %s\n", run, (!fast.ok ? fast.why : paced.why).c_str());
            ++failed;
            continue;
        }
        const double part = download + fast.partProgramming;
        std::printf("run %d part_programming_s %.6f part_load_s %.6f\n", run, fast.partProgramming, part);
        std::printf("run %d unpaced_host_load_s %.6f unpaced_host_programming_s %.6f unpaced_host_cpu_s %.6f "
                    "unpaced_over_part %.4f\n",
                    run, fast.hostLoad, fast.hostTalkerPhase, fast.hostCpu, fast.hostLoad / part);
        std::printf("run %d paced_host_load_s %.6f paced_host_programming_s %.6f paced_part_programming_s %.6f "
                    "paced_over_part %.4f paced_programming_over_part %.4f\n",
                    run, paced.hostLoad, paced.hostTalkerPhase, paced.partProgramming, paced.hostLoad / part,
                    paced.hostTalkerPhase / fast.partProgramming);
        std::printf("run %d paced_byte_to_echo_us %.0f paced_echo_to_next_byte_us %.0f unpaced_byte_to_echo_us %.0f "
                    "unpaced_echo_to_next_byte_us %.0f\n",
                    run, paced.echoUs, paced.hostUs, fast.echoUs, fast.hostUs);
        std::printf("run %d paced_host_share_s %.6f paced_programming_less_host_over_part %.4f\n", run,
                    paced.hostShare, (paced.hostTalkerPhase - paced.hostShare) / fast.partProgramming);
        if (!fast.notes.empty() || !paced.notes.empty())
            std::printf("run %d notes:%s%s\n", run, fast.notes.c_str(), paced.notes.c_str());
        std::fflush(stdout);
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
