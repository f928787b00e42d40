// Serial ports of the model. A DOS device specification such as
// "COM2:1200,N,8,1,CS,DS,CD" opens the host device that the COM name stands
// for (chosen at run time, see comDevice): raw 8N1 at the given speed, no flow control, modem lines ignored,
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

// The host device a COM name stands for, and where that choice came from.
// The environment variable of the name (LOADALL_COM1_DEVICE for COM1,
// LOADALL_COM2_DEVICE for COM2) chooses it when set and not empty; otherwise
// the build's default applies. The variable is read at each call, so a link
// opened later sees what the environment says then.
struct ComDevice {
    std::string comName;       // "COM2" (upper case)
    std::string path;          // "" when the name is not a COM port this build knows
    std::string variable;      // "LOADALL_COM2_DEVICE"
    bool fromVariable = false;  // false: the build's default
    // One line for the user: "COM2 is /dev/ttyUSB0 (from LOADALL_COM2_DEVICE)"
    // or "COM2 is /dev/ttyS1 (the build's default; set LOADALL_COM2_DEVICE to
    // choose another)".
    std::string describe() const;
};

// `buildDefault`, when not empty, stands in for the build's default of the
// name (test builds point it at a simulated part); the variable still wins.
ComDevice comDevice(const std::string& comName, const std::string& buildDefault = "");

// comDevice(comName).path.
std::string comDevicePath(const std::string& comName);

// A link on the host's serial devices (termios); each open takes the device of
// its COM name from comDevice(name, buildDefault). A failure to open or set up
// the device names the device and adds the line of ComDevice::describe().
std::unique_ptr<SerialLink> makeHostSerialLink(const std::string& buildDefault = "");

}  // namespace pc
