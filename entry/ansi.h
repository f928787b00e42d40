// Module ANSI: console control sequences (ESC '[' ...) as texts. Each
// function only builds the sequence; writing it is the caller's business.
//
// Counts below 2 move by one. Negative numbers of screen modes keep their
// sign; a negative row or column is no position and gives home.
#pragma once
#include <cstdint>
#include <string>

namespace entry {

std::string ANSIUP(const int16_t& n);
std::string ANSIDOWN(const int16_t& n);
std::string ANSIFWD(const int16_t& n);
std::string ANSIBACK(const int16_t& n);
// Cursor to row, col (from 1); home when either is 0 or negative, or when
// their 16-bit product is 0.
std::string ANSILOC(const int16_t& row, const int16_t& col);
std::string ANSICLS();
std::string ANSIEOL();
std::string ANSISAVE();
std::string ANSIREST();
std::string ANSISETM(const int16_t& n);
std::string ANSIRESM(const int16_t& n);
// Colours in the PC numbering: fg 0-7, +8 bright (bold), +16 blinking;
// bg 0-7. A colour still outside 0-7 after that adds no parameter.
std::string ANSICOLR(const int16_t& fg, const int16_t& bg);
// Reassigns key (one character, or code 0 and a scan code) to give text;
// the empty text for an empty key.
std::string ANSIKEY(const std::string& key, const std::string& text);

}  // namespace entry
