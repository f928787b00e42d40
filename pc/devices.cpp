// The standard devices of the model, attached at reset: the speaker (PIT
// channel 2 and port 61h), the adapter's video ports and the serial and
// printer status registers. The CMOS clock (70h/71h) attaches here too when
// the clock routines need it.
#include "pc/machine.h"
#include "pc/speaker.h"

namespace pc {

void attachStandardDevices(Machine& m) {
    auto& spk = m.own<Speaker>(m);
    m.attach(0x42, 0x43, &spk);
    m.attach(0x61, 0x61, &spk);
    m.setSpeaker(&spk);
    attachVideoPorts(m);
    attachSerialAndPrinterPorts(m);
}

}  // namespace pc
