// The serial exchange with the HC11 part: opening the port, one byte with
// echo verification, hex digits, the bootstrap fill and the connection test.
//
// The echo wait is a time budget: after a byte is written, the wait for its
// echo ends when opt.echoTimeoutMs pass without it (1 s: the line time at
// 1200 baud, a talker that programs before it echoes, and USB adapter
// latency, with room to spare). The link sleeps in poll() meanwhile, so the
// programmer uses almost no CPU. One wrong first echo of an operation is
// passed over within the same deadline. The next byte goes out as soon as
// the echo of its predecessor is in.
//
// On the wire for the connection test: FF (no echo), 7E jumpHi jumpLo, then
// for a part with fillSize 256, 252 bytes 00 echoed and one 00 not awaited:
// 256 bytes after the start byte.
#include <string>

#include "pc/machine.h"
#include "programmer/console_io.h"
#include "programmer/programmer.h"

namespace prog {

namespace {

constexpr int16_t kNoFill = 1000;

pc::SerialLink& link() { return *state().opt.link; }

// Waits for the echo of `value` within the deadline; returns the echo or -1.
int awaitEcho(uint8_t value) {
    State& s = state();
    pc::Clock& clock = pc::machine().clock();
    const int64_t deadline = clock.monotonicMicros() + int64_t(s.opt.echoTimeoutMs) * 1000;
    bool retryUsed = false;
    for (;;) {
        int64_t left = deadline - clock.monotonicMicros();
        if (left <= 0) return -1;
        if (!link().waitReadable(int((left + 999) / 1000))) return -1;
        std::string got = link().readAll();  // the first byte is the echo; the rest are lost
        if (got.empty()) {                   // readable but nothing came (a hang-up): do not spin
            clock.sleepMicros(1000);
            continue;
        }
        uint8_t echo = uint8_t(got[0]);
        if (echo == value) return echo;
        if (s.confirmed == 0 && !retryUsed) {  // one stray byte ahead of an operation's first echo
            retryUsed = true;
            continue;
        }
        return echo;
    }
}

}  // namespace

void OPENLINK(int16_t speed) {
    State& s = state();
    std::string spec = s.opt.comName + ":" + std::to_string(speed) + ",N,8,1,CS,DS,CD";
    std::string error;
    if (!s.opt.link) error = "No serial link for " + s.opt.comName;
    else if (!s.opt.link->open(spec, error) && error.empty()) error = "Cannot open " + s.opt.comName;
    if (!error.empty()) {
        printLine(error);
        endProgram(1);
    }
}

bool SENDVAL(int16_t value) {
    State& s = state();
    uint8_t v = uint8_t(value);
    int echo = link().writeByte(v) ? awaitEcho(v) : -1;
    if (echo < 0) {
        printLine("HC11 NOT RESPONDING TO VALUE");
        return false;
    }
    if (echo == v) {
        ++s.confirmed;
        return true;
    }
    printLine("Value Returned Wrong");
    con().print("Value Sent = ");
    con().printNumber(v);
    con().newline();
    con().print("Value Received from HC11 =");
    con().printNumber(echo);
    con().newline();
    showScreen();
    waitForEnter("Hit Return to End");
    return false;
}

int16_t HEXDIGIT(char c) {
    if (c >= '0' && c <= '9') return int16_t(c - '0');
    if (c >= 'A' && c <= 'F') return int16_t(c - 'A' + 10);
    return 0;  // anything else, small a-f included
}

bool SENDHEX(const std::string& text) {
    int16_t first = text.empty() ? 0 : HEXDIGIT(text.front());
    int16_t last = text.empty() ? 0 : HEXDIGIT(text.back());
    return SENDVAL(int16_t(16 * first + last));
}

void RAMFILL() {
    State& s = state();
    if (s.fillSize == kNoFill || s.confirmed == s.fillSize) return;
    if (s.confirmed > s.fillSize) printLine("OverFilled RAM during Bootstrap load.");
    const int first = s.confirmed + 1;
    for (int i = first; i <= s.fillSize - 1; ++i) {
        if (!SENDHEX("00")) {
            if (con().col() != 1) con().newline();
            con().print("Connection step ");
            con().printNumber(i);
            con().print(" (00) failed.     Step ");
            con().printNumber(i);
            con().newline();
            endProgram(1);
        }
    }
    link().writeByte(0x00);  // the last byte of the download: its echo is not awaited
}

void CONNTEST() {
    State& s = state();
    s.confirmed = 0;
    con().locate(11, 1);
    con().print("Verifying connection to HC11");
    con().locate(13, 1);
    con().print("         Please Wait");
    showScreen();
    OPENLINK(1200);
    link().writeByte(kStartByte);
    if (!SENDHEX("7E")) {  // JMP extended
        printLine("Connection step 1 (JMP) failed.");
        endProgram(1);
    }
    if (!SENDHEX(s.jumpHi)) {
        printLine("Connection step 2 " + s.jumpHi + " failed.");
        endProgram(1);
    }
    if (!SENDHEX(s.jumpLo)) {
        printLine("Connection step 3 " + s.jumpLo + " failed.");
        endProgram(1);
    }
    RAMFILL();
    link().close();
    con().locate(15, 1);
    con().print("The HC11 is responding correctly.");
    showScreen();
    waitForEnter("Hit Enter to continue ");
}

}  // namespace prog
