// KEYLOCK and KEYSTAT: bits of the two keyboard flag bytes in the BIOS data area.
#include "pc/bda.h"
#include "pc/machine.h"
#include "util/keylock.h"
#include "util/keystat.h"

namespace util {

namespace {

using pc::bda::kKeyboardFlags;
using pc::bda::kKeyboardFlags2;

// Each switch is a read-modify-write of flag byte 1 alone; every other bit keeps the value the
// BIOS data area held.
void setBits(uint8_t mask) {
    pc::Machine& m = pc::machine();
    pc::bda::poke(m, kKeyboardFlags, uint8_t(pc::bda::peek(m, kKeyboardFlags) | mask));
}
void clearBits(uint8_t mask) {
    pc::Machine& m = pc::machine();
    pc::bda::poke(m, kKeyboardFlags, uint8_t(pc::bda::peek(m, kKeyboardFlags) & ~mask));
}
// -1 only when all bits of mask are set in the byte at field, else 0; every caller here passes a
// single bit.
int16_t allSet(uint16_t field, uint8_t mask) {
    return (pc::bda::peek(pc::machine(), field) & mask) == mask ? -1 : 0;
}

// The lock masks have the same bit positions in both flag bytes, so the held-key and lock-state
// queries share them.
constexpr uint8_t kInsert = 0x80, kCaps = 0x40, kNum = 0x20, kScroll = 0x10;
constexpr uint8_t kAlt = 0x08, kCtrl = 0x04, kLeftShift = 0x02, kRightShift = 0x01;

}  // namespace

void CAPSON() { setBits(kCaps); }
void CAPSOFF() { clearBits(kCaps); }
void INSON() { setBits(kInsert); }
void INSOFF() { clearBits(kInsert); }
void NUMON() { setBits(kNum); }
void NUMOFF() { clearBits(kNum); }
void SCRLON() { setBits(kScroll); }
void SCRLOFF() { clearBits(kScroll); }

int16_t ALTDOWN() { return allSet(kKeyboardFlags, kAlt); }
int16_t CTRLDOWN() { return allSet(kKeyboardFlags, kCtrl); }
int16_t LSHDOWN() { return allSet(kKeyboardFlags, kLeftShift); }
int16_t RSHDOWN() { return allSet(kKeyboardFlags, kRightShift); }
// These four read flag byte 2 (keys held); the four after them read the same bits of flag byte 1
// (lock states).
int16_t INSDOWN() { return allSet(kKeyboardFlags2, kInsert); }
int16_t CAPSDOWN() { return allSet(kKeyboardFlags2, kCaps); }
int16_t NUMDOWN() { return allSet(kKeyboardFlags2, kNum); }
int16_t SCRLDOWN() { return allSet(kKeyboardFlags2, kScroll); }
int16_t INSMODE() { return allSet(kKeyboardFlags, kInsert); }
int16_t CAPSLOCK() { return allSet(kKeyboardFlags, kCaps); }
int16_t NUMLOCK() { return allSet(kKeyboardFlags, kNum); }
int16_t SCRLLOCK() { return allSet(kKeyboardFlags, kScroll); }

}  // namespace util
