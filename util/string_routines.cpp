// CENTER, JOIN, PADRIGHT, TRIMR.
#include "util/string_routines.h"

namespace util {

std::string CENTER(const std::string& text, int16_t width) {
    // A text exactly as long as width also gives the empty result, because there must be room to
    // spare.
    if (text.empty() || width <= 0 || text.size() >= size_t(width)) return {};
    // Integer halving puts the odd blank on the right: width 10 and a 3-character text give 3
    // blanks on the left and 4 from the resize.
    size_t left = (size_t(width) - text.size()) / 2;
    std::string out(left, ' ');
    out += text;
    out.resize(size_t(width), ' ');
    return out;
}

std::string JOIN(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return {};
    return TRIMR(first) + ' ' + TRIMR(second);
}

std::string PADRIGHT(const std::string& text, int16_t width, int16_t& fill) {
    // A negative width would ask for a text of negative length: nothing.
    if (width < 0) return {};
    size_t w = size_t(width);
    if (text.size() >= w) return text.substr(0, w);
    // The default is written back only when padding is needed; a text cut to width leaves fill as
    // it was.
    if (fill == 0) fill = 32;
    return text + std::string(w - text.size(), char(uint8_t(fill)));
}

std::string TRIMR(const std::string& text) {
    // An empty or all-blank text gives npos and so the empty result.
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace util
