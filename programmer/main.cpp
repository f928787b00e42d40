// loadall / loadall1: the programmer on the user's terminal. The COM name is
// fixed at build time (LOADALL_COM_NAME); the host device behind it is fixed
// in the PC model (LOADALL_COM1_DEVICE / LOADALL_COM2_DEVICE).
//
// The terminal shows a colour VGA, or a monochrome VGA when it has no
// colours. When the program ends the terminal is given back and the lines of
// the last screen down to the cursor are written to standard output, so what
// the program said last (a failure report, "GOODBYE") stays in view, as it
// did on the PC's own screen.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/screen_readback.h"
#include "pc/serial.h"
#include "pc/serial_host.h"
#include "pc/terminal.h"
#include "programmer/programmer.h"

namespace {

void printLastScreen(pc::Machine& m) {
    int lastRow = pc::cursor(m).first;
    if (pc::cursor(m).second == 1) --lastRow;  // the cursor stands on an empty new line
    while (lastRow > 0 && pc::rowText(m, lastRow).find_first_not_of(' ') == std::string::npos) --lastRow;
    for (int r = 1; r <= lastRow; ++r) {
        std::string text = pc::rowText(m, r);
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("%s\n", pc::cp437ToUtf8(text).c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main() {
    static pc::HostClock clock;
    static pc::Terminal terminal;
    if (!terminal.start()) {
        std::fprintf(stderr, "loadall: needs a terminal of at least 80 x 25 on standard input and output\n");
        return 2;
    }
    pc::Machine& m = pc::machine();
    m.reset(terminal.hasColours() ? pc::Adapter::VgaColour : pc::Adapter::VgaMono, clock, terminal);

#ifdef LOADALL_TEST_DEVICE
    // Test builds only: every COM name opens this device (a link to a
    // simulated part's pseudo-terminal).
    std::unique_ptr<pc::SerialLink> link = pc::makeHostSerialLinkOn(LOADALL_TEST_DEVICE);
#else
    std::unique_ptr<pc::SerialLink> link = pc::makeHostSerialLink();
#endif
    prog::Options options;
    options.comName = LOADALL_COM_NAME;
    options.link = link.get();
    int status = prog::run(options);

    terminal.stop();
    printLastScreen(m);
    return status;
}
