// What a UART receiver makes of one 8N1 character sent at another speed.
//
// The line is modelled bit by bit: a start bit (low), eight data bits, least
// significant first, a stop bit (high), then idle (high). The receiver waits
// for a falling edge, checks the start bit half a bit later (high again: a
// false start, nothing received), samples the data bits in their middles and
// the stop bit (low: framing error). After the stop sample it waits for the
// next falling edge, so one slow character can look like several fast ones,
// and a fast one like nothing at all. Equal speeds give the character back.
//
// Example: FF sent at 1200 baud reaches a receiver at 7812 baud as E0 or C0,
// as the bootstrap loader relies on.
#pragma once
#include <cstdint>
#include <vector>

namespace sim {

struct UartChar {
    uint8_t value;
    bool framingError;
};

std::vector<UartChar> receiveAcrossSpeeds(uint8_t sent, int senderBaud, int receiverBaud);

}  // namespace sim
