// Serial ports of the model. A DOS device specification such as
// "COM2:1200,N,8,1,CS,DS,CD" opens the host device that the COM name stands
// for: raw 8N1 at the given speed, no flow control, modem lines ignored,
// exactly one character on the line per byte written, input flushed on open.
// Waiting for a byte sleeps in poll(); nothing here spins.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

class SerialLink {
public:
    virtual ~SerialLink() = default;
    // Opens the port named by a device specification. On failure returns false
    // and sets error to a message that names the device and the cause.
    virtual bool open(const std::string& spec, std::string& error) = 0;
    virtual bool isOpen() const = 0;
    virtual bool writeByte(uint8_t b) = 0;
    // Waits up to timeoutMs for at least one received byte; true when one is waiting.
    virtual bool waitReadable(int timeoutMs) = 0;
    // Takes every byte waiting now (possibly none).
    virtual std::string readAll() = 0;
    virtual void close() = 0;
};

// The host device that a COM name stands for (fixed at build time), or "" when
// the name is not a COM port this build knows.
std::string comDevicePath(const std::string& comName);

// A link on the host's serial devices (termios).
std::unique_ptr<SerialLink> makeHostSerialLink();

}  // namespace pc
