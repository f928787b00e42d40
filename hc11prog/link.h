// The serial line hc11prog talks over: a small interface so that the
// exchange logic can be tested on a scripted line, and its termios
// implementation on a host device (a USB adapter, a pseudo-terminal).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace hc11prog {

class Link {
public:
    virtual ~Link() = default;
    // Sets the line speed (1200, 9600); false with error() set on failure.
    virtual bool setSpeed(int baud) = 0;
    // Writes every byte (blocking, sleeping in poll()); false when the device failed.
    virtual bool write(const uint8_t* bytes, size_t n) = 0;
    // Reads what is there, waiting up to timeoutMs for the first byte:
    // >0 bytes read, 0 nothing came in time, -1 the device failed or hung up.
    virtual int read(uint8_t* into, size_t max, int timeoutMs) = 0;
    // Drops bytes received and not yet read.
    virtual void discardInput() = 0;
    virtual std::string error() const = 0;
};

// Opens `path` raw, 8N1, no modem control, 1200 baud; nullptr and `error`
// when it cannot.
std::unique_ptr<Link> openTermios(const std::string& path, std::string& error);

}  // namespace hc11prog
