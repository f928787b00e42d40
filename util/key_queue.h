// Waiting for one key out of a set (FETCHKEY, FETCHEXT) and putting
// characters into the BIOS keyboard buffer (STUFFKEY).
//
// Keys are key strings as INKEYX gives them: one character, or code 0 and a
// scan code. In an allowed text, a code 0 and the character after it stand
// together for one extended key; that second character is a scan code, not
// a letter, so it is never upper-cased and never matches a typed character.
#pragma once
#include <cstdint>
#include <string>

namespace util {

// Upper-cases the letters of allowed (the caller keeps the upper-case text),
// then waits for a key it holds, typed letters upper-cased; returns that key.
// An empty allowed text returns the empty text at once.
std::string FETCHKEY(std::string& allowed);
// Waits for an extended key whose scan-code character occurs in allowed and
// returns its scan code; every other key is dropped. An empty allowed text
// returns 0 at once.
int16_t FETCHEXT(const std::string& allowed);
// Puts each character of keys at the tail of the keyboard buffer, with scan
// code 0, while a slot is free; characters that do not fit are dropped.
void STUFFKEY(const std::string& keys);

}  // namespace util
