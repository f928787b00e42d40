// A menu screen for measuring what the terminal front end sends: a full-screen
// double frame, eight menu items of 20 columns, one of them highlighted.
// Keys: 'h' toggles the highlight of the current item (one run of 20
// attributes changes), 'm' moves the bar to the next item (two runs), Esc ends.
#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "terminal/terminal.h"
#include "toolkit/keyboard.h"
#include "toolkit/video.h"

int main() {
    pc::Terminal terminal;
    if (!terminal.start()) return 1;
    static pc::HostClock clock;
    pc::machine().reset(pc::Adapter::VgaColour, clock, terminal);
    pc::machine().console().setCursorVisible(false);
    constexpr int16_t kNormal = 0x17, kBar = 0x70, kTop = 6, kCol = 30, kWidth = 20, kItems = 8;
    tk::VBOX(kNormal, 2, 0x1F, 0, 1, 1, 25, 80);
    tk::VWRITE(" Main menu ", 0, 3, 35, 0x1E);
    const char* items[kItems] = {"Test connection", "Pick part", "Load PROM", "Verify",
                                 "Erase", "Options", "Help", "Quit"};
    for (int16_t i = 0; i < kItems; ++i) {
        std::string t = std::string(" ") + items[i];
        t.resize(kWidth, ' ');
        tk::VWRITE(t, 0, int16_t(kTop + i), kCol, kNormal);
    }
    int16_t current = 0;
    bool lit = true;
    tk::VATTR(0, kTop, kCol, kBar, kWidth);
    std::string key;
    for (;;) {
        tk::INKEYX(key, 0);
        if (key.empty()) continue;
        if (key == "\x1b") break;
        if (key == "h") {
            lit = !lit;
            tk::VATTR(0, int16_t(kTop + current), kCol, lit ? kBar : kNormal, kWidth);
        } else if (key == "m") {
            tk::VATTR(0, int16_t(kTop + current), kCol, kNormal, kWidth);
            current = int16_t((current + 1) % kItems);
            tk::VATTR(0, int16_t(kTop + current), kCol, kBar, kWidth);
            lit = true;
        }
    }
    terminal.stop();
    return 0;
}
