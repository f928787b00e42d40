// Scan codes: the second byte of a key as the BIOS keyboard buffer holds it
// (the first is the character). An ordinary key carries its character and the
// scan code of its key on a US keyboard (the layout table behind
// pc::scanCodeOf); an extended key carries character 0 and a scan code that
// names the key, with Shift, Ctrl and Alt versions of their own.
//
// These are the one definition of each named key, for the key decoder that
// produces them, the toolkit and programs that read them, and the tests.
#pragma once
#include <cstdint>

namespace pc::scan {

// Keys with a character of their own.
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;

// Function keys (character 0).
constexpr uint8_t kF1 = 0x3B, kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
constexpr uint8_t kF2 = 0x3C, kShiftF2 = 0x55, kCtrlF2 = 0x5F, kAltF2 = 0x69;
constexpr uint8_t kF3 = 0x3D, kShiftF3 = 0x56, kCtrlF3 = 0x60, kAltF3 = 0x6A;
constexpr uint8_t kF4 = 0x3E, kShiftF4 = 0x57, kCtrlF4 = 0x61, kAltF4 = 0x6B;
constexpr uint8_t kF5 = 0x3F, kShiftF5 = 0x58, kCtrlF5 = 0x62, kAltF5 = 0x6C;
constexpr uint8_t kF6 = 0x40, kShiftF6 = 0x59, kCtrlF6 = 0x63, kAltF6 = 0x6D;
constexpr uint8_t kF7 = 0x41, kShiftF7 = 0x5A, kCtrlF7 = 0x64, kAltF7 = 0x6E;
constexpr uint8_t kF8 = 0x42, kShiftF8 = 0x5B, kCtrlF8 = 0x65, kAltF8 = 0x6F;
constexpr uint8_t kF9 = 0x43, kShiftF9 = 0x5C, kCtrlF9 = 0x66, kAltF9 = 0x70;
constexpr uint8_t kF10 = 0x44, kShiftF10 = 0x5D, kCtrlF10 = 0x67, kAltF10 = 0x71;
constexpr uint8_t kF11 = 0x85, kShiftF11 = 0x87, kCtrlF11 = 0x89, kAltF11 = 0x8B;
constexpr uint8_t kF12 = 0x86, kShiftF12 = 0x88, kCtrlF12 = 0x8A, kAltF12 = 0x8C;

// Cursor and editing keys (character 0). With Shift they give the plain code.
constexpr uint8_t kHome = 0x47, kCtrlHome = 0x77, kAltHome = 0x97;
constexpr uint8_t kUp = 0x48, kCtrlUp = 0x8D, kAltUp = 0x98;
constexpr uint8_t kPgUp = 0x49, kCtrlPgUp = 0x84, kAltPgUp = 0x99;
constexpr uint8_t kLeft = 0x4B, kCtrlLeft = 0x73, kAltLeft = 0x9B;
constexpr uint8_t kRight = 0x4D, kCtrlRight = 0x74, kAltRight = 0x9D;
constexpr uint8_t kEnd = 0x4F, kCtrlEnd = 0x75, kAltEnd = 0x9F;
constexpr uint8_t kDown = 0x50, kCtrlDown = 0x91, kAltDown = 0xA0;
constexpr uint8_t kPgDn = 0x51, kCtrlPgDn = 0x76, kAltPgDn = 0xA1;
constexpr uint8_t kIns = 0x52, kCtrlIns = 0x92, kAltIns = 0xA2;
constexpr uint8_t kDel = 0x53, kCtrlDel = 0x93, kAltDel = 0xA3;

}  // namespace pc::scan
