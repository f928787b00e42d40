// Speed of the HC11 core, unpaced: runs an instruction mix (an S19 file,
// bench/core/mix.asm assembled by our own as) on a 64 KB RAM bus until a
// number of simulated E cycles have passed, and reports the simulated E
// cycles per second of host CPU against the real part's 2 MHz E clock.
//
//   core_speed <file.s19> <start address, hex> [E cycles per run] [runs]
//
// Every vector points at a WAI at $FFB0: a trap or a loop that leaves its
// path ends in WAI, and the run then fails instead of timing a wait.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "sim/core.h"

namespace {

class RamBus final : public sim::Bus {
public:
    std::array<uint8_t, 65536> mem{};
    uint8_t read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
};

bool loadS19(const char* path, RamBus& bus) {
    std::ifstream in(path);
    std::string line;
    int records = 0;
    while (std::getline(in, line)) {
        if (line.size() < 10 || line[0] != 'S' || line[1] != '1') continue;
        const auto byte = [&](size_t i) { return static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16)); };
        const unsigned count = byte(2);
        uint16_t address = static_cast<uint16_t>(byte(4) << 8 | byte(6));
        for (unsigned i = 0; i + 3 < count; ++i) bus.mem[address++] = static_cast<uint8_t>(byte(8 + 2 * i));
        ++records;
    }
    return records > 0;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file.s19> <start address, hex> [E cycles per run] [runs]\n", argv[0]);
        return 2;
    }
    const auto start = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 16));
    const uint64_t target = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1'000'000'000ULL;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
    constexpr double kRealE = 2e6;

    std::vector<double> rates;
    for (int run = 1; run <= runs; ++run) {
        RamBus bus;
        if (!loadS19(argv[1], bus)) {
            std::fprintf(stderr, "core_speed: no S1 records in %s\n", argv[1]);
            return 1;
        }
        bus.mem[0xFFB0] = 0x3E;  // WAI
        for (unsigned v = 0xFFC0; v < 0x10000; v += 2) {
            bus.mem[v] = 0xFF;
            bus.mem[v + 1] = 0xB0;
        }
        sim::Core core(bus);
        core.s.pc = start;
        uint64_t instructions = 0;
        const double t0 = cpuSeconds();
        while (core.cycles < target && !core.waiting()) {
            for (int i = 0; i < 4096; ++i) core.step();
            instructions += 4096;
        }
        const double cpu = cpuSeconds() - t0;
        if (core.waiting()) {
            std::fprintf(stderr, "core_speed: the mix left its loop (WAI at $%04X)\n", core.lastPc());
            return 1;
        }
        const double rate = static_cast<double>(core.cycles) / cpu;
        rates.push_back(rate);
        std::printf("run %d: %llu E cycles, %llu instructions (%.2f cycles each) in %.3f s CPU: "
                    "%.1f M E cycles/s, %.1f M instructions/s, %.1f x the 2 MHz part\n",
                    run, static_cast<unsigned long long>(core.cycles), static_cast<unsigned long long>(instructions),
                    static_cast<double>(core.cycles) / static_cast<double>(instructions), cpu, rate / 1e6,
                    static_cast<double>(instructions) / cpu / 1e6, rate / kRealE);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("median: %.1f M E cycles per CPU second = %.1f x the real part's 2 MHz E clock (goal >= 100)\n",
                median / 1e6, median / kRealE);
    return 0;
}
