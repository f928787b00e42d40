// DATE2NUM, NUM2DATE, DATEDIFF, DATEADD, ADDMONTH, ADDYEAR.
//
// Day numbers are computed with exact integer floor division, which gives
// the same results as the single-precision steps for years 1 to 9999 and
// stays exact beyond them. Long results wrap at 32 bits like any long.
#include "util/date_routines.h"

#include "util/internal/date_text.h"

namespace util {

using namespace detail;

namespace {

struct Mdy {
    int64_t m, d, y;
};
Mdy readDate(const std::string& date) {
    return {readNumber(chars(date, 1, 2)), readNumber(chars(date, 4, 2)), readNumber(chars(date, 7, 4))};
}

int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

std::string dateText(int64_t m, int64_t d, int64_t y) { return twoDigits(m) + "-" + twoDigits(d) + "-" + yearForm(y); }

// Length of month m (1-12) of year y.
int64_t monthLength(int64_t m, int64_t y) {
    static constexpr char kLengths[] = "303232332323";  // 28 plus the digit, common year
    return 28 + (kLengths[m - 1] - '0') + (m == 2 && isLeap(y));
}

}  // namespace

int32_t DATE2NUM(const std::string& date) {
    Mdy v = readDate(date);
    return wrap32(dayNumber(v.m, v.d, v.y));
}

std::string NUM2DATE(const int32_t& day) {
    int64_t t = int64_t(day) - 1721119;
    int64_t c = floorDiv(4 * t - 1, 146097);
    t = 4 * t - 146097 * c - 1;
    int64_t d = floorDiv(t, 4);
    int64_t y = floorDiv(4 * d + 3, 1461);
    d = 4 * d - 1461 * y + 3;
    d = floorDiv(d + 4, 4);
    int64_t m = floorDiv(5 * d - 3, 153);
    d = 5 * d - 153 * m - 3;
    d = floorDiv(d + 5, 5);
    y = 100 * c + y;
    if (m < 10) m += 3;
    else m -= 9, ++y;
    return dateText(m, d, y);
}

int32_t DATEDIFF(const std::string& first, const std::string& second) {
    return wrap32(int64_t(DATE2NUM(first)) - DATE2NUM(second));
}

std::string DATEADD(const std::string& date, const int32_t& days) {
    int32_t n = wrap32(int64_t(DATE2NUM(date)) + days);
    return NUM2DATE(n);
}

std::string ADDMONTH(const std::string& date, const int32_t& months) {
    auto [m, d, y] = readDate(date);
    if (months < 0) {
        int64_t r = months % 12, q = months / 12;  // remainder keeps the sign of the dividend
        m += r;
        if (m <= 0) y += q - 1, m += 12;
        else y += q;
    } else {
        m += months;
        if (m > 12) y += (m - 1) / 12, m = (m - 1) % 12 + 1;  // a total of 24 is December of the next year
    }
    // A month outside 1-12 (from a month field outside it) has no length: the day stays.
    if (d > 28 && m >= 1 && m <= 12 && d > monthLength(m, y)) d = monthLength(m, y);
    return dateText(m, d, y);
}

std::string ADDYEAR(const std::string& date, const int32_t& years) {
    auto [m, d, y] = readDate(date);
    int64_t y2 = y + years;
    std::string last4 = date.size() > 4 ? date.substr(date.size() - 4) : date;
    std::string out = date.substr(0, 6) + yearForm(readNumber(last4) + years);
    if (m == 2 && d == 29 && !isLeap(y2)) out.replace(3, 2, "28");
    return out;
}

}  // namespace util
