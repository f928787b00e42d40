// REPLACE and REPLACEA: the restart rule with the limits that make it end.
#include "util/replace.h"

#include <utility>

namespace util {

namespace {
constexpr size_t kMaxText = 32767;
constexpr int kMaxCount = 32767;  // the largest count the caller's integer holds

// The replacements in one text, at most budget of them; returns how many.
int replaceIn(std::string& text, const std::string& search, const std::string& replacement, int budget) {
    std::string work = text + ' ';
    bool blankKept = true;  // the appended blank is still the last character
    const bool resumeAfter = replacement.find(search) != std::string::npos;
    const bool grows = replacement.size() > search.size();
    size_t from = 0;
    int n = 0;
    while (n < budget) {
        size_t p = work.find(search, from);
        if (p == std::string::npos) break;
        bool usesBlank = blankKept && p + search.size() == work.size();
        size_t visible = work.size() - search.size() + replacement.size() - (blankKept && !usesBlank ? 1 : 0);
        if (grows && visible > kMaxText) break;
        work.replace(p, search.size(), replacement);
        if (usesBlank) blankKept = false;
        ++n;
        from = resumeAfter ? p + replacement.size() : 0;
    }
    if (blankKept) work.pop_back();
    text = std::move(work);
    return n;
}

}  // namespace

void REPLACE(std::string& text, const std::string& search, const std::string& replacement, int16_t& count) {
    count = 0;
    if (search.empty()) return;
    count = int16_t(replaceIn(text, search, replacement, kMaxCount));
}

void REPLACEA(pc::Array<std::string>& texts, const std::string& search, const std::string& replacement,
              int16_t& count) {
    count = 0;
    if (search.empty()) return;
    int total = 0;
    for (int i = texts.lbound(); i <= texts.ubound(); ++i)
        total += replaceIn(texts[i], search, replacement, kMaxCount - total);
    count = int16_t(total);
}

}  // namespace util
