// Module KEYLOCK: switch the lock states in keyboard flag byte 1 (0:0417h)
// on and off: insert (bit 7), Caps Lock (6), Num Lock (5), Scroll Lock (4).
// Each is a read-modify-write of that one bit.
#pragma once

namespace util {

void CAPSON();
void CAPSOFF();
void INSON();
void INSOFF();
void NUMON();
void NUMOFF();
void SCRLON();
void SCRLOFF();

}  // namespace util
