// A test hook that watches the port bus: while it lives, every in (with the
// value read) and every out goes through it on its way to the device that
// answers the port. It sits in front of all other ranges and leaves the bus
// as it found it when it goes (or when the machine is reset).
#pragma once
#include <functional>
#include <utility>

#include "pc/machine.h"

namespace pc {

class PortTrace final : public Device {
public:
    using Watch = std::function<void(uint16_t port, bool write, uint8_t value)>;

    PortTrace(Machine& m, Watch watch) : m_(m), watch_(std::move(watch)) { m_.attachFirst(0, 0xFFFF, this); }
    ~PortTrace() override { m_.detach(this); }
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;

    uint8_t read(uint16_t port) override {
        Device* d = m_.deviceAt(port, this);
        uint8_t v = d ? d->read(port) : Machine::kUnhandledPort;
        watch_(port, false, v);
        return v;
    }
    void write(uint16_t port, uint8_t value) override {
        watch_(port, true, value);
        if (Device* d = m_.deviceAt(port, this)) d->write(port, value);
    }

private:
    Machine& m_;
    Watch watch_;
};

}  // namespace pc
