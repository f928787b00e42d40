// PARSE: words are taken off the front of the remaining text one at a time.
#include "util/parse.h"

#include <algorithm>
#include <string_view>

namespace util {

namespace {
bool isDelimiter(char c) {
    return c == ' ' || c == '/' || c == '\\' || c == '.' || c == ',' || c == '\t';
}
constexpr std::string_view kOpeners = "\"[{(", kClosers = "\"]})";
}  // namespace

void PARSE(pc::Array<std::string>& words, int16_t& maxWords, const std::string& text) {
    if (!words.has(0)) {
        maxWords = 0;
        return;
    }
    // Elements 1 to limit exist, as element 0 does.
    const int limit = std::min<int>(maxWords, words.ubound());
    std::string rest = text;
    int n = 1;  // the index of the next word
    words[0].clear();
    while (!rest.empty()) {
        if (rest.size() == 1) {  // a single character is a word, whatever it is
            if (limit < n) break;
            words[n++] = rest;
            rest.clear();
            break;
        }
        if (isDelimiter(rest[0])) {
            rest.erase(0, 1);
            continue;
        }
        if (limit < n) break;  // full: rest starts with a non-delimiter
        // One word per pass; the last character is not examined.
        const size_t len = rest.size();
        for (size_t i = 0; i + 1 < len; ++i) {
            const char c = rest[i];
            if (isDelimiter(c)) {
                words[n++] = rest.substr(0, i);
                rest.erase(0, i + 1);
                break;
            }
            size_t k = kOpeners.find(c);
            if (k != std::string_view::npos) {
                if (i > 0) {
                    // Keep what came before the opener; the opener starts the next word.
                    words[n++] = rest.substr(0, i);
                    rest.erase(0, i);
                    break;
                }
                rest.erase(0, 1);
                size_t j = rest.find(kClosers[k]);
                if (j == std::string::npos) {
                    words[n++] = rest;
                    rest.clear();
                } else {
                    words[n++] = rest.substr(0, j);
                    rest.erase(0, j + 1);
                }
                break;
            }
            if (i + 2 == len) {  // reached the last examined character: all of rest
                words[n++] = rest;
                rest.clear();
                break;
            }
        }
    }
    words[0] = rest;
    maxWords = int16_t(n - 1);
}

}  // namespace util
