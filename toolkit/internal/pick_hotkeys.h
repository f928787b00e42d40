// Helpers shared by the two menus (PICK123, PICKBOX): hot-key strings and the
// item field text. Private to the toolkit.
#pragma once
#include <cstdint>
#include <string>

namespace tk::pick {

// Upper-cases the letters a-z of a hot-key string in place.
inline void upcaseHotKeys(std::string& hotKeys) {
    for (char& c : hotKeys)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
}

// 1-based position of the key string in hotKeys, or 0. A one-character key
// found just after a code 0 is the scan-code half of a listed extended key and
// does not count there; the search goes on after it.
inline int findHotKey(const std::string& hotKeys, const std::string& key) {
    if (key.empty()) return 0;
    for (size_t from = 0;;) {
        size_t p = hotKeys.find(key, from);
        if (p == std::string::npos) return 0;
        if (!(key.size() == 1 && p > 0 && hotKeys[p - 1] == '\0')) return int(p) + 1;
        from = p + 1;
    }
}

// The text left-justified and blank-filled (or cut) to width.
inline std::string fitted(const std::string& text, int width) {
    if (width <= 0) return {};
    std::string s = text.substr(0, size_t(width));
    s.resize(size_t(width), ' ');
    return s;
}

// Upper-cases a one-character key a-z; the key's code goes to keyCode, or
// the scan code of an extended key to extCode.
inline void decodeKey(std::string& key, int16_t& extCode, int16_t& keyCode) {
    extCode = 0;
    keyCode = 0;
    if (key.size() == 1) {
        if (key[0] >= 'a' && key[0] <= 'z') key[0] = char(key[0] - 32);
        keyCode = int16_t((unsigned char)key[0]);
    } else if (key.size() >= 2) {
        extCode = int16_t((unsigned char)key[1]);
    }
}

}  // namespace tk::pick
