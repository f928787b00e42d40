// PIT channel 2 (ports 42h, 43h) and the system control port 61h: the speaker.
// Bits 0 and 1 of port 61h gate channel 2 and connect it to the speaker.
//
// The speaker keeps a record of the last kToneRecord divisors that sounded
// (switched on, or changed while on), for tests, and lets the front end make
// a bell heard at most about three times a second.
#pragma once
#include <cstdint>
#include <deque>

#include "pc/machine.h"

namespace pc {

class Speaker final : public Device {
public:
    struct Tone {
        uint16_t divisor;
        int64_t atMicros;
    };
    static constexpr size_t kToneRecord = 256;
    static constexpr int64_t kBeepGapMicros = 300000;

    explicit Speaker(Machine& m) : m_(m) {}
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    bool on() const { return (port61_ & 3) == 3; }
    uint16_t divisor() const { return divisor_; }
    uint8_t mode() const { return mode_; }

    // Oldest first; the oldest go once the record is full.
    const std::deque<Tone>& tones() const { return tones_; }
    void clearTones() { tones_.clear(); }

private:
    void sounded();
    Machine& m_;
    uint8_t port61_ = 0;
    uint8_t mode_ = 0;
    uint16_t divisor_ = 0;
    uint16_t latch_ = 0;
    bool highNext_ = false;
    std::deque<Tone> tones_;
    int64_t lastBeepMicros_ = -kBeepGapMicros;
};

// The machine's speaker (fitted on every profile).
inline Speaker& speaker(Machine& m) { return *m.device<Speaker>(); }

}  // namespace pc
