// Framed pick-list box: items in columns, hot keys, paging, screen save/restore.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace tk {

void PICKBOX(int16_t saveSeg, int16_t videoSeg, int16_t page, int16_t topRow, int16_t leftCol, int16_t bottomRow,
             int16_t rightCol, int16_t& choice, int16_t normalAttr, int16_t boxStyle, int16_t frameAttr,
             int16_t hotAttr, int16_t barAttr, int16_t& extCode, int16_t& keyCode, std::string& hotKeys,
             const pc::Array<int16_t>& hotPos, const pc::Array<std::string>& items,
             const pc::Array<int16_t>& keyParams);

// Forgets the first visible item kept between calls, as at program start
// (for tests that run several menus in one process).
void resetPickboxState();

}  // namespace tk
