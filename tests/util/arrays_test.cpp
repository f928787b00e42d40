// Mean, largest and smallest element of an integer array; bisecting search of
// a sorted string array by prefix or by a field at a column.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "util/binchop.h"
#include "util/int_arrays.h"

namespace {

pc::Array<int16_t> ints(int lbound, std::vector<int16_t> v) {
    pc::Array<int16_t> a(lbound, lbound + int(v.size()) - 1);
    for (size_t i = 0; i < v.size(); ++i) a[lbound + int(i)] = v[i];
    return a;
}

TEST(IntArrays, AverageIsTheExactMeanRoundedDown) {
    std::vector<int16_t> big(1000, 32767);
    big.push_back(-32768);  // a single-precision sum rounds this mean up to 32702
    std::vector<int16_t> lows(1000, -32768);
    lows.push_back(-32767);
    struct Case {
        std::vector<int16_t> values;
        int16_t want;
    } cases[] = {
        {{1, 2}, 1}, {{-1, -2}, -2}, {{7}, 7}, {{-3, 0, 0}, -1}, {{4, 4, 5}, 4}, {big, 32701}, {lows, -32768},
    };
    for (const auto& c : cases) {
        for (int lb : {0, -7, 30000}) {
            int16_t avg = 99;
            util::AVERINT(ints(lb, c.values), avg);
            EXPECT_EQ(avg, c.want) << c.values.size() << " elements from " << lb;
        }
    }
}

TEST(IntArrays, AverageOfAnArrayWithNoElementsIsZero) {
    int16_t avg = 99;
    util::AVERINT(pc::Array<int16_t>(5, 4), avg);
    EXPECT_EQ(avg, 0);
}

TEST(IntArrays, HighestAndLowestCoverEveryElementIncludingTheExtremes) {
    struct Case {
        std::vector<int16_t> values;
        int16_t high, low;
    } cases[] = {
        {{-32768, -32768}, -32768, -32768},
        {{32767, 32767}, 32767, 32767},
        {{3, -5, 9, 0}, 9, -5},
        {{9, 3, -5}, 9, -5},
        {{-5, 3, 9}, 9, -5},
        {{}, -32768, 32767},
    };
    for (const auto& c : cases) {
        int16_t hi = 0, lo = 0;
        util::HIGHINT(ints(-2, c.values), hi);
        util::LOWINT(ints(-2, c.values), lo);
        EXPECT_EQ(hi, c.high) << c.values.size() << " elements";
        EXPECT_EQ(lo, c.low) << c.values.size() << " elements";
    }
}

const pc::Array<std::string> kFruit(1, {"APPLE", "BANANA", "CHERRY"});

TEST(BinChop, FindsTheElementThatBeginsWithTheKey) {
    struct Case {
        std::string key;
        int16_t low, high, want;
    } cases[] = {
        {"BAN", 1, 3, 2},  {"CH", 1, 3, 3},   {"DATE", 1, 3, -1}, {"APP", 1, 3, 1},  {"", 1, 3, 3},
        {"B", 1, 3, 2},    {"AAA", 1, 3, -1}, {"BANANAS", 1, 3, -1}, {"CH", 1, 2, -1}, {"APPLE", 2, 3, -1},
        // Low or high outside the bounds reads nothing, though a match is there.
        {"CH", 0, 3, -1},  {"APP", 1, 4, -1}, {"BAN", -32768, 32767, -1},
    };
    for (const auto& c : cases) {
        int16_t pos = 99;
        util::BINCHOP(kFruit, c.key, c.low, c.high, pos);
        EXPECT_EQ(pos, c.want) << "'" << c.key << "' in " << c.low << ".." << c.high;
    }
}

TEST(BinChop, EmptyKeyMatchesOnlyNonEmptyElements) {
    pc::Array<std::string> list(1, {"A", "B", ""});
    int16_t pos = 99;
    util::BINCHOP(list, "", 1, 3, pos);
    EXPECT_EQ(pos, 1);
}

TEST(BinChop, ComparesBytesAsUnsignedCodes) {
    pc::Array<std::string> list(1, {"a", "b", "c", "\x80", "\x90", "\xE0", "\xFF"});
    for (int16_t i = 1; i <= 7; ++i) {
        int16_t pos = 0;
        util::BINCHOP(list, list[i], 1, 7, pos);
        EXPECT_EQ(pos, i);
    }
}

TEST(BinChop, EndsOnUnsortedData) {
    pc::Array<std::string> list(1, {"Z", "A", "M", "B", "Q", "C", "Y"});
    int16_t pos = 99;
    util::BINCHOP(list, "X", 1, 7, pos);
    EXPECT_EQ(pos, -1);
}

// Sorted keys "0000".. at indices from lb: every one is found, whatever the
// sign and size of the indices (a 16-bit lo + hi overflows above 16383).
TEST(BinChop, FindsEveryElementAtHighAndNegativeIndices) {
    for (int lb : {31768, 16000, -500, -32768}) {
        pc::Array<std::string> list(lb, lb + 999);
        for (int i = 0; i < 1000; ++i) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04d", i);
            list[lb + i] = buf;
        }
        int16_t lo = int16_t(lb), hi = int16_t(lb + 999);
        for (int i = 0; i < 1000; ++i) {
            int16_t pos = 0;
            util::BINCHOP(list, list[lb + i], lo, hi, pos);
            ASSERT_EQ(pos, lb + i) << list[lb + i];
        }
        int16_t pos = 0;
        util::BINCHOP(list, "0500x", lo, hi, pos);
        EXPECT_EQ(pos, -1);
        int16_t col = 2;
        util::BINCHOPM(list, "999", lo, hi, col, pos);
        EXPECT_EQ(pos, lb + 999);
    }
}

TEST(BinChopField, ComparesTheFieldThatStartsAtTheColumn) {
    const pc::Array<std::string> byNumber(1, {"01SMITH", "02JONES", "03BROWN"});
    const pc::Array<std::string> byName(1, {"03BROWN", "02JO", "01SMITH", "04TAYLOR"});
    struct Case {
        const pc::Array<std::string>* list;
        std::string key;
        int16_t column, columnAfter, want;
    } cases[] = {
        {&byNumber, "02", 1, 1, 2},
        {&byNumber, "02", 0, 1, 2},       // column 0 means 1 and is written back
        {&byNumber, "03BROWN", 0, 1, 3},
        {&byNumber, "0", 0, 1, 3},        // a prefix of every element: high is tried first
        {&byNumber, "04", 1, 1, -1},
        {&byName, "SMITH", 3, 3, 3},
        {&byName, "JO", 3, 3, 2},
        {&byName, "JONES", 3, 3, -1},     // '02JO' ends before the field is whole
        {&byName, "", 50, 50, 4},         // every field is empty and equals an empty key
        {&byName, "X", 50, 50, -1},
        {&byName, "SMITH", -1, -1, -1},   // a negative column reads nothing
    };
    for (const auto& c : cases) {
        int16_t col = c.column, pos = 99;
        util::BINCHOPM(*c.list, c.key, 1, int16_t(c.list->ubound()), col, pos);
        EXPECT_EQ(pos, c.want) << "'" << c.key << "' at column " << c.column;
        EXPECT_EQ(col, c.columnAfter) << "'" << c.key << "' at column " << c.column;
    }
    int16_t col = 1, pos = 99;
    util::BINCHOPM(byNumber, "01", 0, 3, col, pos);
    EXPECT_EQ(pos, -1) << "low outside the bounds";
}

}  // namespace
