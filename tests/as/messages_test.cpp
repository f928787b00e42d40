// Messages and exit statuses of whole runs of the program: each case writes
// its source files into a fresh directory, runs `as` there and compares
// standard output exactly. The object file is complete (checked with
// srec_info) when pass 2 ran, and empty when pass 1 found errors.
#include <gtest/gtest.h>

#include "as_process.h"
#include "srec_check.h"

namespace {

// One whole run of the program: the source files written into a fresh directory, the arguments,
// the exact standard output, the exit status, and whether pass 2 produced a complete object file.
struct MessageCase {
    const char* name;
    // When args is empty, these files are passed in this order, so line numbers and the
    // "name,line:" prefix of later files depend on it.
    std::vector<std::pair<std::string, std::string>> files;   // the first one is the object's name
    std::vector<std::string> args;                             // empty: the file names
    std::string out;
    int status;
    // When false, the object file is still expected to exist but to be empty.
    bool pass2;                                                // the object file is complete
};

// Concatenates n copies of line; an n of zero or less gives the empty string.
std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

// Builds the expected output of one message per source line, numbered from 1, e.g. numbered("X",
// 2) gives "1: X\n2: X\n", matching a file made by repeat with one bad line each.
std::string numbered(const std::string& message, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + ": " + message + "\n";
    return s;
}

// The status is the count of errors, with warnings not counted: IndexWithoutCommaIsSyntax prints
// an error and a warning yet ends with 1, and UndefinedSymbolInPassTwo ends with 3 because its
// second line reports two symbols. The last three cases show the limit: 253 errors give 253, while
// 256 and 300 give 254.
const MessageCase kCases[] = {
    {"UnknownOperationIsAnError", {{"p.asm", "x1 blah\n"}}, {}, "1: Unrecognized Mnemonic\n", 1, false},
    {"ErrorInPassOneMeansNoListingNoReports", {{"p.asm", " nop\n bad\n"}}, {"p.asm", "-l", "s", "cre"},
     "2: Unrecognized Mnemonic\n", 1, false},
    {"InstructionInFirstColumnIsALabel", {{"p.asm", "ldaa #1\n nop\n"}}, {}, "1: Unrecognized Mnemonic\n", 1, false},
    {"SemicolonIsReadAsTheOperation", {{"p.asm", " ; note\n"}}, {}, "1: Unrecognized Mnemonic\n", 1, false},
    {"IndentedStarIsNotAComment", {{"p.asm", "* ok\n  * note\n"}}, {}, "2: Unrecognized Mnemonic\n", 1, false},
    {"LongOperationMatchesNothing", {{"p.asm", " ldaaaaaaaaaa #1\n"}}, {}, "1: Unrecognized Mnemonic\n", 1, false},
    {"SecondDefinitionIsRedefined", {{"p.asm", "a equ 1\na nop\n"}}, {}, "2: Symbol Redefined\n", 1, false},
    {"LabelMustStartWithALetter", {{"p.asm", "+a nop\n1b nop\n"}}, {},
     "1: Illegal Symbol Name\n2: Illegal Symbol Name\n", 2, false},
    {"StoreRefusesImmediate", {{"p.asm", " staa #1\n stx #1\n sty #1\n"}}, {},
     "1: Immediate Addressing Illegal\n2: Immediate Addressing Illegal\n3: Immediate Addressing Illegal\n", 3, false},
    {"IndexWithoutCommaIsSyntax", {{"p.asm", " ldaa 5(,x\n"}}, {},
     "1: Syntax\n1: Warning --- Indexed Addressing Assumed\n", 1, false},
    {"EquNeedsALabel", {{"p.asm", " equ 5\n"}}, {}, "1: EQU requires label\n", 1, false},
    {"FccWithoutClosingDelimiter", {{"p.asm", " fcc /ABC\n"}}, {}, "1: Missing Delimiter\n", 1, false},
    {"FillWithoutCommaIsBad", {{"p.asm", " fill $FF 4\n"}}, {}, "1: Bad fill\n", 1, false},
    {"OptWordsAreCaseExact", {{"p.asm", " opt L\n opt x\n"}}, {}, "1: Unrecognized OPT\n2: Unrecognized OPT\n", 2, false},
    {"ForwardOperandOfOrgRmbEquZmbIsRefused",
     {{"p.asm", " org later\n rmb later\nv equ later\n zmb later\n bsz later\nlater nop\n"}}, {},
     numbered("Undefined Operand during Pass One", 5), 5, false},
    {"DivisionByZeroIsAnError", {{"p.asm", " fcb 1/0\n fdb 5%0\n fdb 0/0+3\n"}}, {},
     "1: Division by zero\n2: Division by zero\n3: Division by zero\n", 3, false},
    {"DivisionByLaterZeroIsFoundInPassTwo", {{"p.asm", " fcb 1/zero\nzero equ 0\n"}}, {}, "1: Division by zero\n", 1, true},
    {"UndefinedSymbolInPassTwo", {{"p.asm", " ldaa nowhere\n ldaa #nowhere+nothere\n"}}, {},
     "1: symbol Undefined on pass 2\n2: symbol Undefined on pass 2\n2: symbol Undefined on pass 2\n", 3, true},
    {"BranchOutOfRangeInPassTwo", {{"p.asm", " bra far\n rmb 200\nfar nop\nback brset 0 1 far+200\n"}}, {},
     "1: Branch out of Range\n4: Branch out of Range\n", 2, true},
    {"LabelThatMovesIsAPhasingError", {{"p.asm", " fill 0,n\nlab nop\nn equ 2\n"}}, {}, "2: Phasing Error\n", 1, true},
    {"WarningsPrintInBothPassesAndDoNotCount", {{"p.asm", " fcb 256\n"}}, {},
     "1: Warning --- Value truncated\n1: Warning --- Value truncated\n", 0, true},
    {"TwoFilesPrefixTheFileName", {{"a.asm", repeat(" nop\n", 10)}, {"b.asm", " bogus\n ldaa 1,q\n"}}, {},
     "b.asm,11: Unrecognized Mnemonic\nb.asm,12: Warning --- Indexed Addressing Assumed\n", 1, false},
    {"MissingFileIsNotAnError", {{"a.asm", " nop\n"}}, {"a.asm", "b.asm"}, "as: can't open b.asm\n", 0, true},
    {"DirectoryIsNotASourceFile", {{"a.asm", " nop\n"}}, {"a.asm", "."}, "as: can't open .\n", 0, true},
    {"ManyErrorsStayAFailure", {{"p.asm", repeat(" bad\n", 256)}}, {}, numbered("Unrecognized Mnemonic", 256), 254, false},
    {"ErrorCountIsTheStatus", {{"p.asm", repeat(" bad\n", 253)}}, {}, numbered("Unrecognized Mnemonic", 253), 253, false},
    {"ErrorCountAboveTheLimitIsClamped", {{"p.asm", repeat(" bad\n", 300)}}, {}, numbered("Unrecognized Mnemonic", 300), 254, false},
};

// gtest prints a failing parameter through this; printing only the name keeps failure messages
// short instead of dumping the source files.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds no state; each test reads its case through GetParam.
class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, PrintExactlyAndEndWithTheCount) {
    const MessageCase& c = GetParam();
    // A fresh directory per case, so no object file from an earlier case can satisfy the checks
    // below.
    astest::TempDir dir;
    std::vector<std::string> args = c.args;
    for (const auto& [name, text] : c.files) {
        dir.write(name, text);
        // File names are appended only when the case gives no arguments of its own, so a case with
        // args can name files that were never written.
        if (c.args.empty()) args.push_back(name);
    }
    // The run happens inside the directory, so relative file names resolve there and the object
    // file is created there.
    astest::Run run = astest::run_in(dir.path(), args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    // The object is the first file's name up to its first dot plus ".s19", e.g. "p.asm" gives
    // "p.s19"; a name without a dot makes find return npos and substr keeps the whole name.
    std::string object = c.files[0].first.substr(0, c.files[0].first.find('.')) + ".s19";
    // The object file exists even when pass 1 fails; the ASSERT stops this case before reading a
    // file that is not there.
    ASSERT_TRUE(dir.exists(object));
    if (c.pass2) {
        // The ranges come from the object file itself, so this checks that its records are well
        // formed rather than that they cover fixed addresses.
        srec::Info info = srec::srec_info(dir / object);
        EXPECT_TRUE(srec::srec_check(dir / object, info.ranges));
    } else {
        // Errors in pass 1 leave the object file created but empty.
        EXPECT_EQ(dir.read(object), "");
    }
}

// Each instantiation is named after its case, so case names must be unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(Runs, Messages, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
