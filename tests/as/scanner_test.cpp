// Cutting lines into fields and reading lines from a file, in-process: the
// fields wherever their boundaries fall (the scanner looks at 64 bytes at a
// time), and the line reader against the line rules on a real file whose
// lines straddle its read blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "as/phases.h"
#include "as/source.h"

namespace {

struct SplitCase {
    std::string line;
    bool fields;             // split_line's result
    std::string label, operation, operand;
};

std::vector<SplitCase> split_cases() {
    std::vector<SplitCase> c = {
        {"loop ldaa #$12 comment", true, "loop", "ldaa", "#$12 comment"},
        {"\tLDAA\t0,x", true, "", "ldaa", "0,x"},
        {"name: equ 5", true, "name", "equ", "5"},
        {"lone", true, "lone", "", ""},
        {"lone   ", true, "lone", "", ""},
        {"   ", true, "", "", ""},
        {"* comment", false, "", "", ""},
        {"", false, "", "", ""},
        {" nop", true, "", "nop", ""},
        {" LongOperationNameOfMoreThanSixteenLetters x", true, "", "longoperationnameofmorethansixteenletters", "x"},
    };
    // Each field boundary at bytes 62 to 66, around the first 64 bytes.
    for (int at = 62; at <= 66; ++at) {
        std::string pad(static_cast<size_t>(at), ' ');
        c.push_back({"x" + pad.substr(1) + "ldab 1,y", true, "x", "ldab", "1,y"});            // operation at `at`
        c.push_back({pad + "ldab 1,y", true, "", "ldab", "1,y"});
        c.push_back({std::string(static_cast<size_t>(at), 'L') + " Bne B", true, std::string(static_cast<size_t>(at), 'L'), "bne", "B"});
        c.push_back({" " + std::string(static_cast<size_t>(at - 1), 'Q') + " op", true, "", std::string(static_cast<size_t>(at - 1), 'q'), "op"});
        c.push_back({" lda" + pad.substr(4) + "  $10", true, "", "lda", "$10"});              // operand past `at`
        c.push_back({" lda" + pad.substr(4), true, "", "lda", ""});                          // only blanks after
    }
    return c;
}

TEST(SourceText, FieldsAreCutAtBlanksWhereverTheyFall) {
    as::AsmState s;
    for (const SplitCase& c : split_cases()) {
        // A long line first leaves its bytes after the next line's NUL.
        for (const std::string& line : {std::string(120, 'Z'), c.line}) {
            ASSERT_LE(line.size(), 126u);
            std::memcpy(s.line_buffer, line.data(), line.size());
            s.line_buffer[line.size()] = '\0';
            s.line_length = static_cast<int>(line.size());
            if (line != c.line) { as::split_line(s); continue; }
            SCOPED_TRACE("line '" + c.line + "'");
            EXPECT_EQ(as::split_line(s), c.fields);
            EXPECT_EQ(std::string(s.label_field), c.label);
            EXPECT_EQ(std::string(s.operation_field), c.operation);
            EXPECT_EQ(s.operation_length, static_cast<int>(c.operation.size()));
            EXPECT_EQ(std::string(s.operand_field), c.operand);
        }
    }
}

// The line rules, one byte at a time: a line ends at LF (a CR before it is
// dropped), 126 characters then CR LF is one line, of a longer line the text
// up to the next LF is dropped (and the line marked cut), Ctrl-Z ends the
// file, a NUL ends the line's text.
struct RuleLine {
    std::string text;
    bool cut;
    bool operator==(const RuleLine&) const = default;
};

std::vector<RuleLine> lines_by_the_rules(const std::string& text) {
    std::vector<RuleLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        std::string line;
        size_t i = pos;
        bool ended = false;
        bool cut = false;
        while (i < text.size() && text[i] != '\n' && line.size() < 126) {
            if (text[i] == '\x1A') { ended = true; break; }
            line += text[i++];
        }
        if (ended) {
            if (!line.empty()) lines.push_back({line.substr(0, line.find('\0')), false});
            break;
        }
        if (i < text.size() && text[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ++i;
        } else if (line.size() == 126 && i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') {
            i += 2;
        } else if (i < text.size()) {
            cut = true;
            while (i < text.size() && text[i] != '\n' && text[i] != '\x1A') ++i;
            if (i < text.size() && text[i] == '\x1A') ended = true;
            ++i;
        }
        pos = i;
        lines.push_back({line.substr(0, line.find('\0')), cut});
        if (ended) break;
    }
    return lines;
}

TEST(SourceText, LinesAcrossReadBlocksFollowTheLineRules) {
    // Lines of every length from 0 to 130 in Unix and DOS forms, some with a
    // NUL, and now and then one of several thousand characters, repeated
    // until the file is several read blocks long, so that every kind of line
    // meets a block boundary somewhere.
    std::string text;
    for (int round = 0; text.size() < 3 * (1 << 18) + 1000; ++round) {
        for (int len = 0; len <= 130; ++len) {
            if (len == 130 && round % 5 == 0) text += std::string(static_cast<size_t>(1000 + round * 37), 'w') + "\n";
            std::string body(static_cast<size_t>(len), static_cast<char>('a' + (len + round) % 26));
            if (len > 3 && (len + round) % 7 == 0) body[static_cast<size_t>(len / 2)] = '\0';
            if (len > 1 && (len + round) % 5 == 0) body[static_cast<size_t>(len / 3)] = ' ';
            text += body + ((len + round) % 3 == 0 ? "\r\n" : "\n");
        }
    }
    const std::string endings[] = {"last line without an end", "tail\x1A" "after the end\n", "\x1A", "x\r"};
    for (const std::string& ending : endings) {
        SCOPED_TRACE("ending '" + ending + "'");
        char path[] = "/tmp/as_scanner_test.XXXXXX";
        int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        std::string content = text + ending;
        ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);

        as::SourceFile file;
        ASSERT_TRUE(file.open(path));
        std::vector<RuleLine> got;
        char line[128];
        int length = 0;
        while (file.next_line(line, length)) {
            ASSERT_EQ(std::strlen(line), static_cast<size_t>(length));
            got.push_back({std::string(line, static_cast<size_t>(length)), file.line_was_cut()});
        }
        file.close();
        ::unlink(path);
        std::vector<RuleLine> expected = lines_by_the_rules(content);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].text, expected[i].text) << "line " << i + 1;
            ASSERT_EQ(got[i].cut, expected[i].cut) << "line " << i + 1;
        }
    }
}

}  // namespace
