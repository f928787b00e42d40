// Centring, filling out, trimming and joining; replacing; counting words.
#include "util/string_routines.h"

#include <gtest/gtest.h>

#include "util/replace.h"
#include "util/word_count.h"

namespace {

// Each case gives a text, a width and the expected result. The blanks beyond the text are split
// with the odd one on the right, so "ab" in 5 leaves 3 blanks: 1 before and 2 after. A width equal
// to the text's length, as "ab" in 2, yields an empty string just as a narrower, zero or negative
// width does. An empty text is empty at any width.
TEST(StringRoutines, CenterPutsTheOddBlankRightAndGivesEmptyWhenTheTextDoesNotFit) {
    struct Case {
        std::string text;
        int16_t width;
        std::string want;
    } cases[] = {
        {"ab", 5, " ab  "}, {"ab", 3, "ab "}, {"ab", 2, ""},  {"abc", 2, ""},   {"", 5, ""},
        {"ab", 0, ""},      {"ab", -3, ""},   {"a", 4, " a  "}, {"ab", 6, "  ab  "},
    };
    for (const auto& c : cases) EXPECT_EQ(util::CENTER(c.text, c.width), c.want) << c.text << " in " << c.width;
}

// Only trailing blanks are trimmed: "  a " keeps its leading two. The emptiness test is made on
// the parts as given, before trimming, so "   " with "x" still joins, to " x", rather than giving
// empty.
TEST(StringRoutines, JoinTrimsBothPartsAndGivesEmptyWhenEitherIsEmpty) {
    struct Case {
        std::string first, second, want;
    } cases[] = {
        {"John  ", "Smith", "John Smith"}, {"", "Smith", ""}, {"John", "", ""},
        {"  a ", "b  ", "  a b"},          {"   ", "x", " x"},
    };
    for (const auto& c : cases) EXPECT_EQ(util::JOIN(c.first, c.second), c.want) << c.first << "|" << c.second;
}

// fill is passed by reference and may be rewritten. A zero fill means blank, and 32 is written
// back only when blanks were actually added. When the text is cut or already the width, the fill
// stays 0.
TEST(StringRoutines, PadRightFillsOrCutsAndWritesTheDefaultFillBackOnlyWhenItFills) {
    struct Case {
        std::string text;
        int16_t width, fill;
        std::string want;
        int16_t fillAfter;
    } cases[] = {
        {"abc", 5, 0, "abc  ", 32},
        {"abc", 2, 0, "ab", 0},
        {"abc", 3, 0, "abc", 0},
        {"abc", 5, '*', "abc**", '*'},
        {"", 2, 0, "  ", 32},
        {"abc", -1, 0, "", 0},          // a negative width gives nothing
        {"abc", 5, 0x12A, "abc**", 0x12A},  // a fill beyond 255 uses its low byte
        {"abc", 4, -214, "abc*", -214},     // -214 is FF2Ah
    };
    for (const auto& c : cases) {
        // A copy, because PADRIGHT may write into it and the second check compares what it left
        // there.
        int16_t fill = c.fill;
        EXPECT_EQ(util::PADRIGHT(c.text, c.width, fill), c.want) << c.text << " to " << c.width;
        EXPECT_EQ(fill, c.fillAfter) << c.text << " to " << c.width;
    }
}

// Only the blank character counts: a trailing tab stays, while leading and inner blanks are
// untouched.
TEST(StringRoutines, TrimRightRemovesTrailingBlanksOnly) {
    EXPECT_EQ(util::TRIMR("ab  "), "ab");
    EXPECT_EQ(util::TRIMR("   "), "");
    EXPECT_EQ(util::TRIMR(" a b "), " a b");
    EXPECT_EQ(util::TRIMR("a\t"), "a\t");
    EXPECT_EQ(util::TRIMR(""), "");
}

// After each replacement the search starts again at the first character. So "aab" with "ab" to "b"
// first gives "ab", then "b", with a count of 2.
TEST(Replace, ReplacesEverywhereAndSearchesReplacedTextAgain) {
    struct Case {
        std::string text, search, replacement, want;
        int16_t count;
    } cases[] = {
        {"aab", "ab", "b", "b", 2},           // restart from the first character
        {"ab ab", "ab", "c", "c c", 2},
        {"abc", "b", "b", "abc", 0},          // search equal to the replacement: nothing to do
        {"a b", " ", " ", "a b", 0},          // ... even where the search could use the appended blank
        {"a b", "b ", "b ", "a b", 0},
        {"abc", "x", "y", "abc", 0},
        {"abc", "", "x", "abc", 0},           // an empty search changes nothing
        {"aXa", "a", "aa", "aaXaa", 2},       // replacement holds the search: go on after it
        {"abab", "ab", "xabx", "xabxxabx", 2},
        {"x y ", "y ", "Z", "x Z", 1},
        {"x y", "y ", "Z!", "x Z!", 1},       // the match used the appended blank: kept whole
        {"x y", "y ", "Z ", "x Z ", 1},
        {"ab", "b", "", "a", 1},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // Seeded with 99 so that each case shows REPLACE sets the count rather than adding to it.
        int16_t count = 99;
        util::REPLACE(text, c.search, c.replacement, count);
        EXPECT_EQ(text, c.want) << c.text << ": " << c.search << " -> " << c.replacement;
        EXPECT_EQ(count, c.count) << c.text << ": " << c.search << " -> " << c.replacement;
    }
}

TEST(Replace, GrowingReplacementStopsBeforeTheTextPassesTheLongestText) {
    // 'ab' -> 'bbaa' in 'aab' finds a new 'ab' after every replacement.
    std::string text = "aab";
    int16_t count = 0;
    util::REPLACE(text, "ab", "bbaa", count);
    EXPECT_EQ(text.size(), 32767u);
    // Each replacement lengthens the text by 2, from 3. So 16382 replacements bring it to exactly
    // 3 + 2 * 16382 = 32767.
    EXPECT_EQ(count, (32767 - 3) / 2);
    EXPECT_NE(text.find("ab"), std::string::npos) << "stopped by the length limit, not for want of matches";
}

TEST(Replace, CountWrapsLikeTheCallersIntegerAndEveryReplacementIsMade) {
    // Moving 200 b's in front of 200 a's takes 200 * 200 swaps, more than the count holds.
    std::string text = std::string(200, 'a') + std::string(200, 'b');
    int16_t count = 0;
    util::REPLACE(text, "ab", "ba", count);
    EXPECT_EQ(text, std::string(200, 'b') + std::string(200, 'a'));
    // 200 * 200 is 40000, beyond int16_t's 32767, so the expected count is that value wrapped to
    // 16 bits, -25536.
    EXPECT_EQ(count, static_cast<int16_t>(200 * 200));

    // Bounds start at 1. The first element needs 150 * 150 swaps and the second, "a" * 150 + "b",
    // needs 150. The total of 22650 fits, and it replaces the wrapped count left by the call
    // above.
    pc::Array<std::string> texts(1, {std::string(150, 'a') + std::string(150, 'b'), std::string(150, 'a') + "b"});
    util::REPLACEA(texts, "ab", "ba", count);
    EXPECT_EQ(texts[1], std::string(150, 'b') + std::string(150, 'a'));
    EXPECT_EQ(texts[2], "b" + std::string(150, 'a'));
    EXPECT_EQ(count, static_cast<int16_t>(150 * 150 + 150));
}

TEST(Replace, ArrayVersionVisitsEveryElementBetweenTheBoundsAndAddsUpTheCounts) {
    // The lower bound is -1, so the four texts sit at -1 to 2 and all of them are visited.
    pc::Array<std::string> texts(-1, {"aab", "", "xab ab", "ab"});
    int16_t count = 0;
    util::REPLACEA(texts, "ab", "b", count);
    EXPECT_EQ(texts[-1], "b");
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "xb b");
    EXPECT_EQ(texts[2], "b");
    EXPECT_EQ(count, 2 + 2 + 1);

    // An empty search, or one equal to its replacement, leaves every element alone.
    for (std::string search : {"", "b", " "}) {
        pc::Array<std::string> same(1, {"abc", "x", "y"});
        // Seeded with 7 so the check shows REPLACEA sets the count to 0 instead of leaving or
        // adding to it.
        count = 7;
        // An empty search is paired with "x"; the others are paired with themselves.
        util::REPLACEA(same, search, search.empty() ? "x" : search, count);
        EXPECT_EQ(same[1], "abc") << "'" << search << "'";
        EXPECT_EQ(same[2], "x") << "'" << search << "'";
        EXPECT_EQ(same[3], "y") << "'" << search << "'";
        EXPECT_EQ(count, 0) << "'" << search << "'";
    }
}

// The result is not an ordinary word count. "a  b" gives 2 but "a   b" gives 3, a leading blank
// adds one (" a" is 2), and a trailing one adds nothing ("a " is 1).
TEST(WordCount, CountsBlanksByTheFixedScan) {
    struct Case {
        std::string text;
        int16_t want;
    } cases[] = {
        {"", 0},    {"one", 1},   {"one two ", 2}, {"a b", 2}, {"a  b", 2},
        {"a   b", 3}, {" a", 2}, {"a ", 1},        {" ", 1},   {"a b c", 3},
    };
    for (const auto& c : cases) {
        // Seeded with -5 to show COUNT overwrites the caller's value.
        int16_t count = -5;
        util::COUNT(c.text, count);
        EXPECT_EQ(count, c.want) << "'" << c.text << "'";
    }
}

TEST(WordCount, ArrayVersionSkipsEmptyElementsAndSumsTheRest) {
    int16_t count = -5;
    // With bounds -2 to 0, "a b" gives 2, "" gives 0 and "c" gives 1, for 3.
    util::COUNTA(pc::Array<std::string>(-2, {"a b", "", "c"}), count);
    EXPECT_EQ(count, 3);
    util::COUNTA(pc::Array<std::string>(1, {" a", "a   b", "", ""}), count);
    // 5 is " a" (2) plus "a   b" (3), not added to the 3 already held: each call sets the count
    // afresh.
    EXPECT_EQ(count, 5);
    // Bounds 1 to 0 give an array with no elements, and the count becomes 0.
    util::COUNTA(pc::Array<std::string>(1, 0), count);
    EXPECT_EQ(count, 0);
}

}  // namespace
