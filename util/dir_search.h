// Directory listing and drive-wide file search, on FINDFILE and DIROP.
//
// Result codes are theirs (0 success, 1-12 a critical error, 256 + a DOS
// error), plus 2 from SEARCHVO for "not found on the drive".
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace util {

// Stores the names of the entries matching pattern and attr (a FINDFILE
// attribute mask), in the order DOS gives them, into names from its lower
// bound (1 when that is 0) to its upper bound; with mask not 0 only entries
// whose attribute has a bit of mask count. count says how many were stored;
// elements after the last keep their contents. The end of the listing or a
// full array is result 0; any other failure stays in result, with the names
// stored before it. attr comes back unchanged. An upper bound below the first
// storage index stores nothing and asks DOS nothing: count 0, result 0.
void GETDIR(pc::Array<std::string>& names, const std::string& pattern, int16_t& attr, int16_t mask, int16_t& count,
            int16_t& result);

// -1 when some entry (file, directory) matches pattern, wildcards allowed; 0
// otherwise and for the empty text.
int16_t EXIST(const std::string& pattern);

// Searches a drive (0 = the current one, 1 = A:, ...) depth first from its
// root for pattern, each directory before its subdirectories. found receives the
// directory where it is ("\" in the root, "\A\B\" below it) with result 0;
// result 2 when it is nowhere on the drive, the pattern is empty or the named
// drive cannot be read; another FINDFILE failure comes back as it is, with
// found empty. drive receives the number of the drive searched. The current
// drive and directory, and the searched drive's directory, are restored.
// A subdirectory that cannot be entered is passed over; the search goes no
// deeper than level 63.
void SEARCHVO(int16_t& drive, const std::string& pattern, int16_t attr, std::string& found, int16_t& result);

}  // namespace util
