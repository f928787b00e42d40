// load_bench: times the programmer's Load against a simulated part served by
// a separate hc11sim process on a pseudo-terminal (the flow with the host
// termios link and the headless front end; nothing else in this process).
//
//   load_bench <tty> <records> [--settle-ms N]
//
// The part's behaviour (answering at once, paced to the line, slow) is chosen
// on hc11sim's command line. The talker file holds 64 bytes in two records;
// the programming file <records> records of 32 bytes. The wire bytes are the
// same as `roundtrip --load` sends (bench/serial/roundtrip.c), so the two are
// compared like for like.
//
// A timing decorator around the host link records, per port session, when
// the first byte went out and when the last echo was read (the span compared
// with the wire time and with the C program), the process CPU time, and for
// every exchange the programmer's own turnaround: from the echo found
// readable to the next byte written. Before the 9600-baud session it sleeps
// --settle-ms (default 100, untimed) so that the part's loader has seen its
// idle line and started the talker, as a user typing the file name would.
// Prints "key value" lines.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/headless.h"
#include "pc/machine.h"
#include "serial/serial_host.h"
#include "programmer/programmer.h"
#include "sim/srecord.h"

namespace {

int64_t clockNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t nowNs() { return clockNs(CLOCK_MONOTONIC); }
int64_t cpuNs() { return clockNs(CLOCK_PROCESS_CPUTIME_ID); }

struct Session {
    std::string spec;
    int64_t openNs = 0, closeNs = 0, firstWriteNs = -1, lastReadNs = -1;
    int64_t cpuOpen = 0, cpuClose = 0;
    long bytes = 0;
    std::vector<int64_t> turnaroundNs;
};

class TimedLink final : public pc::SerialLink {
public:
    TimedLink(std::unique_ptr<pc::SerialLink> in, int settleMs) : in_(std::move(in)), settleMs_(settleMs) {}
    std::vector<Session> sessions;

    bool open(const std::string& spec, std::string& error) override {
        if (spec.find(":9600,") != std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(settleMs_));
        Session& s = sessions.emplace_back();
        s.spec = spec;
        s.openNs = nowNs();
        s.cpuOpen = cpuNs();
        readyNs_ = -1;
        return in_->open(spec, error);
    }
    bool isOpen() const override { return in_->isOpen(); }
    bool writeByte(uint8_t b) override {
        Session& s = sessions.back();
        int64_t t = nowNs();
        if (s.firstWriteNs < 0) s.firstWriteNs = t;
        if (readyNs_ >= 0) s.turnaroundNs.push_back(t - readyNs_);
        readyNs_ = -1;
        ++s.bytes;
        return in_->writeByte(b);
    }
    bool waitReadable(int ms) override {
        bool r = in_->waitReadable(ms);
        if (r) readyNs_ = nowNs();
        return r;
    }
    std::string readAll() override {
        std::string got = in_->readAll();
        if (!got.empty()) sessions.back().lastReadNs = nowNs();
        return got;
    }
    void close() override {
        if (in_->isOpen() && !sessions.empty()) {
            in_->close();
            sessions.back().closeNs = nowNs();
            sessions.back().cpuClose = cpuNs();
        }
        readyNs_ = -1;
    }

private:
    std::unique_ptr<pc::SerialLink> in_;
    int settleMs_;
    int64_t readyNs_ = -1;
};

std::string s1(uint16_t addr, int n, int seed) {
    std::vector<uint8_t> data;
    for (int i = 0; i < n; ++i) data.push_back(uint8_t(seed * 7 + i));
    return sim::s1Record(addr, data.data(), data.size());
}

void printSession(const char* name, const Session& s, int baud, bool startByte) {
    // Ten bit times per character; every byte is echoed except a start byte.
    long echoed = startByte ? s.bytes - 1 : s.bytes;
    double wire = double(s.bytes + echoed) * 10 / baud;
    double span = (s.lastReadNs - s.firstWriteNs) / 1e9;
    std::printf("%s_bytes %ld\n%s_wire_s %.6f\n%s_span_s %.6f\n%s_session_s %.6f\n", name, s.bytes, name, wire,
                name, span, name, (s.closeNs - s.openNs) / 1e9);
    std::printf("%s_per_byte_us %.2f\n", name, span * 1e6 / double(s.bytes));
    std::printf("%s_cpu_s %.6f\n%s_cpu_pct %.3f\n", name, (s.cpuClose - s.cpuOpen) / 1e9, name,
                100.0 * double(s.cpuClose - s.cpuOpen) / double(s.closeNs - s.openNs));
    std::vector<int64_t> t = s.turnaroundNs;
    std::sort(t.begin(), t.end());
    auto pct = [&](double p) { return t.empty() ? 0.0 : t[size_t(p * double(t.size() - 1))] / 1e3; };
    std::printf("%s_turnaround_n %zu\n", name, t.size());
    for (auto [label, p] : {std::pair{"p50", 0.5}, {"p90", 0.9}, {"p99", 0.99}, {"p999", 0.999}, {"max", 1.0}})
        std::printf("%s_turnaround_us_%s %.1f\n", name, label, pct(p));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: load_bench <tty> <records> [--settle-ms N]\n");
        return 2;
    }
    std::string tty = argv[1];
    int records = std::atoi(argv[2]);
    int settleMs = 100;
    for (int i = 3; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--settle-ms")) settleMs = std::atoi(argv[i + 1]);

    auto dir = std::filesystem::temp_directory_path() / ("load_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("PROGE9.MX") << s1(0, 32, 1) << "\n" << s1(32, 32, 2) << "\nS9030000FC\n";
    {
        std::ofstream f("prog.s19");
        for (int i = 0; i < records; ++i) f << s1(uint16_t(0x1000 + 32 * i), 32, i) << "\n";
        f << "S9030000FC\n";
    }

    pc::HostClock clock;
    pc::Headless keys;
    keys.setStarvation(1000000000, 600'000'000);
    pc::machine().reset(pc::Adapter::VgaColour, clock, keys);
    TimedLink link(pc::makeHostSerialLinkOn(tty), settleMs);
    prog::Options po;
    po.link = &link;
    int status = 0;
    try {
        prog::startUp(po);
        keys.text("9");
        prog::PARTSELECT();
        keys.line("prog.s19").line("y");
        int64_t t0 = nowNs();
        prog::LOADPROM();
        std::printf("load_total_s %.6f\n", (nowNs() - t0) / 1e9);
    } catch (const prog::ProgramEnd& e) {
        status = e.status ? e.status : 1;
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    if (status != 0 || link.sessions.size() != 2) {
        std::fprintf(stderr, "load_bench: the Load did not complete (status %d, %zu port sessions)\n", status,
                     link.sessions.size());
        return 1;
    }
    std::printf("records %d\n", records);
    printSession("talker", link.sessions[0], 1200, true);
    printSession("programming", link.sessions[1], 9600, false);
    return 0;
}
