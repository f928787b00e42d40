// Standard devices of the model. (Minimal first version: the speaker.)
#include "pc/machine.h"
#include "pc/speaker.h"

namespace pc {

void attachStandardDevices(Machine& m) {
    auto& spk = m.own<Speaker>(m);
    m.attach(0x42, 0x43, &spk);
    m.attach(0x61, 0x61, &spk);
    m.setSpeaker(&spk);
}

}  // namespace pc
