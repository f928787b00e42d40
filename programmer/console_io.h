// The programmer's console helpers, shared by its screens, the serial
// exchange and the download: the console itself, a line of its own, showing
// the screen now, and the prompt that waits for Enter.
#pragma once
#include <string>

#include "pc/console.h"

namespace prog {

// The console of the one machine.
pc::Console& con();

// A line of its own at the cursor: a new line is started first when the
// cursor is not at column 1.
void printLine(const std::string& text);

// Shows the screen now (the front end draws what changed).
void showScreen();

// A prompt on a line of its own (same rule as printLine); waits for Enter
// and ignores what was typed.
void waitForEnter(const std::string& prompt);

}  // namespace prog
