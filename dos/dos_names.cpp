// DOS names and wildcards (see dos_names.h).
#include "dos/dos_names.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace pc::dosname {

// Control bytes, the blank, DEL and every byte above 0x7F are refused first; the listed
// punctuation is refused after.
bool validChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

bool isShortName(std::string_view name) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // The base needs one to eight characters and the extension at most three, so "." and ".." fail
    // here on their empty base.
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is not "NAME" on the host
    return std::all_of(base.begin(), base.end(), validChar) && std::all_of(ext.begin(), ext.end(), validChar);
}

// Only ASCII a-z change; bytes above 0x7F pass through untouched.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

namespace {

// Upper-cased, blanks and full stops dropped, refused characters made '_'.
std::string cleaned(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '.') continue;
        out += validChar(c) ? c : '_';
    }
    return upper(out);
}

// The alias with number n: the cleaned name cut to leave room for "~n".
std::string alias(std::string_view host, unsigned n) {
    // Leading full stops are skipped; a name of only full stops finds npos, and the min turns that
    // into an empty view.
    std::string_view s = host.substr(std::min(host.find_first_not_of('.'), host.size()));
    // The last full stop splits off the extension, so "a.b.c" gives base "AB" and extension "C".
    size_t dot = s.rfind('.');
    std::string base = cleaned(s.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? std::string() : cleaned(s.substr(dot + 1)).substr(0, 3);
    // A base that cleaning left empty becomes "_" so the alias always has a name part.
    if (base.empty()) base = "_";
    std::string tail = "~" + std::to_string(n);
    // The base is cut to make room for the tail: "readme.markdown" with n=1 has tail "~1", base
    // "README", extension "MAR", giving "README~1.MAR"; with n=10 the base keeps only five
    // characters.
    std::string out = base.substr(0, 8 - tail.size()) + tail;
    return ext.empty() ? out : out + "." + ext;
}

}  // namespace

std::vector<std::string> displayNames(const std::vector<std::string>& hostNames) {
    const size_t n = hostNames.size();
    std::unordered_map<std::string, int> sharing;  // upper-cased name -> how many host names give it
    for (const auto& h : hostNames) ++sharing[upper(h)];

    std::vector<std::string> out(n);
    std::set<std::string> taken;
    // Every upper-cased host name is seeded as taken, even ones that are not short names, so no
    // alias can equal a name another entry would match.
    for (const auto& [u, count] : sharing) taken.insert(u);
    std::vector<size_t> needAlias;
    for (size_t i = 0; i < n; ++i) {
        // A name keeps its upper-cased form only when it is a short name no other entry shares;
        // "a.txt" and "A.TXT" both go to aliases, "A~1.TXT" and "A~2.TXT".
        if (isShortName(hostNames[i]) && sharing[upper(hostNames[i])] == 1) out[i] = upper(hostNames[i]);
        else needAlias.push_back(i);
    }
    // Sorting by host-name bytes makes the aliases independent of the order the host listed the
    // directory.
    std::sort(needAlias.begin(), needAlias.end(), [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });
    for (size_t i : needAlias) {
        unsigned k = 1;
        while (taken.count(alias(hostNames[i], k))) ++k;
        out[i] = alias(hostNames[i], k);
        // Recording the alias makes later names in the sorted order skip it.
        taken.insert(out[i]);
    }
    return out;
}

bool hasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

namespace {

// One field of the 11-character form: width characters, '*' filling the rest with '?'.
std::string field(std::string_view s, size_t width) {
    std::string out;
    for (char c : s) {
        // Characters past the field width are dropped.
        if (out.size() == width) break;
        if (c == '*') {
            out.resize(width, '?');
            break;
        }
        out += c;
    }
    out.resize(width, ' ');
    return out;
}

}  // namespace

std::string fcbForm(std::string_view s) {
    // The dot names are padded whole rather than split at their full stop, which would leave both
    // fields blank.
    if (s == "." || s == "..") return field(s, 11);
    // Unlike alias, the first full stop splits here, so "A.B.C" has extension "B.C".
    size_t dot = s.find('.');
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    return upper(field(s.substr(0, dot), 8) + field(ext, 3));
}

bool matches(std::string_view pattern, std::string_view dosName) {
    std::string p = fcbForm(pattern), n = fcbForm(dosName);
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

int lookup(std::string_view component, const std::vector<std::string>& hostNames,
           const std::vector<std::string>& dosNames) {
    // An exact host-name match wins before any case-folding.
    for (size_t i = 0; i < hostNames.size(); ++i)
        if (hostNames[i] == component) return int(i);
    std::string u = upper(component);
    int found = -1, count = 0;
    for (size_t i = 0; i < hostNames.size(); ++i)
        if (upper(hostNames[i]) == u) found = int(i), ++count;
    // A case-blind match counts only when it is unique; two entries differing only in case fall
    // through to the alias search.
    if (count == 1) return found;
    // The DOS names are compared with the upper-cased component, and the index found is used as a
    // host index, so both lists must be index for index.
    for (size_t i = 0; i < dosNames.size(); ++i)
        if (dosNames[i] == u) return int(i);
    return -1;
}

}  // namespace pc::dosname
