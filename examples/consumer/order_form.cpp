// An order form on the kit's libraries: the pick-list box (toolkit) chooses
// the part, a form (entry's FSINPUT) takes the quantity and the order date,
// and the date routines (util) work out the delivery date and its weekday.
//
// On a terminal it runs on the ncurses front end. With --headless it runs on
// the test front end from a fixed script of keys (part MC68HC711E9, 25 pieces
// ordered on 03-14-2025) and prints the part list, the form and the result
// screen as text.
//
// Screen: row 1 title; part list in a box at rows 4-10; the form at rows
// 4-8 once the part is chosen; the result at rows 11-13; help on row 25.
#include <cstdio>
#include <cstring>
#include <string>

#include "entry/fsinput.h"
#include "pc/console.h"
#include "pc/cp437.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "pc/screen_readback.h"
#include "pc/terminal.h"
#include "toolkit/keyboard.h"
#include "toolkit/pickbox.h"
#include "toolkit/tbinit.h"
#include "toolkit/video.h"
#include "util/date_routines.h"
#include "util/day_routines.h"

namespace {

constexpr int16_t kScreen = 0x17, kFrame = 0x1E, kHot = 0x1C, kBar = 0x79, kField = 0x30, kHelp = 0x70;
constexpr int kDeliveryDays = 14;

// The screen as text, row by row, trailing blanks and empty rows at the end left out.
void printScreen(const char* title) {
    std::string text;
    for (int row = 1; row <= 25; ++row) {
        std::string r = pc::rowText(pc::machine(), row);
        r.erase(r.find_last_not_of(' ') + 1);
        text += pc::cp437ToUtf8(r) + "\n";
    }
    text.erase(text.find_last_not_of('\n') + 1);
    std::printf("--- %s ---\n%s\n", title, text.c_str());
}

void line(const std::string& text, int16_t row, int16_t col, int16_t attr = kScreen) {
    tk::VWRITE(text, 0, row, col, attr);
}

void helpLine(const std::string& text) {
    std::string padded = " " + text;
    padded.resize(80, ' ');
    line(padded, 25, 1, kHelp);
}

// The chip, by the pick-list box over the cleared screen; empty after Esc.
std::string chooseChip(int16_t videoSeg) {
    pc::Array<std::string> items(0, {"", "MC68HC11A1", "MC68HC811A2", "MC68HC811E2", "MC68HC711E9", "MC68HC711D3"});
    pc::Array<int16_t> hotPos(0, {5, 10, 10, 10, 11, 10});
    pc::Array<int16_t> keyParams(0, {0, 0, 0, 0, 0, 0});
    std::string hotKeys = "1AE9D\x1b";
    int16_t choice = 1, extCode = 0, keyCode = 0;
    helpLine("Up/Down and Enter, or the highlighted key, choose the chip   Esc leaves");
    tk::PICKBOX(int16_t(pc::machine().dataSegment()), videoSeg, 0, 4, 3, 10, 30, choice, kScreen, 1, kFrame, kHot,
                kBar, extCode, keyCode, hotKeys, hotPos, items, keyParams);
    return keyCode == 27 ? std::string() : items[choice];
}

struct Order {
    std::string part, quantity = "1", date = "01-02-2025";
};

// The form: quantity and order date, edited until F10 (or any of F1-F10).
void editOrder(Order& order) {
    pc::Array<std::string> values(1, {order.quantity, order.date});
    pc::Array<int16_t> rows(1, {6, 8}), cols(1, {26, 26}), keyParams(1, {0, 0});
    pc::Array<std::string> masks(1, {"9999", "99 99 9999"});
    line("Chip", 4, 5);
    line(order.part, 4, 26);
    line("Quantity", 6, 5);
    line("Order date (MM-DD-YYYY)", 8, 2);
    for (int i = 1; i <= 2; ++i) {
        std::string shown = values[i];
        shown.resize(masks[i].size(), ' ');
        line(shown, rows[i], cols[i], kField);
    }
    helpLine("Enter/Esc next/previous field   F10 takes the order");
    pc::machine().console().setColor(uint8_t(kField));
    int16_t current = 1, cursor = 1;
    std::string exitKey;
    entry::FSINPUT(2, values, rows, cols, masks, current, cursor, exitKey, keyParams);
    order.quantity = values[1];
    order.date = values[2];
}

void showResult(const Order& order) {
    std::string delivery = util::DATEADD(order.date, kDeliveryDays);
    std::string weekday = util::DAYNAME(util::DATEDAY(delivery));
    line("Order: " + order.quantity + " x " + order.part + " on " + order.date, 11, 5);
    line("Delivery in " + std::to_string(kDeliveryDays) + " days: " + weekday + ", " + delivery, 12, 5);
    line("Days from 01-01-2025 to the order: " + std::to_string(util::DATEDIFF(order.date, "01-01-2025")), 13, 5);
}

int run(bool headless) {
    int16_t videoSeg, ovrTop, ovrBottom, insTop, insBottom;
    tk::TBINIT(videoSeg, ovrTop, ovrBottom, insTop, insBottom);
    pc::Console& con = pc::machine().console();
    con.setColor(uint8_t(kScreen));
    con.cls();
    con.setCursorVisible(false);
    line(" Order form", 1, 1, kHelp);
    line(std::string(69, ' '), 1, 12, kHelp);

    Order order;
    order.part = chooseChip(videoSeg);
    if (order.part.empty()) return 1;
    con.setColor(uint8_t(kScreen));
    con.cls();
    line(" Order form", 1, 1, kHelp);
    editOrder(order);
    if (headless) printScreen("form");
    showResult(order);
    helpLine("Any key ends the program");
    if (headless) {
        printScreen("result");
        return 0;
    }
    std::string key;
    do tk::INKEYX(key, 0);
    while (key.empty());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pc::Machine& m = pc::machine();
    if (argc == 2 && std::strcmp(argv[1], "--headless") == 0) {
        static pc::FakeClock clock;
        static pc::Headless keys;
        m.reset(pc::Adapter::VgaColour, clock, keys);
        keys.then([](pc::Machine&) { printScreen("part list"); });  // the box waits for its key
        keys.text("9");                                      // MC68HC711E9 by its hot key
        keys.text("25").enter();                             // quantity, on to the date
        keys.text("03142025").ext(pc::scan::kF10);           // the order date, F10 takes it
        return run(true);
    }
    static pc::HostClock clock;
    static pc::Terminal terminal;
    if (!terminal.start()) {
        std::fprintf(stderr, "order_form: needs a terminal of at least 80 x 25 (or --headless)\n");
        return 2;
    }
    m.reset(terminal.hasColours() ? pc::Adapter::VgaColour : pc::Adapter::VgaMono, clock, terminal);
    int status = run(false);
    terminal.stop();
    return status;
}
