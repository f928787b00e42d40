// Taking fields off a comma-separated line; splitting a text into words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/extract.h"
#include "util/parse.h"

namespace {

// A leading quote is dropped and the field runs to the closing quote, keeping commas inside. A
// comma straight after the closing quote is taken off too, as in "\"x,y\",z". An unclosed quote
// runs to the end of the line.
TEST(Extract, TakesTheFirstFieldAndItsCommaOffTheLine) {
    struct Case {
        std::string line, field, rest;
    } cases[] = {
        {"a,b", "a", "b"},
        {",b", "", "b"},
        {"abc", "abc", ""},
        {"", "", ""},
        {"a,", "a", ""},
        {" a, b", " a", " b"},
        {"\"x,y\",z", "x,y", "z"},
        {"\"x", "x", ""},
        {"\"x\"y,z", "x", "y,z"},  // what follows the closing quote stays
        {"\"x\"", "x", ""},
        {"\"\",a", "", "a"},
        {"a\"b,c", "a\"b", "c"},   // a quote inside a field is an ordinary character
    };
    for (const auto& c : cases) {
        // field starts as "junk" so each case shows it is always overwritten, even with "" for an
        // empty line.
        std::string line = c.line, field = "junk";
        util::EXTRACT(line, field);
        EXPECT_EQ(field, c.field) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
    }
}

TEST(Extract, RepeatedCallsWalkALineFieldByField) {
    std::string line = "a,\"b,c\",,d", field;
    std::vector<std::string> got;
    // The loop ends when the line is empty. A line ending in a comma, like "a,", empties after its
    // last field, so no trailing empty field is collected.
    while (!line.empty()) {
        util::EXTRACT(line, field);
        got.push_back(field);
    }
    // After "\"b,c\"" the comma that follows is consumed. The line becomes ",d", which gives one
    // empty field and then "d".
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b,c", "", "d"}));
}

// words are the expected elements from 1 up, rest is element 0, and the default bounds are 0 to 6.
struct ParseCase {
    std::string text;
    int16_t maxWords;
    std::vector<std::string> words;  // elements 1 up
    std::string rest;                // element 0
    int lbound = 0, ubound = 6;
};

void checkParse(const ParseCase& c) {
    SCOPED_TRACE("'" + c.text + "' with maxWords " + std::to_string(c.maxWords));
    pc::Array<std::string> words(c.lbound, c.ubound);
    // Every element starts as "#", so any element PARSE leaves alone is caught by the comparisons
    // below.
    for (int i = c.lbound; i <= c.ubound; ++i) words[i] = "#";
    int16_t maxWords = c.maxWords;
    util::PARSE(words, maxWords, c.text);
    // maxWords comes back holding the number of words stored.
    EXPECT_EQ(maxWords, int16_t(c.words.size()));
    // Element 0 is checked only when the array's bounds include it.
    if (words.has(0)) {
        EXPECT_EQ(words[0], c.rest);
    }
    for (int i = std::max(1, c.lbound); i <= c.ubound; ++i) {
        size_t k = size_t(i - 1);
        EXPECT_EQ(words[i], k < c.words.size() ? c.words[k] : "#") << "element " << i;
    }
}

// Quoted or bracketed stretches are stored without their enclosing characters. "()" gives one
// empty word, an unclosed "[a" runs to the end, and inside "[ ]" a ")" is an ordinary character.
TEST(Parse, SplitsAtDelimitersAndKeepsQuotedOrBracketedStretchesWhole) {
    const ParseCase cases[] = {
        {"", 5, {}, ""},
        {"ab", 5, {"ab"}, ""},
        {"a,", 5, {"a,"}, ""},
        {"   ", 5, {" "}, ""},
        {"Hello, world.", 5, {"Hello", "world."}, ""},
        {"a \"b c\" d", 5, {"a", "b c", "d"}, ""},
        {"(x y)", 5, {"x y"}, ""},
        {"a ,", 5, {"a", ","}, ""},
        {"{a b} c", 5, {"a b", "c"}, ""},
        {"[a", 5, {"a"}, ""},
        {"x\ty/z\\w.v", 6, {"x", "y", "z", "w", "v"}, ""},
        {"()", 5, {""}, ""},
        {"[a)b]", 5, {"a)b"}, ""},
        {"a b", 2, {"a", "b"}, ""},
    };
    for (const auto& c : cases) checkParse(c);
}

// With room for n words, the rest after the n-th is stored in element 0 with its leading blank
// dropped. Brackets there are kept, as in "{b c} d". A maxWords of 0 or below stores no words.
TEST(Parse, AFullArrayLeavesTheUnsplitRestInElementZero) {
    const ParseCase cases[] = {
        {"a b c", 1, {"a"}, "b c"},
        {"a b", 1, {"a"}, "b"},
        {" x y", 0, {}, "x y"},
        {"a b", -3, {}, "a b"},
        {"a {b c} d", 1, {"a"}, "{b c} d"},
    };
    for (const auto& c : cases) checkParse(c);
}

// With only one word allowed, "ab" fills it and the rest keeps its opener: "(c d) e".
TEST(Parse, CharactersBeforeAnOpenerInsideAWordBecomeAWordOfTheirOwn) {
    const ParseCase cases[] = {
        {"ab(c d) e", 5, {"ab", "c d", "e"}, ""},
        {"ab\"c", 5, {"ab", "c"}, ""},
        {"x[y]", 5, {"x", "y"}, ""},
        {"ab(c d) e", 1, {"ab"}, "(c d) e"},
    };
    for (const auto& c : cases) checkParse(c);
}

// In the last two cases maxWords comes back 0 and every element keeps "#".
TEST(Parse, StoresNothingOutsideTheArray) {
    const ParseCase cases[] = {
        // The upper bound limits the words as maxWords does.
        {"a b c d", 10, {"a", "b"}, "c d", 0, 2},
        {"a b c d", 32767, {"a", "b", "c", "d"}, "", 0, 4},
        {"a b", 5, {}, "a b", 0, 0},
        // Without element 0 nothing is stored at all.
        {"a b", 5, {}, "", 1, 5},
        {"a b", 5, {}, "", 3, 5},
    };
    for (const auto& c : cases) checkParse(c);
}

}  // namespace
