// The simulated target's native loader: bytes that reach the part while no
// program runs go through the bootstrap loader (sim/hc11.h), which echoes
// them and hands over to the core when its download ends.
#include "sim/internal/target_loop.h"

#include <mutex>

#include "sim/uart.h"

namespace sim {
using namespace detail;

void Target::Loop::Loader::lineBusyFrom(int64_t lineStart) {
    if (idleDeadline_ >= 0 && lineStart <= idleDeadline_) idleDeadline_ = -1;
}

void Target::Loop::Loader::arrive(const Arrival& a) {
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

void Target::Loop::Loader::idle() {
    std::lock_guard<std::mutex> lock(t_.mu_);
    idleDeadline_ = -1;
    part_.lineIdle();
    journal_.log(std::string("line idle, phase: ") + phaseName(part_.phase()) + " (" + part_.note + ")");
    core_.handOver(false);
    core_.sync();
    t_.changed_.notify_all();
}

std::vector<UartChar> Target::Loop::Loader::record(const Arrival& a) {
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

}  // namespace sim
