// FINDFILE: walks the directory entries that match a file name pattern
// (DOS find first / find next) in a disk transfer area of its own, with
// critical errors answered "fail" and given back as result codes.
//
// Result codes (shared with DIROP): 0 success; 1-12 the DOS critical-error
// code (2 drive not ready, 12 general failure, ...); 256 + e the DOS error e
// (258 file not found, 259 path not found, 274 no more files); 257 a func
// other than 1 or 2.
#pragma once
#include <cstdint>
#include <string>

namespace tk {

// func 1 finds the first entry matching fileSpec (wildcards allowed, ended
// by a zero byte) and the attribute mask attr; func 2 the next one of that
// search. On success the first 13 characters of name (as many as it has)
// take the entry's name field (name, full stop, extension, zero byte) and
// attr its attribute byte.
void FINDFILE(const std::string& fileSpec, int16_t& attr, std::string& name, int16_t func, int16_t& result);

}  // namespace tk
