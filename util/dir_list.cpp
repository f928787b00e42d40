// GETDIR and EXIST (see dir_search.h).
#include "toolkit/findfile.h"
#include "util/dir_search.h"

namespace util {

namespace {

// DOS errors arrive offset by 256; "file not found" and "no more files" both end the listing and
// become result 0.
constexpr int16_t kFileNotFound = 256 + 2;
constexpr int16_t kNoMoreFiles = 256 + 18;
constexpr int16_t kEveryEntry = 0x3F;

const std::string kZero(1, '\0');

// FINDFILE fills the 13-character buffer zero-terminated; the name kept is the text before the
// zero, or the whole buffer when there is none.
std::string cutAtZero(const std::string& s) { return s.substr(0, s.find('\0')); }

}  // namespace

void GETDIR(pc::Array<std::string>& names, const std::string& pattern, int16_t& attr, int16_t mask, int16_t& count,
            int16_t& result) {
    const int first = names.lbound() == 0 ? 1 : names.lbound();
    const int last = names.ubound();
    count = 0;
    result = 0;
    if (last < first) return;  // no element to store into: no search at all
    const int16_t asked = attr;
    int next = first;
    // Function 1 starts the search and function 2 continues it for every later entry.
    for (int16_t func = 1;; func = 2) {
        std::string name(13, ' ');
        // FINDFILE overwrites attr with the entry's attribute, which the mask test reads; the
        // asked value is restored afterwards.
        tk::FINDFILE(pattern + kZero, attr, name, func, result);
        if (result != 0) break;
        if (mask == 0 || (attr & mask) != 0) {
            names[next] = cutAtZero(name);
            ++count;
            if (next == last) break;
            ++next;
        }
    }
    if (result == kFileNotFound || result == kNoMoreFiles) result = 0;
    attr = asked;
}

int16_t EXIST(const std::string& pattern) {
    if (pattern.empty()) return 0;
    int16_t attr = kEveryEntry, result = 0;
    std::string name(13, ' ');
    tk::FINDFILE(pattern + kZero, attr, name, 1, result);
    return result == 0 ? -1 : 0;
}

}  // namespace util
