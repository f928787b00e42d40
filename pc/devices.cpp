// The standard devices of the model, made and attached at every reset. A
// device is a file of its own (its class, and an attach function that makes
// it and claims its ports and memory) plus one line in this table.
#include "pc/machine.h"

namespace pc {

void attachSpeaker(Machine&);       // pc/speaker.cpp: PIT channel 2 and port 61h
void attachVideoAdapter(Machine&);  // pc/video_adapter.cpp: CRT ports, video memory
void attachStatusPorts(Machine&);   // pc/status_ports.cpp: idle UARTs, ready printer
void attachCmosClock(Machine&);     // pc/cmos_clock.cpp: the battery clock at 70h/71h

namespace {
using Attach = void (*)(Machine&);
constexpr Attach kStandardDevices[] = {
    attachSpeaker,
    attachVideoAdapter,
    attachStatusPorts,
    attachCmosClock,
};
}  // namespace

void attachStandardDevices(Machine& m) {
    for (Attach attach : kStandardDevices) attach(m);
}

}  // namespace pc
