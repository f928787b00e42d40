// loadall / loadall1: the programmer on the user's terminal. The COM name is
// fixed at build time (LOADALL_COM_NAME); the host device behind it is the PC
// model's choice (pc::comDevice: the environment variable LOADALL_COM1_DEVICE
// or LOADALL_COM2_DEVICE, else the build's default), and the folder of the
// installed talker files (LOADALL_TALKER_DIR), taken when the current
// directory has no talker file, is fixed at build time. "--help" or "--version" as the only
// argument prints the usage or the version; any other arguments are ignored.
//
// The terminal shows a colour VGA, or a monochrome VGA when it has no
// colours. When the program ends the terminal is given back and the lines of
// the last screen down to the cursor are written to standard output, so what
// the program said last (a failure report, "GOODBYE") stays in view, as it
// did on the PC's own screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/screen_readback.h"
#include "serial/serial.h"
#include "serial/serial_host.h"
#include "terminal/terminal.h"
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

#ifndef KIT_VERSION
#define KIT_VERSION "unknown"
#endif
#ifndef LOADALL_TALKER_DIR
#define LOADALL_TALKER_DIR ""
#endif

// Test builds only: the build's default device of the COM name is this one
// (a link to a simulated part's pseudo-terminal); the variable still chooses.
#ifndef LOADALL_TEST_DEVICE
#define LOADALL_TEST_DEVICE ""
#endif

void printHelp(const char* name) {
    std::printf("Usage: %s\n"
                "HC11 PROM programmer (HC11 development kit %s), on a terminal of at least 80 x 25.\n"
                "Loads a talker into the part through its bootstrap loader, then programs an\n"
                "S-record file into the part's PROM, every byte echo-verified.\n"
                "%s\n"
                "Talker files (PROGE9.MX, PROGE2.MX, PROGD3.MX): from the current directory",
                name, KIT_VERSION, pc::comDevice(LOADALL_COM_NAME, LOADALL_TEST_DEVICE).describe().c_str());
    if (*LOADALL_TALKER_DIR) std::printf(",\nor else from %s", LOADALL_TALKER_DIR);
    pc::ComDevice device = pc::comDevice(LOADALL_COM_NAME);
    std::printf(".\n"
                "  --help     this text\n"
                "  --version  the version\n"
                "Environment:\n"
                "  %s  the host device of %s (unset or empty: the build's default)\n",
                device.variable.c_str(), device.comName.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        const char* slash = std::strrchr(argv[0], '/');
        const char* name = slash ? slash + 1 : argv[0];
        if (argv[1][2] == 'v') std::printf("%s (HC11 development kit) %s\n", name, KIT_VERSION);
        else printHelp(name);
        return 0;
    }
    static pc::HostClock clock;
    static pc::Terminal terminal;
    if (!terminal.start()) {
        std::fprintf(stderr, "loadall: needs a terminal of at least 80 x 25 on standard input and output\n");
        return 2;
    }
    pc::Machine& m = pc::machine();
    m.reset(terminal.hasColours() ? pc::Adapter::VgaColour : pc::Adapter::VgaMono, clock, terminal);

    std::unique_ptr<pc::SerialLink> link = pc::makeHostSerialLink(LOADALL_TEST_DEVICE);
    prog::Options options;
    options.comName = LOADALL_COM_NAME;
    options.link = link.get();
    options.talkerDir = LOADALL_TALKER_DIR;
    int status = prog::run(options);

    terminal.stop();
    printLastScreen(m);
    return status;
}
