// Console control sequences, one table.
#include "entry/ansi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace entry;

TEST(Ansi, EachFunctionBuildsItsSequence) {
    const std::string E = "\x1b";
    const std::string q = "\"";
    struct Case {
        std::string got, want;
    } cases[] = {
        {ANSIUP(1), E + "[A"},
        {ANSIUP(0), E + "[A"},
        {ANSIUP(-3), E + "[A"},
        {ANSIUP(12), E + "[12A"},
        {ANSIDOWN(2), E + "[2B"},
        {ANSIDOWN(1), E + "[B"},
        {ANSIFWD(79), E + "[79C"},
        {ANSIFWD(0), E + "[C"},
        {ANSIBACK(32767), E + "[32767D"},
        {ANSIBACK(1), E + "[D"},
        {ANSILOC(5, 10), E + "[5;10H"},
        {ANSILOC(0, 5), E + "[H"},
        {ANSILOC(5, 0), E + "[H"},
        {ANSILOC(256, 256), E + "[H"},  // the 16-bit product wraps to 0
        {ANSILOC(-1, 5), E + "[H"},     // a negative row or column is no position
        {ANSILOC(5, -1), E + "[H"},
        {ANSILOC(-2, -3), E + "[H"},
        {ANSICLS(), E + "[2J"},
        {ANSIEOL(), E + "[K"},
        {ANSISAVE(), E + "[s"},
        {ANSIREST(), E + "[u"},
        {ANSISETM(3), E + "[=3h"},
        {ANSIRESM(7), E + "[=7l"},
        {ANSISETM(-1), E + "[=-1h"},
        {ANSICOLR(0, 0), E + "[0m"},
        {ANSICOLR(14, 1), E + "[0;1;33;44m"},
        {ANSICOLR(31, 0), E + "[0;1;5;37;40m"},
        {ANSICOLR(7, 0), E + "[0;37;40m"},
        {ANSICOLR(0, 4), E + "[0;30;41m"},
        {ANSICOLR(16, 0), E + "[0;5m"},         // blinking black on black: nothing above 0 is left
        {ANSICOLR(8, 0), E + "[0;1m"},
        {ANSICOLR(2, 9), E + "[0;32m"},         // background outside 0-7: no parameter for it
        {ANSICOLR(2, -1), E + "[0;32m"},
        {ANSICOLR(40, 1), E + "[0;1;5;44m"},    // still 16 after blink and bold: no foreground
        {ANSICOLR(-1, 3), E + "[0;46m"},
        {ANSICOLR(-1, 0), E + "[0m"},
        {ANSIKEY(std::string("\0;", 2), "A"), E + "[0;59;" + q + "A" + q + "p"},
        {ANSIKEY("a", "dir\r"), E + "[97;" + q + "dir\r" + q + "p"},
        {ANSIKEY("\xE0", ""), E + "[224;" + q + q + "p"},
        {ANSIKEY("", "x"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
