// The programmer's entry and screens: start-up, part selection, main menu,
// and the one way out (endProgram).
//
// Screen of the main menu (rows):
//    1  Please highlight your selection and press <Enter> or type in your selection
//    2  Your selection:            <- the typed-selection field starts at column 1
//    3  the bar: Test Pick Load
//    4  description of the highlighted command
//   10  "You chose Test" / "You entered ..."; the commands print from row 11 on
//   21  Part Selected   MC68HC711E9
//   22-23 help lines
// The part selection draws its box (rows 10-14, columns 1-40) over whatever
// is on the screen; the box saves and restores what lies under it.
#include <memory>

#include "pc/machine.h"
#include "programmer/console_io.h"
#include "programmer/programmer.h"
#include "programmer/tables.h"
#include "toolkit/pick123.h"
#include "toolkit/pickbox.h"
#include "toolkit/tbinit.h"

namespace prog {

namespace {

std::unique_ptr<State> g_state = std::make_unique<State>();

constexpr uint16_t kColourSeg = 0xB800;

struct Scheme {
    int16_t frame, normal, hot, bar;
};
constexpr Scheme kColourScheme{30, 23, 28, 121};
constexpr Scheme kMonoScheme{7, 7, 31, 112};

void printHelpLines() {
    con().locate(22, 1);
    con().print("Use the right/left/up/down/PgUp/PgDn keys to select");
    con().newline();
    con().print("an item and then press <Enter>. Press 'Esc' to cancel.");
}

}  // namespace

void startUp(const Options& options) {
    g_state = std::make_unique<State>();
    State& s = state();
    s.opt = options;
    con().cls();
    tk::TBINIT(s.videoSeg, s.ovrCursorTop, s.ovrCursorBottom, s.insCursorTop, s.insCursorBottom);
    s.Dtaseg = s.opt.saveSegment.value_or(pc::machine().dataSegment());
    if (s.Dtaseg == 0) {
        con().cls();
        con().bell();
        printLine("You did not compute Dtaseg% correctly.");
        printLine("Please look at the top of this program.");
        endProgram(1);
    }
    const Scheme& sc = uint16_t(s.videoSeg) == kColourSeg ? kColourScheme : kMonoScheme;
    s.frameAttr = sc.frame;
    s.normalAttr = sc.normal;
    s.hotAttr = sc.hot;
    s.barAttr = sc.bar;
}

State& state() { return *g_state; }

void endProgram(int status) {
    State& s = state();
    s.file.close();
    if (s.opt.link && s.opt.link->isOpen()) s.opt.link->close();
    showScreen();
    throw ProgramEnd{status};
}

void PARTSELECT() {
    State& s = state();
    pc::Array<int16_t> keyParams(0, kTableSlots);
    do {
        con().locate(2, 25);
        con().print("Select the part desired");
        printHelpLines();
        MenuArrays part = partListArrays();
        s.choice = 1;
        tk::PICKBOX(int16_t(s.Dtaseg), s.videoSeg, 0, 10, 1, 14, 40, s.choice, s.normalAttr, 2, s.frameAttr,
                    s.hotAttr, s.barAttr, s.extCode, s.keyCode, part.hotKeys, part.hotPos, part.names, keyParams);
        con().locate(20, 1);
        if (s.keyCode == kEsc) {
            con().print("You pressed 'Esc'");
            endProgram(0);
        }
    } while (s.choice < 1 || s.choice > int16_t(kPartRows.size()));  // only Esc lies outside

    const PartRow& row = kPartRows[size_t(s.choice - 1)];
    con().print("You chose selection number");
    con().printNumber(s.choice);
    con().nextZone();
    con().print(row.name);
    con().newline();
    s.partName = row.name;
    s.fillSize = row.fillSize;
    s.jumpHi = row.jumpHi;
    s.jumpLo = row.jumpLo;
    s.talkerFile = row.talkerFile;
}

void MAINMENU() {
    State& s = state();
    con().cls();
    con().locate(1, 1);
    con().print("Please highlight your selection and ");
    con().print("press <Enter> or type in your selection");
    con().locate(2, 1);
    con().print("Your selection: ");
    con().locate(21, 1);
    con().print("Part Selected   " + s.partName);
    con().newline();
    int16_t inputRow = 2, inputCol = int16_t(con().col());
    printHelpLines();

    MenuArrays menu = mainMenuArrays();
    pc::Array<int16_t> keyParams(0, kTableSlots);
    s.choice = 1;
    tk::PICK123(0, 3, 1, 80, s.choice, s.normalAttr, s.hotAttr, s.barAttr, s.extCode, s.keyCode, menu.hotKeys,
                menu.names, menu.hotPos, inputRow, inputCol, menu.descs, 1, s.ovrCursorTop, s.ovrCursorBottom,
                s.insCursorTop, s.insCursorBottom, keyParams);
    con().locate(10, 1);
    if (s.keyCode == kEsc) {
        con().print("You pressed 'Esc'");
        endProgram(0);
    }
    if (s.choice >= 1 && s.choice <= int16_t(kMenuRows.size()))
        con().print("You chose " + menu.names[s.choice]);
    else
        con().print("You entered " + menu.names[0]);
    con().newline();

    switch (s.choice) {
        case 1: CONNTEST(); break;
        case 3: LOADPROM(); break;
        default: PARTSELECT(); break;  // Pick, or a typed selection (which selects nothing)
    }
}

int run(const Options& options) {
    try {
        startUp(options);
        PARTSELECT();
        for (;;) MAINMENU();
    } catch (const ProgramEnd& e) {
        return e.status;
    }
}

}  // namespace prog
