// Module KEYSTAT: the keyboard's shift and lock states, -1 (true) or 0.
//
//   flag byte 1 (0:0417h): 7 insert mode, 6 Caps Lock, 5 Num Lock, 4 Scroll Lock,
//                          3 Alt, 2 Ctrl, 1 left Shift, 0 right Shift held
//   flag byte 2 (0:0418h): 7 Ins, 6 Caps Lock, 5 Num Lock, 4 Scroll Lock key held
#pragma once
#include <cstdint>

namespace util {

int16_t ALTDOWN();
int16_t CTRLDOWN();
int16_t LSHDOWN();
int16_t RSHDOWN();
int16_t INSDOWN();
int16_t CAPSDOWN();
int16_t NUMDOWN();
int16_t SCRLDOWN();
int16_t INSMODE();
int16_t CAPSLOCK();
int16_t NUMLOCK();
int16_t SCRLLOCK();

}  // namespace util
