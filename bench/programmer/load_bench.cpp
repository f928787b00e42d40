// load_bench: times the programmer's Load against the simulated part on a
// pseudo-terminal, in-process (the flow with the host termios link and the
// headless front end; the part in a thread of its own).
//
//   load_bench fast <records>      part answers at once; host overhead
//   load_bench paced <records>     part paced to the real line time
//   load_bench slow <records> <us> part delays every echo by <us>
//
// A timing decorator around the host link records, for every exchange, when
// the echo was found readable and when the next byte was written (the
// programmer's own turnaround), and when each port session opened and closed.
// Prints "key value" lines.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/serial_host.h"
#include "programmer/programmer.h"
#include "sim/target.h"

namespace {

int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Session {
    std::string spec;
    int64_t openNs = 0, closeNs = 0, cpuOpen = 0, cpuClose = 0;
    long bytes = 0;
};

class TimedLink final : public pc::SerialLink {
public:
    TimedLink(std::unique_ptr<pc::SerialLink> in, sim::Target& t) : in_(std::move(in)), target_(t) {}
    std::vector<Session> sessions;
    std::vector<int64_t> turnaroundNs;

    bool open(const std::string& spec, std::string& error) override {
        if (spec.find(":9600,") != std::string::npos) target_.waitForPhase(sim::Phase::Talker, 5000);
        bool ok = in_->open(spec, error);
        sessions.push_back({spec, nowNs(), 0, threadCpuNs(), 0, 0});
        readyNs_ = -1;
        return ok;
    }
    bool isOpen() const override { return in_->isOpen(); }
    bool writeByte(uint8_t b) override {
        int64_t t = nowNs();
        if (readyNs_ >= 0) turnaroundNs.push_back(t - readyNs_);
        readyNs_ = -1;
        ++sessions.back().bytes;
        return in_->writeByte(b);
    }
    bool waitReadable(int ms) override {
        bool r = in_->waitReadable(ms);
        if (r) readyNs_ = nowNs();
        return r;
    }
    std::string readAll() override { return in_->readAll(); }
    void close() override {
        if (in_->isOpen() && !sessions.empty()) {
            sessions.back().closeNs = nowNs();
            sessions.back().cpuClose = threadCpuNs();
        }
        readyNs_ = -1;
        in_->close();
    }

private:
    std::unique_ptr<pc::SerialLink> in_;
    sim::Target& target_;
    int64_t readyNs_ = -1;
};

std::string s1(uint16_t addr, int n, int seed) {
    std::vector<uint8_t> b{uint8_t(n + 3), uint8_t(addr >> 8), uint8_t(addr)};
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(seed * 7 + i));
    unsigned sum = 0;
    std::string s = "S1";
    char hex[3];
    for (uint8_t x : b) {
        std::snprintf(hex, sizeof hex, "%02X", x);
        s += hex;
        sum += x;
    }
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
    return s + hex;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: load_bench fast|paced|slow <records> [echo-delay-us]\n");
        return 2;
    }
    std::string mode = argv[1];
    int records = std::atoi(argv[2]);
    sim::Options o;
    o.part = "E9";
    o.pace = mode == "paced";
    if (mode == "slow") o.echoDelayUs = argc > 3 ? std::atoi(argv[3]) : 5000;
    sim::Target target(o);
    std::string error;
    if (!target.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    auto dir = std::filesystem::temp_directory_path() / ("load_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("PROGE9.MX") << s1(0, 32, 1) << "\n" << s1(32, 32, 2) << "\nS9030000FC\n";
    long dataBytes = 0;
    {
        std::ofstream f("prog.s19");
        for (int i = 0; i < records; ++i) {
            f << s1(uint16_t(0x1000 + 32 * i), 32, i) << "\n";
            dataBytes += 32;
        }
        f << "S9030000FC\n";
    }

    pc::HostClock clock;
    pc::Headless keys;
    keys.setStarvation(1000000000, 600'000'000);
    pc::machine().reset(pc::Adapter::VgaColour, clock, keys);
    TimedLink link(pc::makeHostSerialLinkOn(target.slavePath()), target);
    prog::Options po;
    po.link = &link;
    prog::startUp(po);
    keys.text("9");
    prog::PARTSELECT();
    keys.line("prog.s19").line("y");
    int64_t t0 = nowNs();
    prog::LOADPROM();
    int64_t t1 = nowNs();
    target.waitForPhase(sim::Phase::Programmed, 5000);
    sim::State s = target.snapshot();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);

    const Session& talk = link.sessions.at(0);
    const Session& prog = link.sessions.at(1);
    // Wire time: ten bit times per character; every byte but FF is echoed.
    double talkWire = (1 + 2.0 * (talk.bytes - 1)) * 10 / 1200;
    double progWire = 2.0 * prog.bytes * 10 / 9600;
    std::printf("mode %s\nrecords %d\ndata_bytes %ld\n", mode.c_str(), records, dataBytes);
    std::printf("talker_bytes %ld\nprogramming_bytes %ld\n", talk.bytes, prog.bytes);
    std::printf("talker_s %.4f\ntalker_wire_s %.4f\n", (talk.closeNs - talk.openNs) / 1e9, talkWire);
    std::printf("programming_s %.4f\nprogramming_wire_s %.4f\n", (prog.closeNs - prog.openNs) / 1e9, progWire);
    std::printf("programming_per_byte_us %.2f\n", (prog.closeNs - prog.openNs) / 1e3 / double(prog.bytes));
    std::printf("programming_cpu_s %.4f\nprogramming_cpu_pct %.2f\n", (prog.cpuClose - prog.cpuOpen) / 1e9,
                100.0 * double(prog.cpuClose - prog.cpuOpen) / double(prog.closeNs - prog.openNs));
    std::printf("load_total_s %.4f\n", (t1 - t0) / 1e9);
    std::vector<int64_t> t = link.turnaroundNs;
    std::sort(t.begin(), t.end());
    auto pct = [&](double p) { return t.empty() ? 0.0 : t[size_t(p * double(t.size() - 1))] / 1e3; };
    std::printf("turnaround_n %zu\nturnaround_us_p50 %.1f\nturnaround_us_p90 %.1f\nturnaround_us_p99 %.1f\n"
                "turnaround_us_p999 %.1f\nturnaround_us_max %.1f\n",
                t.size(), pct(0.5), pct(0.9), pct(0.99), pct(0.999), pct(1.0));
    std::printf("declared_records %d\nprogrammed_records %zu\n", s.declaredRecords, s.records.size());
    return s.declaredRecords == records && int(s.records.size()) == records ? 0 : 1;
}
