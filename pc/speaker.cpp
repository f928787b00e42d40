/*
 * Models PIT channel 2 and port 61h: the divisor arrives low byte then high through port 42h, and
 * switching the speaker on, or completing a divisor while on, records a tone and may ring the
 * front end's bell.
 */
#include "pc/speaker.h"

namespace pc {

uint8_t Speaker::read(uint16_t port) {
    if (port == 0x61) return port61_;
    return Machine::kUnhandledPort;
}

void Speaker::write(uint16_t port, uint8_t v) {
    switch (port) {
    case 0x43:
        // Top bits 10 select channel 2, and the byte order restarts at low.
        if ((v & 0xC0) == 0x80) {  // channel 2
            mode_ = v;
            highNext_ = false;
        }
        break;
    case 0x42:
        if (!highNext_) {
            latch_ = v;
            highNext_ = true;
        } else {
            divisor_ = uint16_t(latch_ | (v << 8));
            highNext_ = false;
            if (on()) sounded();
        }
        break;
    case 0x61: {
        bool was = on();
        port61_ = v;
        if (on() && !was) sounded();
        break;
    }
    }
}

void Speaker::sounded() {
    int64_t now = m_.clock().monotonicMicros();
    if (tones_.size() == kToneRecord) tones_.pop_front();
    tones_.push_back({divisor_, now});
    // lastBeepMicros_ starts one gap back, so the first tone can beep at once.
    if (now - lastBeepMicros_ >= kBeepGapMicros) {
        lastBeepMicros_ = now;
        m_.frontEnd().beep();
    }
}

void attachSpeaker(Machine& m) {
    auto& spk = m.own<Speaker>(m);
    m.attach(0x42, 0x43, &spk);
    m.attach(0x61, 0x61, &spk);
}

}  // namespace pc
