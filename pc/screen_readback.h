// Screen read-back: the text pages of the machine's video segment (the
// whole-screen views show page 0) and the cursor, as text and attributes.
// The test front end's users, the tests' shared helpers and loadall (which
// writes its last screen to standard output) read the screen through these.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace pc {

class Machine;

// Character bytes (code page 437) of one row, 80 of them; rows from 1.
std::string rowText(Machine& m, int row);
// The whole page as 25 lines joined by '\n', trailing blanks of each line
// and trailing empty lines removed: convenient for golden comparisons.
std::string screenText(Machine& m);
// One cell of a text page (80 columns, pages 4 KB apart; page 0 by default).
uint8_t charAt(Machine& m, int row, int col, int page = 0);
uint8_t attrAt(Machine& m, int row, int col, int page = 0);
// Attribute bytes of one row as two hexadecimal digits per cell, for
// readable failure messages ("1E1E17...").
std::string attrRowHex(Machine& m, int row);
// Cursor of page 0 from the BIOS data area (1-based).
std::pair<int, int> cursor(Machine& m);

}  // namespace pc
