// Number fields of date and time texts (util/internal/date_text.h).
#include "util/internal/date_text.h"

namespace util::detail {

int64_t readNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    // Eighteen digits cannot overflow; later digits of an absurd field are ignored.
    for (int n = 0; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++n)
        if (n < 18) v = v * 10 + (s[i] - '0');
    return negative ? -v : v;
}

std::string_view chars(std::string_view s, size_t from, size_t count) {
    if (from == 0 || from > s.size()) return {};
    return s.substr(from - 1, count);
}

std::string twoDigits(int64_t n) {
    uint64_t u = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    std::string s = "00" + std::to_string(u);
    return s.substr(s.size() - 2);
}

std::string yearForm(int64_t y) {
    std::string s = (y < 0 ? "" : " ") + std::to_string(y);
    return s.size() > 4 ? s.substr(s.size() - 4) : s;
}

int64_t dayNumber(int64_t m, int64_t d, int64_t y) {
    // March-based year, so that the leap day is the year's last day.
    int64_t mm = m > 2 ? m - 3 : m + 9;
    int64_t yy = m > 2 ? y : y - 1;
    int64_t c = floorDiv(yy, 100);
    int64_t ya = yy - 100 * c;
    return floorDiv(146097 * c, 4) + d + floorDiv(1461 * ya, 4) + 1721119 + floorDiv(153 * mm + 2, 5);
}

}  // namespace util::detail
