// The machine type, the port tables and status registers, and the keyboard
// flag bits.
#include "util/bios_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/bda.h"
#include "pc/machine.h"
#include "pc/port_trace.h"
#include "util/keylock.h"
#include "util/keystat.h"

namespace {

using namespace pc::bda;

// Each test starts from a machine reset with a VGA colour adapter, a fake clock and a null front
// end, so port tables and flag bytes hold their reset values; m is the reference returned by
// pc::machine(), which every helper and routine below reads through.
struct BiosServicesTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    void SetUp() override { m.reset(pc::Adapter::VgaColour, clock, front); }
    // Entry n of a port table is a word at the table start plus 2*(n-1), so LPT2 is the word at
    // kLptPorts + 2.
    uint16_t lpt(int n) { return peekw(m, uint16_t(kLptPorts + 2 * (n - 1))); }
    uint16_t com(int n) { return peekw(m, uint16_t(kComPorts + 2 * (n - 1))); }
};

// Only FCh to FFh give a type, 1 to 4 in order; every other model byte in the cases gives 0.
TEST_F(BiosServicesTest, MachineTypeFromTheRomModelByte) {
    struct Case {
        uint8_t model;
        int16_t type;
    } cases[] = {{0xFC, 1}, {0xFD, 2}, {0xFE, 3}, {0xFF, 4}, {0xFB, 0}, {0xFA, 0}, {0xF8, 0}, {0x00, 0}};
    for (auto c : cases) {
        m.setRomByte(pc::rom::kModelByte, c.model);
        // Starting at 99 makes a routine that never writes type fail the check.
        int16_t type = 99;
        util::COMPUTER(type);
        EXPECT_EQ(type, c.type) << std::hex << int(c.model);
    }
}

TEST_F(BiosServicesTest, SwappingPortTableEntriesNamesABadPortAndNeverReportsSuccessForPortZero) {
    // After reset LPT1 holds 378h and LPT2 is empty, so this puts a second port in place for the
    // swap to exchange.
    pokew(m, kLptPorts + 2, 0x278);  // LPT2
    int16_t result = 99;
    util::LPTSWAP(1, 2, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lpt(1), 0x278);
    EXPECT_EQ(lpt(2), 0x378);

    struct Case {
        int16_t first, second, result;
    } refused[] = {
        {1, 3, 3},    // LPT3 absent
        {3, 1, 3},
        {0, 1, -1},   // port 0 must not read as success
        {1, 0, -1},
        {5, 1, 5},
        {-2, 1, -2},
    };
    // A refused swap names the offending port (or -1 when either is 0) and must leave both table
    // entries as they were.
    for (auto c : refused) {
        result = 99;
        util::LPTSWAP(c.first, c.second, result);
        EXPECT_EQ(result, c.result) << c.first << "," << c.second;
        EXPECT_EQ(lpt(1), 0x278);
        EXPECT_EQ(lpt(2), 0x378);
    }

    // COM5 lies outside the table, so it is named and COM1 keeps its reset 3F8h; the later swap of
    // 2 and 1 shows COM2 started at 2F8h.
    util::COMSWAP(1, 5, result);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(com(1), 0x3F8);
    util::COMSWAP(0, 2, result);
    EXPECT_EQ(result, -1);
    util::COMSWAP(2, 1, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(com(1), 0x2F8);
    EXPECT_EQ(com(2), 0x3F8);
}

TEST_F(BiosServicesTest, PrinterStatusAndSerialAddressesOnlyForPortsOneToFour) {
    EXPECT_EQ(util::LPTSTAT(1), 0x10) << "status register DFh: selected, not busy, no error";
    EXPECT_EQ(util::LPTSTAT(2), 2) << "no LPT2";
    EXPECT_EQ(util::COMADDR(1), 0x3F8);
    EXPECT_EQ(util::COMADDR(2), 0x2F8);
    EXPECT_EQ(util::COMADDR(3), 0);
    // Words just outside the tables are not ports: COM4's entry sits where
    // "LPT0" would be, LPT1's where "COM5" would be.
    pokew(m, kComPorts + 6, 0x2E8);
    m.pokew(0, 0x3FE, 0x1234);  // interrupt vector FFh, where "COM0" would be
    // The trace counts every port read or write while it lives, so a bad port number must give 2
    // or 0 without touching any port or the planted words.
    int portAccesses = 0;
    pc::PortTrace trace(m, [&](uint16_t, bool, uint8_t) { ++portAccesses; });
    for (int16_t bad : {0, 5, -1, 1000}) {
        EXPECT_EQ(util::LPTSTAT(bad), 2) << bad;
        EXPECT_EQ(util::COMADDR(bad), 0) << bad;
    }
    EXPECT_EQ(portAccesses, 0);
    // COM4 is still read from kComPorts + 6.
    EXPECT_EQ(util::COMADDR(4), 0x2E8);
}

// A UART whose line status has bit 7 set, recording the order of reads.
struct ErrorUart final : pc::Device {
    std::vector<uint16_t> reads;
    uint8_t read(uint16_t port) override {
        reads.push_back(port);
        // Offset 5 from the base returns 81h and offset 6 returns B0h; any other offset returns 0.
        return (port & 7) == 5 ? 0x81 : (port & 7) == 6 ? 0xB0 : 0;
    }
    void write(uint16_t, uint8_t) override {}
};

TEST_F(BiosServicesTest, SerialStatusIsLineStatusThenModemStatusAsOneWord) {
    // A base of 0 gives 32767 instead of a status.
    EXPECT_EQ(util::COMSTAT(0), 32767);
    EXPECT_EQ(util::COMSTAT(0x3F8), 0x6000) << "idle UART: transmitter empty, no modem lines";
    ErrorUart uart;
    m.attach(0x3E8, 0x3EF, &uart);
    // Line status 81h fills the high byte and modem status B0h the low byte, giving 81B0h, which
    // is negative as int16_t.
    EXPECT_EQ(util::COMSTAT(0x3E8), int16_t(0x81B0));
    EXPECT_EQ(uart.reads, (std::vector<uint16_t>{0x3ED, 0x3EE}));
    // The device lives on the stack, so it is detached before it goes out of scope.
    m.detach(&uart);
}

// Every KEYLOCK and KEYSTAT routine: its flag byte and mask.
TEST_F(BiosServicesTest, KeyboardFlagRoutinesEachOwnOneBitOfOneByte) {
    struct Lock {
        void (*on)();
        void (*off)();
        uint8_t mask;
    } locks[] = {{util::INSON, util::INSOFF, 0x80},
                 {util::CAPSON, util::CAPSOFF, 0x40},
                 {util::NUMON, util::NUMOFF, 0x20},
                 {util::SCRLON, util::SCRLOFF, 0x10}};
    // Flags start at 05h so setting a bit must keep the others, and calling on twice shows the bit
    // is set, not toggled.
    for (auto l : locks) {
        poke(m, kKeyboardFlags, 0x05);
        poke(m, kKeyboardFlags2, 0x00);
        l.on();
        l.on();
        EXPECT_EQ(peek(m, kKeyboardFlags), 0x05 | l.mask) << "on twice stays on";
        poke(m, kKeyboardFlags, 0xFF);
        l.off();
        EXPECT_EQ(peek(m, kKeyboardFlags), 0xFF & ~l.mask) << "off clears only its own bit";
        EXPECT_EQ(peek(m, kKeyboardFlags2), 0x00) << "flag byte 2 untouched";
    }

    struct State {
        const char* name;
        int16_t (*get)();
        uint16_t field;
        uint8_t mask;
    } states[] = {
        {"ALTDOWN", util::ALTDOWN, kKeyboardFlags, 0x08},   {"CTRLDOWN", util::CTRLDOWN, kKeyboardFlags, 0x04},
        {"LSHDOWN", util::LSHDOWN, kKeyboardFlags, 0x02},   {"RSHDOWN", util::RSHDOWN, kKeyboardFlags, 0x01},
        {"INSDOWN", util::INSDOWN, kKeyboardFlags2, 0x80},  {"CAPSDOWN", util::CAPSDOWN, kKeyboardFlags2, 0x40},
        {"NUMDOWN", util::NUMDOWN, kKeyboardFlags2, 0x20},  {"SCRLDOWN", util::SCRLDOWN, kKeyboardFlags2, 0x10},
        {"INSMODE", util::INSMODE, kKeyboardFlags, 0x80},   {"CAPSLOCK", util::CAPSLOCK, kKeyboardFlags, 0x40},
        {"NUMLOCK", util::NUMLOCK, kKeyboardFlags, 0x20},   {"SCRLLOCK", util::SCRLLOCK, kKeyboardFlags, 0x10},
    };
    // Each getter must return -1 with only its bit set and the other byte clear, and 0 with its
    // own bit clear and every other bit of both bytes set, so reading the wrong byte or mask fails
    // one check.
    for (auto s : states) {
        uint16_t other = s.field == kKeyboardFlags ? kKeyboardFlags2 : kKeyboardFlags;
        poke(m, s.field, s.mask);
        poke(m, other, 0x00);
        EXPECT_EQ(s.get(), -1) << s.name;
        poke(m, s.field, uint8_t(~s.mask));
        poke(m, other, 0xFF);
        EXPECT_EQ(s.get(), 0) << s.name << ": every other bit set, its own clear";
    }
}

}  // namespace
