// The programmer's fixed tables: the main menu, the part list and the part
// table that goes with it.
//
// The tables are constexpr rows; the menu arrays that the toolkit routines
// take (indices 0 to 12, element 0 of the position array holding the count)
// are filled afresh from these rows each time a screen that uses them is
// shown, so nothing a menu call does to its arrays can outlive that call.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/array.h"

namespace prog {

struct MenuRow {
    std::string_view name;
    int16_t hotPos;
    std::string_view description;
};

inline constexpr std::array<MenuRow, 3> kMenuRows{{
    {"Test", 1, "Verify connection to selected part."},
    {"Pick", 1, "Choose target part."},
    {"Load", 1, "Load/Program selected part."},
}};
inline constexpr std::string_view kMenuHotKeys = "TPL";

// fillSize of a part whose loader ends the download by itself.
inline constexpr int16_t kNoFill = 1000;

struct PartRow {
    std::string_view name;
    int16_t hotPos;   // 1-based place of the hot letter within the name
    char hotKey;      // the same character
    int16_t fillSize; // 256, or kNoFill: the bootstrap download is not filled
    // The connection test sends JMP jumpHi jumpLo: the part's bootstrap
    // loader entry (the boot ROM's reset vector), so the part is back in its
    // loader afterwards. $BF54 on the 711E9, whose $BF40 lies inside its boot
    // ROM's EPROM programming routine; the D3's $BF46 is unconfirmed. A test
    // ties both, and fillSize, to the part's row in parts/parts.h.
    std::string_view jumpHi, jumpLo;
    std::string_view talkerFile;
};

inline constexpr std::array<PartRow, 5> kPartRows{{
    {"MC68HC11A1", 10, '1', 256, "BF", "40", "PROGE9.MX"},
    {"MC68HC811A2", 10, 'A', 256, "BF", "40", "PROGE2.MX"},
    {"MC68HC811E2", 10, 'E', 256, "BF", "40", "PROGE2.MX"},
    {"MC68HC711E9", 11, '9', 1000, "BF", "54", "PROGE9.MX"},
    {"MC68HC711D3", 10, 'D', 1000, "BF", "46", "PROGD3.MX"},
}};

inline constexpr int kTableSlots = 12;  // each menu array has room for 12 items
inline constexpr char kEsc = 27;

// The arrays handed to a menu, as the programmer declares them.
struct MenuArrays {
    pc::Array<std::string> names{0, kTableSlots};
    pc::Array<int16_t> hotPos{0, kTableSlots};
    pc::Array<std::string> descs{0, kTableSlots};
    std::string hotKeys;
};

MenuArrays mainMenuArrays();  // "Test", "Pick", "Load"; hot keys "TPL" + Esc
MenuArrays partListArrays();  // the five parts; hot keys "1AE9D" + Esc

}  // namespace prog
