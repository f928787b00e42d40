// Shared by the toolkit, entry-routine and programmer tests: a fresh machine
// with a headless front end, key scripts written as text ("ab<Right><Enter>"),
// and readable views of the screen, read back through pc/screen_readback.h.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "pc/screen_readback.h"
#include "pc/speaker.h"
#include "toolkit/pick123.h"
#include "toolkit/pickbox.h"
#include "toolkit/video.h"

namespace menutest {

// Adds the keys of a script to the front end: each character is typed as
// itself, <Name> is a named key (Enter, Esc, Bs, Tab, Space, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Ins, Del, CtrlLeft, CtrlRight, CtrlEnd,
// CtrlHome, F1-F10).
inline void script(pc::Headless& h, const std::string& keys) {
    namespace scan = pc::scan;
    static const std::map<std::string, std::pair<uint8_t, uint8_t>> named = {
        {"Enter", {13, scan::kEnter}}, {"Esc", {27, scan::kEsc}}, {"Bs", {8, scan::kBackspace}},
        {"Tab", {9, scan::kTab}}, {"Space", {' ', scan::kSpace}},
        {"Up", {0, scan::kUp}}, {"Down", {0, scan::kDown}}, {"Left", {0, scan::kLeft}}, {"Right", {0, scan::kRight}},
        {"Home", {0, scan::kHome}}, {"End", {0, scan::kEnd}}, {"PgUp", {0, scan::kPgUp}}, {"PgDn", {0, scan::kPgDn}},
        {"Ins", {0, scan::kIns}}, {"Del", {0, scan::kDel}},
        {"CtrlLeft", {0, scan::kCtrlLeft}}, {"CtrlRight", {0, scan::kCtrlRight}},
        {"CtrlEnd", {0, scan::kCtrlEnd}}, {"CtrlHome", {0, scan::kCtrlHome}},
        {"F1", {0, scan::kF1}}, {"F2", {0, scan::kF2}}, {"F3", {0, scan::kF3}}, {"F4", {0, scan::kF4}},
        {"F5", {0, scan::kF5}}, {"F6", {0, scan::kF6}}, {"F7", {0, scan::kF7}}, {"F8", {0, scan::kF8}},
        {"F9", {0, scan::kF9}}, {"F10", {0, scan::kF10}},
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '<') {
            size_t e = keys.find('>', i);
            auto it = named.find(keys.substr(i + 1, e - i - 1));
            if (e == std::string::npos || it == named.end()) {
                ADD_FAILURE() << "unknown key in script: " << keys.substr(i);
                return;
            }
            h.key(it->second.first, it->second.second);
            i = e;
        } else {
            h.text(keys.substr(i, 1));
        }
    }
}

// Cells of one row, characters only, with the fill character shown as '_'
// and the double-line frame as + - |.
inline std::string cells(int row, int col, int count, int page = 0) {
    std::string s;
    for (int c = col; c < col + count; ++c) {
        uint8_t ch = pc::charAt(pc::machine(), row, c, page);
        switch (ch) {
            case 177: ch = '_'; break;
            case 0xC9: case 0xBB: case 0xC8: case 0xBC: ch = '+'; break;
            case 0xCD: ch = '-'; break;
            case 0xBA: ch = '|'; break;
            default: break;
        }
        s += char(ch);
    }
    return s;
}

inline uint8_t attr(int row, int col, int page = 0) { return pc::attrAt(pc::machine(), row, col, page); }

// Attributes of a run of cells as letters from a legend ("17" -> 'n' ...);
// an attribute not in the legend shows as '?'.
inline std::string attrs(int row, int col, int count, const std::map<uint8_t, char>& legend, int page = 0) {
    std::string s;
    for (int c = col; c < col + count; ++c) {
        uint8_t a = pc::attrAt(pc::machine(), row, c, page);
        auto it = legend.find(a);
        s += it == legend.end() ? '?' : it->second;
    }
    return s;
}

// Divisors the speaker sounded since the last call.
inline std::vector<uint16_t> takeTones() {
    std::vector<uint16_t> d;
    for (auto& t : pc::speaker(pc::machine()).tones()) d.push_back(t.divisor);
    pc::speaker(pc::machine()).clearTones();
    return d;
}

// A fresh colour machine with a blank screen and the menus' kept state reset.
struct MachineTest : ::testing::Test {
    pc::FakeClock clock;
    pc::Headless front;
    pc::Machine& m = pc::machine();
    void SetUp() override {
        front.clear();
        m.reset(pc::Adapter::VgaColour, clock, front);
        tk::resetVideoState();
        tk::resetPick123State();
        tk::resetPickboxState();
        m.console().cls();
    }
    void keys(const std::string& k) { script(front, k); }
};

}  // namespace menutest
