/*
 * Looks up a row of kParts by name, ignoring case; returns the first row whose full name, alias or
 * name tail matches, else nullptr.
 */
#include "parts/parts.h"

#include <cctype>

namespace parts {

const PartMap* findPart(std::string_view name) {
    // A match needs equal length and equal bytes after toupper.
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (const PartMap& p : kParts) {
        if (same(name, p.name) || same(name, p.alias)) return &p;
        // "711E9", "811A2": the tail of the full name after "MC68HC"
        if (p.name.size() > 6 && same(name, p.name.substr(6))) return &p;
    }
    return nullptr;
}

}  // namespace parts
