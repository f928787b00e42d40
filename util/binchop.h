// Bisecting search of a string array sorted in ascending order between low
// and high: BINCHOP by the start of each element, BINCHOPM by the field that
// starts at a given column. position receives the index found, or -1.
//
// The two ends are tried first, then midpoints, until a midpoint repeats, so
// the search also ends on unsorted data. Texts compare byte by byte as
// unsigned codes, a text before any longer text it begins. The search reads
// only elements between low and high: low or high outside the array's bounds
// (or a negative column) gives -1 without reading anything.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace util {

// An element matches when it is not empty and begins with key.
void BINCHOP(const pc::Array<std::string>& list, const std::string& key, int16_t low, int16_t high,
             int16_t& position);
// The field is the part of an element that starts at character column and is
// as long as key (shorter when the element ends sooner, empty when it ends
// before column); an element matches when its field equals key. A column of
// 0 means 1 and is written back.
void BINCHOPM(const pc::Array<std::string>& list, const std::string& key, int16_t low, int16_t high,
              int16_t& column, int16_t& position);

}  // namespace util
