// The programmer's text files open through the PC model's drives: DOS names,
// the model's current directory, and the programmer's own error texts.
#include "programmer/textfile.h"

#include "dos/dos_files.h"
#include "tests/support/dos_tree.h"

namespace {

using TextFileTest = dostest::DosTree;

// Each case opens a name through prog::TextFile and checks that the result and isOpen() agree. On
// failure the error string must be replaced by the programmer's own text for that DOS outcome.
// Names are resolved through the model's drives, so mixed case, a C: prefix and backslashes reach
// the same file.
TEST_F(TextFileTest, DosOutcomesBecomeTheProgrammersErrorTexts) {
    file("user.s19", "S9030000FC\n");
    dir("SUB");
    struct Case {
        const char* name;
        const char* error;  // nullptr: it opens
    } cases[] = {
        {"USER.S19", nullptr},           {"c:\\User.S19", nullptr},
        {"MISSING.S19", "File not found"}, {"NOWHERE\\USER.S19", "Path not found"},
        {"USER.S19\\X", "Path not found"}, {"SUB", "Permission denied"},
        {"", "Bad file name"},           {"Q:USER.S19", "Bad file name"},
        {"A:USER.S19", "Disk not ready"},
    };
    for (const Case& c : cases) {
        prog::TextFile f;
        // Seeded with a sentinel so a failing open that leaves the error unset cannot match any
        // expected text.
        std::string error = "untouched";
        EXPECT_EQ(f.open(c.name, error), c.error == nullptr) << c.name;
        EXPECT_EQ(f.isOpen(), c.error == nullptr) << c.name;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

TEST_F(TextFileTest, NamesAreTakenFromTheModelsCurrentDirectoryAndAliasesWork) {
    // The endings are CRLF, LF, a bare LF giving an empty line, and a lone CR at end of file.
    // readLine strips each ending, so four lines come back and the empty one is kept.
    file("SUB/a long name.s19", "one\r\ntwo\n\nthree\r");
    ASSERT_TRUE(dosFiles(m).changeDirectory("SUB").ok());
    prog::TextFile f;
    std::string error, line;
    // The short alias of the long host name, found relative to SUB after the model's change of
    // directory.
    ASSERT_TRUE(f.open("ALONGN~1.S19", error)) << error;
    std::vector<std::string> lines;
    while (f.readLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three"}));
    // rewind() starts again at the first line; after close() readLine reports nothing more.
    f.rewind();
    ASSERT_TRUE(f.readLine(line));
    EXPECT_EQ(line, "one");
    f.close();
    EXPECT_FALSE(f.readLine(line));
}

// A 10000-byte line, then a last line with no newline: readLine must join the pieces and still
// return the unterminated last line.
TEST_F(TextFileTest, LinesLongerThanOneReadAreKeptWhole) {
    std::string longLine(10000, 'S');
    file("BIG.S19", longLine + "\nS9030000FC");
    prog::TextFile f;
    std::string error, line;
    ASSERT_TRUE(f.open("BIG.S19", error)) << error;
    ASSERT_TRUE(f.readLine(line));
    EXPECT_EQ(line, longLine);
    ASSERT_TRUE(f.readLine(line));
    EXPECT_EQ(line, "S9030000FC");
    EXPECT_FALSE(f.readLine(line));
}

}  // namespace
