// Fills the menu arrays from the constant rows (see tables.h).
#include "programmer/tables.h"

namespace prog {

MenuArrays mainMenuArrays() {
    MenuArrays a;
    // Element 0 holds the item count (3 here); the items sit at indices 1 to 3, matching the
    // 1-based choice.
    a.hotPos[0] = int16_t(kMenuRows.size());
    for (size_t i = 0; i < kMenuRows.size(); ++i) {
        int k = int(i) + 1;
        a.names[k] = std::string(kMenuRows[i].name);
        a.hotPos[k] = kMenuRows[i].hotPos;
        a.descs[k] = std::string(kMenuRows[i].description);
    }
    // Esc comes after the row letters, so the n-th hot key still belongs to item n.
    a.hotKeys = std::string(kMenuHotKeys) + kEsc;
    return a;
}

MenuArrays partListArrays() {
    MenuArrays a;
    a.hotPos[0] = int16_t(kPartRows.size());
    for (size_t i = 0; i < kPartRows.size(); ++i) {
        int k = int(i) + 1;
        a.names[k] = std::string(kPartRows[i].name);
        a.hotPos[k] = kPartRows[i].hotPos;
        // Appended in row order, giving "1AE9D", one key per item index.
        a.hotKeys += kPartRows[i].hotKey;
    }
    a.hotKeys += kEsc;
    return a;
}

}  // namespace prog
