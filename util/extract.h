// The next field off the front of a comma-separated line. A field that starts
// with a double quote runs to the next double quote and may hold commas; what
// follows its closing quote up to a comma stays at the front of the line.
// Blanks are kept everywhere.
#pragma once
#include <string>

namespace util {

// field receives the first field of line; line loses it and its comma.
void EXTRACT(std::string& line, std::string& field);

}  // namespace util
