// Shared by the line editor and menu tests: a fresh machine with a headless
// front end, key scripts written as text ("ab<Right><Enter>"), and readable
// views of the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/headless.h"
#include "pc/machine.h"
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
    static const std::map<std::string, std::pair<uint8_t, uint8_t>> named = {
        {"Enter", {13, 0x1C}},   {"Esc", {27, 0x01}},     {"Bs", {8, 0x0E}},        {"Tab", {9, 0x0F}},
        {"Space", {' ', 0x39}},  {"Up", {0, 72}},         {"Down", {0, 80}},        {"Left", {0, 75}},
        {"Right", {0, 77}},      {"Home", {0, 71}},       {"End", {0, 79}},         {"PgUp", {0, 73}},
        {"PgDn", {0, 81}},       {"Ins", {0, 82}},        {"Del", {0, 83}},         {"CtrlLeft", {0, 115}},
        {"CtrlRight", {0, 116}}, {"CtrlEnd", {0, 117}},   {"CtrlHome", {0, 119}},   {"F1", {0, 59}},
        {"F2", {0, 60}},         {"F3", {0, 61}},         {"F4", {0, 62}},          {"F5", {0, 63}},
        {"F6", {0, 64}},         {"F7", {0, 65}},         {"F8", {0, 66}},          {"F9", {0, 67}},
        {"F10", {0, 68}},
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
    pc::Machine& m = pc::machine();
    std::string s;
    for (int c = col; c < col + count; ++c) {
        uint8_t ch = m.peek(m.videoSegment(), uint16_t((row - 1) * 160 + (c - 1) * 2 + page * 4096));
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

inline uint8_t attr(int row, int col, int page = 0) {
    pc::Machine& m = pc::machine();
    return m.peek(m.videoSegment(), uint16_t((row - 1) * 160 + (col - 1) * 2 + page * 4096 + 1));
}

// Attributes of a run of cells as letters from a legend ("17" -> 'n' ...);
// an attribute not in the legend shows as '?'.
inline std::string attrs(int row, int col, int count, const std::map<uint8_t, char>& legend, int page = 0) {
    pc::Machine& m = pc::machine();
    std::string s;
    for (int c = col; c < col + count; ++c) {
        uint8_t a = m.peek(m.videoSegment(), uint16_t((row - 1) * 160 + (c - 1) * 2 + page * 4096 + 1));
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
