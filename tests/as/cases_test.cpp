// Annotated assembler cases: each cases/*.asm file is assembled by the real
// program with the listing and the cycle column on, and every line whose
// trailing text holds "=" is checked against its annotation:
//   = 86 41      the bytes listed for the line (none after a bare "=")
//   [2]          the cycle column
//   @0100 / @-   the address column, or no address
//   ~ message    a warning printed for the line
// The object file of every case passes srec_check.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "as_process.h"
#include "srec_check.h"

namespace {

namespace fs = std::filesystem;

// One annotated source line. The bytes are always compared, so an empty vector means the line must
// list no bytes at all.
struct Expected {
    int line = 0;
    std::string source;
    std::vector<std::string> bytes;
    std::string cycles;        // empty: not checked
    std::string address;       // empty: not checked; "-" for no address
    std::string warning;       // empty: not checked
};

// One numbered listing line. Any continuation lines that follow add more bytes to it.
struct Listed {
    std::string address;       // "-" when the column is blank
    std::vector<std::string> bytes;
    std::string cycles;
};

// Strips spaces only, not tabs. An all-space string becomes empty: the first erase clears it, and
// npos + 1 wraps to 0 in the second.
std::string trim(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::vector<Expected> read_expectations(const std::string& text) {
    std::vector<Expected> out;
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        // Lines starting with '*' are skipped even when they hold " = ".
        if (line.empty() || line[0] == '*') continue;
        size_t eq = line.find(" = ");
        // A bare trailing " =" is accepted too. With eq at size - 2, rest becomes empty, so the
        // line expects no bytes.
        if (eq == std::string::npos && line.size() >= 2 && line.substr(line.size() - 2) == " =") eq = line.size() - 2;
        if (eq == std::string::npos) continue;
        Expected e;
        e.line = n;
        e.source = line;
        std::string rest = line.substr(eq + 2);
        // Everything after '~' is the warning text, so it may hold spaces, brackets or '@' without
        // being read as other fields.
        size_t tilde = rest.find('~');
        if (tilde != std::string::npos) {
            e.warning = trim(rest.substr(tilde + 1));
            rest = rest.substr(0, tilde);
        }
        std::istringstream words(rest);
        for (std::string w; words >> w;) {
            // Strips the first and last character, so "[2]" gives "2".
            if (w[0] == '[') e.cycles = w.substr(1, w.size() - 2);
            else if (w[0] == '@') e.address = w.substr(1);
            else e.bytes.push_back(w);
        }
        out.push_back(e);
    }
    return out;
}

// Listing lines by line number, and the warnings printed for each line.
void read_listing(const std::string& out, std::map<int, Listed>& listed, std::map<int, std::set<std::string>>& warnings) {
    std::istringstream in(out);
    int last = 0;
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(": Warning --- ");
        // Warning lines look like "12: Warning --- text". The 14 skipped characters are ": Warning
        // --- ", and the text is kept per source line. Any number of different warnings can sit on
        // one line.
        if (colon != std::string::npos && colon > 0 && isdigit(static_cast<unsigned char>(line[0]))) {
            warnings[std::stoi(line.substr(0, colon))].insert(line.substr(colon + 14));
            continue;
        }
        // Fixed columns are assumed: line number in 0–3, address in 5–8, and six byte fields three
        // wide from 9, each byte at 10 + 3i. The cycle count sits in brackets at 29–33, so "[ 2]"
        // trims to "2".
        if (line.size() >= 29 && isdigit(static_cast<unsigned char>(line[0])) && line[4] == ' ') {
            last = std::stoi(line.substr(0, 4));
            Listed l;
            std::string addr = line.substr(5, 4);
            l.address = addr == "    " ? "-" : addr;
            for (int i = 0; i < 6; ++i) {
                std::string b = line.substr(9 + 3 * i + 1, 2);
                if (b != "  ") l.bytes.push_back(b);
            }
            if (line.size() >= 35 && line[29] == '[' && line[33] == ']') l.cycles = trim(line.substr(30, 2));
            listed[last] = l;
        } else if (line.rfind("     ", 0) == 0 && last != 0) {
            std::istringstream more(line);
            for (std::string b; more >> b;) listed[last].bytes.push_back(b);
        }
    }
}

// Joins with single spaces, e.g. {"86","41"} becomes "86 41". Spacing in the annotation therefore
// does not matter.
std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// Sorted so the order of the instantiated tests does not depend on the directory order.
std::vector<std::string> case_files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(KIT_SOURCE_DIR) / "tests/as/cases"))
        if (entry.path().extension() == ".asm") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AnnotatedCase : public ::testing::TestWithParam<std::string> {};

TEST_P(AnnotatedCase, EveryAnnotatedLineAssemblesAsWritten) {
    astest::TempDir dir;
    std::ifstream in(fs::path(KIT_SOURCE_DIR) / "tests/as/cases" / GetParam(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    dir.write("case.asm", text);
    astest::Run run = astest::run_in(dir.path(), {"case.asm", "-l", "c"});
    ASSERT_EQ(run.status, 0) << run.out;

    std::map<int, Listed> listed;
    std::map<int, std::set<std::string>> warnings;
    read_listing(run.out, listed, warnings);
    std::vector<Expected> cases = read_expectations(text);
    ASSERT_FALSE(cases.empty());
    for (const Expected& e : cases) {
        SCOPED_TRACE("line " + std::to_string(e.line) + ": " + e.source);
        // Stops this case at once, so the lookup below never compares against an empty Listed
        // created by operator[].
        ASSERT_TRUE(listed.count(e.line)) << "line not listed";
        const Listed& l = listed[e.line];
        EXPECT_EQ(join(l.bytes), join(e.bytes));
        if (!e.cycles.empty()) {
            EXPECT_EQ(l.cycles, e.cycles);
        }
        if (!e.address.empty()) {
            EXPECT_EQ(l.address, e.address);
        }
        if (!e.warning.empty()) {
            EXPECT_TRUE(warnings[e.line].count(e.warning)) << "no warning \"" << e.warning << "\"";
        } else {
            // Without a '~' annotation, the line must print no warning at all. The message only
            // dereferences begin() when the set is non-empty.
            EXPECT_TRUE(warnings[e.line].empty()) << "unexpected warning " << *warnings[e.line].begin();
        }
    }
    // The object file is read back from the temporary directory. Non-empty ranges show the case
    // emitted at least some bytes.
    srec::Info info = srec::srec_info(dir / "case.s19");
    EXPECT_TRUE(srec::srec_check(dir / "case.s19", info.ranges));
    EXPECT_FALSE(info.ranges.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AnnotatedCase, ::testing::ValuesIn(case_files()),
                         [](const auto& info) {
                             // The name is the file name up to its first '.', with every other
                             // non-alphanumeric character made '_' so gtest accepts it. For
                             // example, "long-branch.asm" becomes "long_branch".
                             std::string n = info.param.substr(0, info.param.find('.'));
                             for (char& c : n) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
