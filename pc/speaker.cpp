#include "pc/speaker.h"

namespace pc {

uint8_t Speaker::read(uint16_t port) {
    if (port == 0x61) return port61_;
    return 0xFF;
}

void Speaker::write(uint16_t port, uint8_t v) {
    switch (port) {
    case 0x43:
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
            if (on()) m_.speakerChanged(true, divisor_);
        }
        break;
    case 0x61: {
        bool was = on();
        port61_ = v;
        if (on() != was) m_.speakerChanged(on(), divisor_);
        break;
    }
    }
}

}  // namespace pc
