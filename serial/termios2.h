// Line speeds by number, beyond the classic rates termios names (B9600,
// B115200, ...): 7812, 62 500 or 125 000 baud for a part whose SCI runs at
// E / (16 · SCP · SCR). Through the kernel's termios2 with BOTHER, in a file
// of its own because its header clashes with <termios.h>.
//
// Works on any tty, a pseudo-terminal included (which stores the rate it is
// given, so the simulated part reads the far side's rate back the same way).
// Plain functions in the global namespace, callable from any tool.
#pragma once
#include <string>


// Sets both directions of `fd` to `baud` bits per second; the other settings
// stay. False with a message in `error` when the device refuses or keeps
// another rate.
bool setCustomBaud(int fd, int baud, std::string& error);

// The output rate `fd` holds, whatever way it was set (a classic Bxxx code
// too); -1 if `fd` is no tty.
int readBaud(int fd);

