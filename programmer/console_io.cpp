// The programmer's console helpers. See console_io.h.
#include "programmer/console_io.h"

#include "pc/machine.h"
#include "pc/video_adapter.h"

namespace prog {

pc::Console& con() { return pc::machine().console(); }

void printLine(const std::string& text) {
    // At column 1 the cursor already starts a line, so no empty line is added.
    if (con().col() != 1) con().newline();
    con().print(text);
    con().newline();
}

void showScreen() {
    pc::Machine& m = pc::machine();
    // The front end is pumped only when the adapter reports a change since the last render.
    if (pc::videoAdapter(m).dirty()) m.frontEnd().pump(m, 0);
}

void waitForEnter(const std::string& prompt) {
    if (con().col() != 1) con().newline();
    (void)con().input(prompt);
}

}  // namespace prog
