// Host side of the model's serial ports: the device specification parser and
// the termios link behind pc::makeHostSerialLink().
//
// A specification reads "COMn:speed,parity,data,stop[,option...]", for
// example "COM2:1200,N,8,1,CS,DS,CD". The modem-line options (CS, DS, CD,
// with or without a time-out figure) and the DOS mode options (RS, OP, LF,
// BIN, ASC, RB, TB, PE) are accepted; the link never waits for or tests a
// modem line whatever they say (CLOCAL), so their figures are not kept.
//
// The production mapping from COM names to host devices is comDevice(): the
// name's environment variable, else the build's default. makeHostSerialLinkOn()
// exists for tests and tools that must pin a link to a particular device, such
// as a pseudo-terminal served by the simulated target, whatever the
// environment says; the programs never call it.
#pragma once
#include <memory>
#include <string>

#include "serial/serial.h"

namespace pc {

struct SerialSettings {
    std::string comName;  // "COM1", "COM2" (upper case)
    int baud = 0;
    char parity = 'N';    // N, E, O
    int dataBits = 8;     // 7 or 8
    int stopBits = 1;     // 1 or 2
};

// Parses a device specification. On failure returns false with a message
// that quotes the device string and says what is wrong.
bool parseSerialSpec(const std::string& spec, SerialSettings& out, std::string& error);

// A host link that opens devicePath for every COM name instead of the
// device comDevice() names. For tests and the simulator tools only.
std::unique_ptr<SerialLink> makeHostSerialLinkOn(const std::string& devicePath);

}  // namespace pc
