// The HC11 PROM programmer: programmer-wide state and its routines.
//
// One thread of control runs from run() to the end of the program: start-up,
// the part selection, the main menu and its commands (Test, Pick, Load). The
// routines are plain procedures over the one State of the process, as the
// menus and the console are. Every way out of the program goes through
// endProgram(), which closes the open file and the serial port and unwinds to
// run(); run() then returns the exit status to main().
//
// Host access is injected through Options: the serial link (the host's
// termios link in the programs, an in-process fake in unit tests) and the COM
// name that goes into the port's device specification. The folder of the
// installed talker files comes in Options too.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "serial/serial.h"
#include "programmer/textfile.h"

namespace prog {

struct Options {
    std::string comName = "COM2";  // "COM2" for loadall, "COM1" for loadall1
    pc::SerialLink* link = nullptr;
    // Folder of the installed talker files, tried when the current directory
    // has no file of the talker's name; empty: the current directory only.
    std::string talkerDir;
    // Wait for one echo: it ends after this long without the byte.
    int echoTimeoutMs = 1000;
    // Segment of the pick-list box's save buffer; unset means the machine's
    // data segment (a test may hand 0 to see the start-up check refuse it).
    std::optional<uint16_t> saveSegment;
};

enum class Phase { Talker, Programming };

struct State {
    Options opt;

    // Start-up values.
    int16_t videoSeg = 0, ovrCursorTop = 0, ovrCursorBottom = 0, insCursorTop = 0, insCursorBottom = 0;
    int16_t frameAttr = 0, normalAttr = 0, hotAttr = 0, barAttr = 0;
    uint16_t Dtaseg = 0;

    // Menu results.
    int16_t choice = 0, keyCode = 0, extCode = 0;

    // Selected part.
    std::string partName;
    int16_t fillSize = 0;
    std::string jumpHi, jumpLo, talkerFile;

    // Serial exchange: echoes awaited and matched since the operation began.
    int16_t confirmed = 0;

    // Download.
    int16_t recordCount = 0;
    bool countSent = false;
    TextFile file;  // the S-record file being scanned or sent
};

State& state();

// Runs the program from start-up to its end; returns the exit status
// (0 when the user ended it, 1 after a failure).
int run(const Options& options);

// Ends the program: closes the file and the port, then unwinds to run()
// by throwing ProgramEnd (nothing else catches it).
struct ProgramEnd {
    int status;
};
[[noreturn]] void endProgram(int status = 0);

// Start-up: clears the screen, TBINIT, the save-buffer check, the colour scheme.
void startUp(const Options& options);

// Main flow.
void PARTSELECT();
void MAINMENU();

// Serial exchange.
// The byte that starts the part's bootstrap loader; the loader does not echo it.
constexpr uint8_t kStartByte = 0xFF;
void OPENLINK(int16_t speed);
// Send one byte and wait for its echo; true when the echo matched (a missing
// or wrong echo has been reported on the screen by then).
[[nodiscard]] bool SENDVAL(int16_t value);
// The byte of two hex digits (first and last character), sent as SENDVAL does.
[[nodiscard]] bool SENDHEX(const std::string& text);
int16_t HEXDIGIT(char c);
void RAMFILL();
void CONNTEST();

// S-record download.
void LOADPROM();
bool SCANFILE(const std::string& name, Phase phase);  // true: accepted; false: refused
void SENDFILE(const std::string& name, Phase phase);

}  // namespace prog
