// PIT channel 2 (ports 42h, 43h) and the system control port 61h: the speaker.
// Bits 0 and 1 of port 61h gate channel 2 and connect it to the speaker. The
// machine hears of every divisor that sounds, for tests and for the front end.
#pragma once
#include "pc/machine.h"

namespace pc {

class Speaker final : public Device {
public:
    explicit Speaker(Machine& m) : m_(m) {}
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    bool on() const { return (port61_ & 3) == 3; }
    uint16_t divisor() const { return divisor_; }
    uint8_t mode() const { return mode_; }

private:
    Machine& m_;
    uint8_t port61_ = 0;
    uint8_t mode_ = 0;
    uint16_t divisor_ = 0;
    uint16_t latch_ = 0;
    bool highNext_ = false;
};

}  // namespace pc
