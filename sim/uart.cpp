#include "sim/uart.h"

namespace sim {

std::vector<UartChar> receiveAcrossSpeeds(uint8_t sent, int senderBaud, int receiverBaud) {
    if (senderBaud == receiverBaud) return {UartChar{sent, false}};
    std::vector<UartChar> out;
    if (senderBaud <= 0 || receiverBaud <= 0) return out;
    // Integer time: one unit is 1 / (2 * senderBaud * receiverBaud) seconds,
    // so both bit times and half a receiver bit are whole numbers.
    const int64_t ts = 2 * int64_t(receiverBaud);  // sender bit
    const int64_t tr = 2 * int64_t(senderBaud);    // receiver bit
    auto level = [&](int64_t t) -> int {
        int64_t bit = t / ts;  // 0 start, 1..8 data, 9 stop, then idle
        if (bit == 0) return 0;
        if (bit >= 1 && bit <= 8) return (sent >> (bit - 1)) & 1;
        return 1;
    };
    // First falling edge at or after time t (edges sit on sender bit boundaries).
    auto nextFallingEdge = [&](int64_t t) -> int64_t {
        for (int64_t k = (t + ts - 1) / ts; k <= 9; ++k)
            if (k > 0 && level((k - 1) * ts) == 1 && level(k * ts) == 0) return k * ts;
        return -1;
    };
    int64_t edge = 0;
    while (edge >= 0) {
        int64_t startSample = edge + tr / 2;
        if (level(startSample) != 0) {
            edge = nextFallingEdge(startSample);
            continue;
        }
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i)
            if (level(edge + tr / 2 + (i + 1) * tr)) v |= uint8_t(1u << i);
        int64_t stopSample = edge + tr / 2 + 9 * tr;
        out.push_back(UartChar{v, level(stopSample) == 0});
        edge = nextFallingEdge(stopSample);
    }
    return out;
}

}  // namespace sim
