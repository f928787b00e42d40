// COUNT and COUNTA.
#include "util/word_count.h"

namespace util {

namespace {
// Words of a non-empty text: 1 plus one per blank found by the scan.
int wordsIn(const std::string& text) {
    int n = 1;
    size_t p = 0;  // 0-based scan position
    for (;;) {
        size_t q = text.find(' ', p);
        if (q == std::string::npos || q + 1 == text.size()) return n;
        ++n;
        p = q + 2;  // the character after the blank is not looked at
    }
}
}  // namespace

void COUNT(const std::string& text, int16_t& count) { count = text.empty() ? 0 : int16_t(wordsIn(text)); }

void COUNTA(const pc::Array<std::string>& texts, int16_t& count) {
    uint16_t total = 0;  // 16-bit like the caller's integer
    for (int i = texts.lbound(); i <= texts.ubound(); ++i)
        if (!texts[i].empty()) total = uint16_t(total + wordsIn(texts[i]));
    count = int16_t(total);
}

}  // namespace util
