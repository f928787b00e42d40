// TAGBOX: a pick-list box in which any number of items can be tagged with the
// Space bar before a key of hotKeys ends the call. The tags live in the
// caller's array (element 0: the number of items; element i: item i's tag,
// 0 = not tagged) and so survive the call; tagged items show in tagAttr.
//
// Space flips only the lowest bit of a tag (2 becomes 3, -1 stays tagged) and
// moves on as Down does. Enter means nothing unless hotKeys holds a carriage
// return. With saveSeg not 0 the whole text page (4000 bytes at offset 0 of
// saveSeg) is saved on entry and put back before the return.
//
// The number of items is tags(0), cut to the elements that items and tags
// have. No items, no inner row, no room for one column, a box off the 80 x 25
// screen or a page outside 0-3: the call returns at once with choice
// unchanged, extCode = keyCode = 0 and nothing drawn or read.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace entry {

void TAGBOX(const int16_t& saveSeg, const int16_t& videoSeg, const int16_t& page, const int16_t& topRow,
            const int16_t& leftCol, const int16_t& bottomRow, const int16_t& rightCol, int16_t& choice,
            const int16_t& normalAttr, const int16_t& boxStyle, const int16_t& frameAttr, const int16_t& tagAttr,
            const int16_t& barAttr, int16_t& extCode, int16_t& keyCode, std::string& hotKeys,
            pc::Array<int16_t>& tags, const pc::Array<std::string>& items, const pc::Array<int16_t>& keyParams);

// Forgets the first visible item kept between calls, as at program start
// (for tests that run several lists in one process).
void resetTagboxState();

}  // namespace entry
