// REPLACE and REPLACEA: the restart rule with the limits that make it end.
#include "util/replace.h"

#include <utility>

namespace util {

namespace {
constexpr size_t kMaxText = 32767;

// Compared from the last character: most reads end a possible match there.
bool endsWith(const std::string& text, const std::string& tail) {
    const char* t = text.data() + text.size();
    const char* s = tail.data() + tail.size();
    for (size_t i = tail.size(); i > 0; --i)
        if (*--t != *--s) return false;
    return true;
}

// All the replacements in one text; returns how many were made.
//
// Every search starts again from the first character. The text is read one
// character at a time onto a finished part that holds no occurrence; when the
// finished part ends with the search, that is the first occurrence in the
// text, and its replacement goes back in front of the unread rest to be read
// again. So the earlier characters are never searched twice, and a long run of
// replacements costs what each one touches.
//
// The run always ends: a shorter replacement shrinks the text; one of equal
// length turns the text into one that sorts strictly earlier (at the first
// character where the two differ, rank the replacement's character first), and
// there are finitely many texts of one length; a longer one grows the text,
// which stops at the longest text; one that holds the search moves on past it.
int replaceIn(std::string& text, const std::string& search, const std::string& replacement) {
    const bool resumeAfter = replacement.find(search) != std::string::npos;
    const bool grows = replacement.size() > search.size();
    const std::string backwards(replacement.rbegin(), replacement.rend());
    std::string done;                                   // read, holds no occurrence
    std::string rest(text.rbegin(), text.rend());       // unread, last character first
    rest.insert(rest.begin(), ' ');                     // the appended blank
    bool blankKept = true;  // the appended blank is still the last character
    size_t barrier = 0;     // no occurrence may start before this (after an inserted replacement)
    done.reserve(text.size() + 1);
    int n = 0;
    while (!rest.empty()) {
        done.push_back(rest.back());
        rest.pop_back();
        if (done.size() < search.size() + barrier || !endsWith(done, search)) continue;
        size_t p = done.size() - search.size();
        bool usesBlank = blankKept && rest.empty();
        size_t visible = p + rest.size() + replacement.size() - (blankKept && !usesBlank ? 1 : 0);
        if (grows && visible > kMaxText) break;
        done.resize(p);
        if (usesBlank) blankKept = false;
        ++n;
        if (resumeAfter) {
            done += replacement;
            barrier = done.size();
        } else {
            rest += backwards;
        }
    }
    done.append(rest.rbegin(), rest.rend());
    if (blankKept) done.pop_back();
    text = std::move(done);
    return n;
}

// Searches for which there is nothing to do: the text and count stay as they are.
bool changesNothing(const std::string& search, const std::string& replacement) {
    return search.empty() || search == replacement;
}

}  // namespace

void REPLACE(std::string& text, const std::string& search, const std::string& replacement, int16_t& count) {
    count = 0;
    if (changesNothing(search, replacement)) return;
    count = static_cast<int16_t>(replaceIn(text, search, replacement));  // wraps past 32767
}

void REPLACEA(pc::Array<std::string>& texts, const std::string& search, const std::string& replacement,
              int16_t& count) {
    count = 0;
    if (changesNothing(search, replacement)) return;
    unsigned total = 0;
    for (int i = texts.lbound(); i <= texts.ubound(); ++i) total += unsigned(replaceIn(texts[i], search, replacement));
    count = static_cast<int16_t>(total);  // wraps past 32767
}

}  // namespace util
