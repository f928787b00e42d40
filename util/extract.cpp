// EXTRACT.
#include "util/extract.h"

#include <utility>

namespace util {

void EXTRACT(std::string& line, std::string& field) {
    std::string f, rest;
    if (line.empty()) {
        // Both empty.
    } else if (line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos) {
            f = line.substr(1);  // no closing quote: the rest of the line
        } else {
            f = line.substr(1, close - 1);
            rest = line.substr(close + 1);
            // Only a comma right after the closing quote is dropped: '"a"b,c' gives field a and
            // leaves b,c.
            if (!rest.empty() && rest[0] == ',') rest.erase(0, 1);
        }
    } else {
        size_t comma = line.find(',');
        if (comma == std::string::npos) {
            f = line;
        } else {
            f = line.substr(0, comma);
            rest = line.substr(comma + 1);
        }
    }
    // Both results are built in locals and assigned last, so line is fully read before either
    // argument changes.
    field = std::move(f);
    line = std::move(rest);
}

}  // namespace util
