// DIROP: reads or changes the current directory and drive, makes or removes
// a directory, with critical errors answered "fail" and given back as result
// codes (the codes of FINDFILE, see findfile.h).
#pragma once
#include <cstdint>
#include <string>

namespace tk {

// func 1: path receives the current directory of drive (0 = current, 1 =
//         A:) without drive or leading backslash, ended by a zero byte, as
//         much of it as path's length holds (callers give 64 or more).
// func 2: selects drive when it is not 0, then changes to path.
// func 3: makes directory path. func 4: removes it.
// Paths are ended by a zero byte; an empty path skips that DOS call and
// counts as success. Afterwards the low byte of drive holds the current
// drive (1 = A:), whether the function worked or not. A func outside 1-4
// gives 257 and does nothing.
void DIROP(int16_t func, int16_t& drive, std::string& path, int16_t& result);

}  // namespace tk
