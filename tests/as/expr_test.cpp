// Expression flags and forward-reference records, in-process: what evaluate
// returns and sets for operands naming symbols not yet defined.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "as/phases.h"

namespace {

struct FlagCase {
    const char* operand;
    int pass;
    int16_t value;
    bool known;             // evaluate's result
    bool force_direct;
    bool force_extended;
    size_t records;         // forward-reference records written
    const char* rest;       // what is left at the scan position
};

TEST(Evaluate, FlagsAndRecordsFollowTheOperand) {
    const FlagCase cases[] = {
        {"<lab", 1, 0, false, true, false, 1, ""},
        {"lab+1", 1, 1, false, false, true, 1, ""},
        {"lab+lab2 x", 1, 0, false, false, true, 2, " x"},
        {">$10", 1, 16, true, false, true, 0, ""},
        {"<$1041", 1, 0x1041, true, true, false, 0, ""},
        {"known*2,x", 1, 10, true, false, false, 0, ",x"},
        {"12abc", 1, 12, true, false, false, 0, "abc"},
        {"'A'", 1, 65, true, false, false, 0, "'"},
        {"lab+1", 2, 1, true, false, false, 0, ""},
        {"*+2", 1, 0x102, true, false, false, 0, ""},
        {"-32768/-1", 1, -32768, true, false, false, 0, ""},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.operand);
        as::AsmState s;
        std::ostringstream out;
        s.report.attach(&out);
        s.symbols.clear();
        s.pass = 1;
        s.file_index = 1;
        s.line_number = 1;
        as::define_symbol(s, "known", 5);
        s.pass = c.pass;
        s.line_start = 0x100;
        s.scan = c.operand;
        bool known = as::evaluate(s);
        s.report.flush();
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(known, c.known);
        EXPECT_EQ(s.force_direct, c.force_direct);
        EXPECT_EQ(s.force_extended, c.force_extended);
        EXPECT_EQ(s.forward_refs.size(), c.records);
        EXPECT_STREQ(s.scan, c.rest);
        if (c.pass == 1) {
            EXPECT_EQ(out.str(), "");
        }
    }
}

// Pass 2 takes the extended form again on exactly the recorded lines, one
// record used up per symbol term, even when the value is small by then.
TEST(Evaluate, RecordedLinesAreForcedExtendedInPassTwo) {
    as::AsmState s;
    std::ostringstream out;
    s.report.attach(&out);
    s.symbols.clear();
    s.file_index = 1;
    for (int line : {10, 26, 26}) {
        s.line_number = line;
        s.scan = "late";
        as::evaluate(s);
    }
    EXPECT_EQ(s.forward_refs.size(), 3u);
    s.line_number = 30;
    as::define_symbol(s, "late", 0x40);
    s.pass = 2;
    as::rewind_forward_refs(s);
    const std::pair<int, bool> lines[] = {{9, false}, {10, true}, {11, false}, {26, true}, {26, true}, {26, false}};
    for (auto [line, extended] : lines) {
        s.line_number = line;
        s.scan = "late";
        EXPECT_TRUE(as::evaluate(s));
        EXPECT_EQ(s.value, 0x40);
        EXPECT_EQ(s.force_extended, extended) << "line " << line;
    }
    EXPECT_EQ(out.str(), "");
}

// Names in the line buffer are cut 32 bytes at a time while the bytes lie
// inside the buffer: names of every length up to past two blocks, at every
// place in the line up to its last column, end exactly where they end.
TEST(Evaluate, NamesInTheLineBufferEndWhereTheyEnd) {
    for (size_t length : {size_t{1}, size_t{15}, size_t{16}, size_t{31}, size_t{32}, size_t{33}, size_t{64}, size_t{70}}) {
        for (size_t column = 0; column + length + 2 <= static_cast<size_t>(as::kLineRoom); column += 7) {
            SCOPED_TRACE("length " + std::to_string(length) + " at column " + std::to_string(column));
            as::AsmState s;
            std::ostringstream out;
            s.report.attach(&out);
            s.symbols.clear();
            const std::string name = "N" + std::string(length - 1, 'a');
            as::define_symbol(s, name, 0x1234);
            as::define_symbol(s, name + "b", 0x4321);     // one byte longer: must not be taken instead
            // Leftovers of a longer earlier line after the NUL must not join the name.
            std::string line(column, ' ');
            const bool plus_one = column % 2 == 0;    // else the name ends at the NUL
            line += plus_one ? name + "+1" : name;
            std::fill(std::begin(s.line_buffer), std::end(s.line_buffer), 'b');
            std::copy(line.begin(), line.end(), s.line_buffer);
            s.line_buffer[line.size()] = '\0';
            s.pass = 2;
            s.scan = s.line_buffer + column;
            EXPECT_TRUE(as::evaluate(s));
            EXPECT_EQ(s.value, plus_one ? 0x1235 : 0x1234);
            EXPECT_EQ(s.scan, s.line_buffer + line.size());
            s.report.flush();
            EXPECT_EQ(out.str(), "");
        }
    }
}

}  // namespace
