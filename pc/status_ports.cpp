// Serial and printer status registers at the addresses the BIOS port tables
// list (COM1 3F8h, COM2 2F8h, LPT1 378h). They answer like an idle UART (no
// data received, transmitter empty, no interrupt pending, no modem lines) and
// a ready printer (not busy, selected, no error, paper present). Control
// registers keep what is written to them. Real serial traffic goes through
// the host serial link, not through these ports.
#include "pc/machine.h"

namespace pc {

namespace {

class IdleUart final : public Device {
public:
    uint8_t read(uint16_t port) override {
        switch (port & 7) {
        case 0: return 0x00;            // receive buffer: nothing received
        case 2: return 0x01;            // interrupt identification: none pending
        case 5: return 0x60;            // line status: transmit holding and shift registers empty
        case 6: return 0x00;            // modem status: no lines
        default: return regs_[port & 7];  // IER, LCR, MCR, scratch read back
        }
    }
    void write(uint16_t port, uint8_t v) override { regs_[port & 7] = v; }

private:
    uint8_t regs_[8] = {};
};

class ReadyPrinter final : public Device {
public:
    uint8_t read(uint16_t port) override {
        switch (port & 3) {
        case 0: return data_;
        case 1: return 0xDF;  // not busy, no acknowledge pulse, paper, selected, no error
        default: return uint8_t(control_ | 0xE0);
        }
    }
    void write(uint16_t port, uint8_t v) override {
        if ((port & 3) == 0) data_ = v;
        else if ((port & 3) == 2) control_ = v & 0x1F;
    }

private:
    uint8_t data_ = 0, control_ = 0x0C;
};

}  // namespace

void attachStatusPorts(Machine& m) {
    auto& com1 = m.own<IdleUart>();
    auto& com2 = m.own<IdleUart>();
    auto& lpt1 = m.own<ReadyPrinter>();
    m.attach(0x3F8, 0x3FF, &com1);
    m.attach(0x2F8, 0x2FF, &com2);
    m.attach(0x378, 0x37A, &lpt1);
}

}  // namespace pc
