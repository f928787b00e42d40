// Screen read-back: page 0 of the machine's video segment and the cursor, as
// text and attributes. The test front end's users and loadall (which writes
// its last screen to standard output) read the screen through these.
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
uint8_t charAt(Machine& m, int row, int col);
uint8_t attrAt(Machine& m, int row, int col);
// Attribute bytes of one row as two hexadecimal digits per cell, for
// readable failure messages ("1E1E17...").
std::string attrRowHex(Machine& m, int row);
// Cursor of page 0 from the BIOS data area (1-based).
std::pair<int, int> cursor(Machine& m);

}  // namespace pc
