// COMPUTER, LPTSWAP, COMSWAP, LPTSTAT, COMADDR, COMSTAT.
#include "util/bios_services.h"

#include "pc/bda.h"
#include "pc/machine.h"

namespace util {

namespace {

// Every routine here reaches the machine model through this accessor.
pc::Machine& M() { return pc::machine(); }

constexpr uint8_t kFirstModel = 0xFB;  // the model byte one below type 1 (FCh)

bool validPort(int16_t n) { return n >= 1 && n <= 4; }

// Port n's base word lies 2*(n-1) bytes past the table's start, so port 1 is the first word.
uint16_t entryOf(uint16_t table, int16_t n) { return uint16_t(table + 2 * (n - 1)); }

// The shared steps of LPTSWAP and COMSWAP on one port table.
void swapEntries(uint16_t table, int16_t first, int16_t second, int16_t& result) {
    // A port number outside 1-4 is rejected before the table is read, and a base word of 0 means
    // no port is fitted.
    auto missing = [&](int16_t n) { return !validPort(n) || pc::bda::peekw(M(), entryOf(table, n)) == 0; };
    // A failing port number of 0 is reported as -1, so it cannot read as the success code 0.
    auto report = [](int16_t n) { return n == 0 ? int16_t(-1) : n; };
    if (missing(first)) {
        result = report(first);
        return;
    }
    if (missing(second)) {
        result = report(second);
        return;
    }
    // Both words are read before either is written; when first equals second the same word is
    // written back and result is still 0.
    uint16_t a = pc::bda::peekw(M(), entryOf(table, first)), b = pc::bda::peekw(M(), entryOf(table, second));
    pc::bda::pokew(M(), entryOf(table, first), b);
    pc::bda::pokew(M(), entryOf(table, second), a);
    result = 0;
}

}  // namespace

void COMPUTER(int16_t& type) {
    // The type is the model byte minus FBh, so FEh gives 3; a byte below FBh gives a negative
    // difference and so type 0.
    int t = M().peek(pc::rom::kSegment, pc::rom::kModelByte) - kFirstModel;
    type = int16_t(t < 0 || t > 4 ? 0 : t);
}

void LPTSWAP(const int16_t& first, const int16_t& second, int16_t& result) {
    swapEntries(pc::bda::kLptPorts, first, second, result);
}

void COMSWAP(const int16_t& first, const int16_t& second, int16_t& result) {
    swapEntries(pc::bda::kComPorts, first, second, result);
}

int16_t LPTSTAT(const int16_t& port) {
    if (!validPort(port)) return 2;
    uint16_t base = pc::bda::peekw(M(), entryOf(pc::bda::kLptPorts, port));
    if (base == 0) return 2;
    // The status register is at base+1; its low three bits are dropped and bits 7, 6 and 3 are
    // inverted, so a raw DFh gives D8h, then 10h.
    return int16_t((M().in(uint16_t(base + 1)) & 0xF8) ^ 0xC8);  // busy and acknowledge read inverted
}

int16_t COMADDR(const int16_t& port) {
    if (!validPort(port)) return 0;
    return int16_t(pc::bda::peekw(M(), entryOf(pc::bda::kComPorts, port)));
}

int16_t COMSTAT(const int16_t& base) {
    if (base == 0) return 0x7FFF;
    uint16_t b = uint16_t(base);
    uint8_t line = M().in(uint16_t(b + 5));
    uint8_t modem = M().in(uint16_t(b + 6));
    // A line status of 60h and a modem status of B0h give 60B0h.
    return int16_t(uint16_t(line << 8 | modem));
}

}  // namespace util
