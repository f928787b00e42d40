// The programmer's part selection on the user's terminal: a screen of dots,
// the pick-list box over it (rows 10-14, columns 1-40, saved and restored),
// then the result on row 20. Any key ends the program.
#include <cstdio>
#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "terminal/terminal.h"
#include "toolkit/keyboard.h"
#include "toolkit/pickbox.h"
#include "toolkit/tbinit.h"
#include "toolkit/video.h"

int main() {
    pc::Terminal terminal;
    if (!terminal.start()) {
        std::fprintf(stderr, "pickbox_demo: standard input and output must be a terminal\n");
        return 1;
    }
    static pc::HostClock clock;
    pc::Machine& m = pc::machine();
    m.reset(pc::Adapter::VgaColour, clock, terminal);
    pc::Console& con = m.console();
    con.cls();
    int16_t videoSeg, ovrTop, ovrBottom, insTop, insBottom;
    // Only videoSeg is used below: $B800 picks the colour attributes, any other segment the
    // monochrome ones.
    tk::TBINIT(videoSeg, ovrTop, ovrBottom, insTop, insBottom);
    const bool colour = uint16_t(videoSeg) == 0xB800;
    const int16_t frameAttr = colour ? 30 : 7, normalAttr = colour ? 23 : 7, hotAttr = colour ? 28 : 31,
                  barAttr = colour ? 121 : 112;
    con.setCursorVisible(false);

    tk::VWRITE("Part selection", 0, 1, 1, 7);
    for (int16_t row = 8; row <= 16; ++row) tk::VWRITE(std::string(80, '.'), 0, row, 1, 7);

    // items, hotPos and keyParams each hold six entries with the first item blank, and hotKeys has
    // six characters.
    pc::Array<std::string> items(0, {"", "MC68HC11A1", "MC68HC811A2", "MC68HC811E2", "MC68HC711E9", "MC68HC711D3"});
    pc::Array<int16_t> hotPos(0, {5, 10, 10, 10, 11, 10});
    pc::Array<int16_t> keyParams(0, {0, 0, 0, 0, 0, 0});
    std::string hotKeys = "1AE9D\x1b";
    // choice starts at 1, the first non-blank item. PICKBOX gets the box corners (10,1)-(14,40),
    // and after it returns choice, keyCode and extCode are printed on row 20.
    int16_t choice = 1, extCode = 0, keyCode = 0;
    tk::PICKBOX(int16_t(m.dataSegment()), videoSeg, 0, 10, 1, 14, 40, choice, normalAttr, 2, frameAttr, hotAttr,
                barAttr, extCode, keyCode, hotKeys, hotPos, items, keyParams);

    con.locate(20, 1);
    con.print("choice " + std::to_string(choice) + " keyCode " + std::to_string(keyCode) + " extCode " +
              std::to_string(extCode));
    std::string key;
    // The loop repeats INKEYX until it yields a non-empty key, so the program waits for one
    // keypress before stopping the terminal.
    do tk::INKEYX(key, 0);
    while (key.empty());
    terminal.stop();
    return 0;
}
