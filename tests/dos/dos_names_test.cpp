// DOS names for host names and DOS wildcard matching, without a disk.
#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace {

namespace dn = pc::dosname;

// The cases pin the rule: a base of one to eight characters, then optionally one dot and an
// extension of one to three. Lower case still counts as short and '~' and '$' are accepted, while
// a space, '+', a second dot, an empty base or extension, and bytes outside ASCII are not.
TEST(DosNames, ShortNamesAreOneToEightCharactersAndAnExtensionOfOneToThree) {
    struct Case {
        const char* name;
        bool isShort;
    } cases[] = {
        {"A", true},           {"README.TXT", true},  {"readme.txt", true},  {"12345678.123", true},
        {"X~1.$$$", true},     {"123456789", false},  {"A.1234", false},     {"A.B.C", false},
        {"A.", false},         {".profile", false},   {".", false},          {"..", false},
        {"", false},           {"MY FILE", false},    {"A+B.TXT", false},    {"caf\xc3\xa9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dn::isShortName(c.name), c.isShort) << c.name;
}

// Among names sharing a stem and extension, numbers go out in the byte order of the host names:
// "longfile-two.txt" sorts before "longfilename.txt" because '-' is below 'n', so it gets ~1.
// Names that differ only in case all take aliases, even one that is already short. Leading dots
// and spaces are dropped, '+' becomes '_', and only the last extension is kept.
TEST(DosNames, LongAndCollidingNamesGetStableAliasesInHostNameOrder) {
    struct Case {
        std::vector<std::string> host;
        std::vector<std::string> shown;
    } cases[] = {
        {{"readme.txt", "Makefile"}, {"README.TXT", "MAKEFILE"}},
        {{"longfilename.txt", "longfile-two.txt", "longfilename.text"}, {"LONGFI~2.TXT", "LONGFI~1.TXT", "LONGFI~1.TEX"}},
        {{"Foo.txt", "FOO.TXT", "foo.txt"}, {"FOO~2.TXT", "FOO~1.TXT", "FOO~3.TXT"}},
        {{".bashrc", "a b.c", "x+y", "..."}, {"BASHRC~1", "AB~1.C", "X_Y~1", "_~1"}},
        {{"verylongname", "VERYLO~1"}, {"VERYLO~2", "VERYLO~1"}},  // an alias never takes a name shown
        {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
    };
    for (const Case& c : cases) EXPECT_EQ(dn::displayNames(c.host), c.shown) << c.host[0];

    // document-100.txt to document-111.txt share the stem DOCUME, so the tenth name, index 9,
    // needs ~10, and its stem shrinks to DOCUM to stay within eight characters.
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) many.push_back("document-" + std::to_string(100 + i) + ".txt");
    auto shown = dn::displayNames(many);
    EXPECT_EQ(shown[0], "DOCUME~1.TXT");
    EXPECT_EQ(shown[9], "DOCUM~10.TXT") << "a two-digit number leaves room for five characters";
}

// Name and extension are matched separately and in any case. A trailing '?' may also match
// nothing, so READ? matches READ but not READER.
TEST(DosNames, WildcardsMatchNameAndExtensionApart) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README.TXT", true}, {"*.*", "MAKEFILE", true},   {"*.*", ".", true},
        {"*", "MAKEFILE", true},     {"*", "README.TXT", false},  {"*", "..", true},
        {"*.TXT", "README.TXT", true}, {"*.txt", "README.TXT", true}, {"*.TX", "README.TXT", false},
        {"R*.T?T", "README.TXT", true}, {"READ?.TXT", "READ.TXT", true}, {"READ?.TXT", "READER.TXT", false},
        {"?????", "AB", true},       {"A*B.C", "AXYZ.C", true},   // characters after '*' are ignored
        {"*.", "MAKEFILE", true},    {"*.", "A.B", false},        {"", "A", false},
        {"LONGNA~1.TXT", "LONGNA~1.TXT", true}, {"readme.txt", "README.TXT", true},
    };
    for (const Case& c : cases) EXPECT_EQ(dn::matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// An exact spelling picks its entry. A different case finds an entry only when a single entry has
// that name in any case, and aliases match in any case.
TEST(DosNames, APathComponentNamesAnEntryExactlyInAnyCaseOrByItsAlias) {
    std::vector<std::string> host = {"Foo.txt", "FOO.TXT", "longfilename.txt", "Data"};
    auto shown = dn::displayNames(host);
    struct Case {
        const char* component;
        int index;
    } cases[] = {
        {"FOO.TXT", 1},  {"Foo.txt", 0},          {"foo.TXT", -1},  // two names in any case: neither
        {"FOO~1.TXT", 1}, {"foo~2.txt", 0},       {"LONGFILENAME.TXT", 2},
        {"longfi~1.txt", 2}, {"data", 3},         {"DATA", 3},      {"nothing", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(dn::lookup(c.component, host, shown), c.index) << c.component;
}

}  // namespace
