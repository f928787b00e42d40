// Replacing a text everywhere in a string (REPLACE) or in every element of a
// string array (REPLACEA). count receives the number of replacements.
//
// The search starts again from the first character after each replacement,
// so text a replacement produces is searched again ('ab' by 'b' in 'aab'
// gives 'b', count 2), except where that could never end:
// - an empty search, or one equal to the replacement, changes nothing and
//   reports count 0;
// - when the replacement contains the search, the search goes on after the
//   inserted text instead;
// - a replacement that would take the text past 32767 characters is not made,
//   and the run stops there ('ab' by 'bbaa' in 'aab' would grow for ever).
// count is the caller's 16-bit integer: past 32767 replacements it wraps.
// The text is searched with one blank appended, so a search ending in a blank
// also matches at the very end; that blank is removed afterwards if no match
// used it (a replacement that did keeps all its characters).
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace util {

void REPLACE(std::string& text, const std::string& search, const std::string& replacement, int16_t& count);
// Every element from the lower to the upper bound; count is the total.
void REPLACEA(pc::Array<std::string>& texts, const std::string& search, const std::string& replacement,
              int16_t& count);

}  // namespace util
