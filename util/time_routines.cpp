// TIME2SEC, SEC2TIME, ADDHOURS, ADDMINS, ADDSECS, TIMEDIFF.
//
// SEC2TIME brings any count, negative ones included, into 0-86400 by whole
// days, so moving '00:30:00' back an hour gives '23:30:00'. The reduction is
// arithmetic rather than a loop of subtractions, with the same result.
#include "util/time_routines.h"

#include <cmath>
#include <limits>

#include "util/internal/date_text.h"

namespace util {

using namespace detail;

namespace {

constexpr int64_t kDay = 86400;

// Above 86400: subtract days until at most 86400 (86400 stays). Below 0: add
// days until at least 0.
int64_t intoDay(int64_t s) {
    if (s > kDay) return (s - 1) % kDay + 1;
    if (s < 0) return floorMod(s, kDay);
    return s;
}

std::string timeText(int64_t s) {
    return twoDigits(s / 3600) + ":" + twoDigits(s % 3600 / 60) + ":" + twoDigits(s % 60);
}

// A single-precision sum rounded to the nearest long, ties to even; a value
// past the long range is held at its end, and a value that is not a number
// counts as 0.
int64_t nearestLong(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int64_t(std::nearbyint(v));
}

std::string moved(const std::string& time, float seconds) {
    int32_t local = int32_t(nearestLong(float(TIME2SEC(time)) + seconds));
    return SEC2TIME(local);
}

}  // namespace

int32_t TIME2SEC(const std::string& time) {
    std::string_view last2 = time.size() > 2 ? std::string_view(time).substr(time.size() - 2) : std::string_view(time);
    int64_t s = readNumber(chars(time, 1, 2)) * 3600 + readNumber(chars(time, 4, 2)) * 60 + readNumber(last2);
    return int32_t(s);  // at most 99 hours, 99 minutes and 99 seconds of two-character fields
}

std::string SEC2TIME(int32_t& seconds) {
    seconds = int32_t(intoDay(seconds));
    return timeText(seconds);
}

std::string ADDHOURS(const std::string& time, const float& hours) { return moved(time, hours * 3600.0f); }

std::string ADDMINS(const std::string& time, const float& minutes) { return moved(time, minutes * 60.0f); }

std::string ADDSECS(const std::string& time, const int32_t& seconds) {
    int64_t s = intoDay(int64_t(TIME2SEC(time)) + seconds);  // a long sum past the range still lands in the day
    int32_t local = int32_t(s);
    return SEC2TIME(local);
}

std::string TIMEDIFF(const std::string& first, const std::string& second) {
    int32_t d = int32_t(intoDay(int64_t(TIME2SEC(second)) - TIME2SEC(first)));
    return SEC2TIME(d);
}

}  // namespace util
