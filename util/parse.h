// Splitting a text into words at blanks, '/', '\', '.', ',' and tabs. A word
// that starts with '"', '[', '{' or '(' runs to the matching '"', ']', '}' or
// ')' (or to the end) and may hold delimiters; there is no nesting. The last
// character of the remaining text is never looked at, so a final word keeps
// a delimiter or opener that ends it ('a,' is one word).
//
// Words go to words(1), words(2), ...; maxWords gives the largest number to
// store and receives the number stored. When the array is full, words(0)
// receives the text left unsplit (else the empty text).
//
// Nothing is stored outside the array: the upper bound limits the words as
// maxWords does, and an array without element 0 gets nothing (maxWords 0).
// An opener inside a word ends it: 'ab(c d)' gives 'ab' and 'c d'.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace util {

void PARSE(pc::Array<std::string>& words, int16_t& maxWords, const std::string& text);

}  // namespace util
