// Checks an S-record file with srec_info (Debian's srecord): the file must
// parse with valid checksums, and its data must cover exactly the expected
// address ranges (srec_info joins adjacent records into one range).
//
//   EXPECT_TRUE(srec_check(dir / "prog.s19", {{0xF800, 0xF801}}));
//   EXPECT_TRUE(srec_check(path, {}));   // a file with no data records
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace srec {

struct Range {
    unsigned first;
    unsigned last;
    bool operator==(const Range&) const = default;
};

struct Info {
    int status = -1;             // srec_info's exit status
    std::string text;            // its standard output and error
    std::vector<Range> ranges;   // the "Data:" ranges
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline Info srec_info(const std::filesystem::path& file) {
    Info info;
    std::string cmd = "/usr/bin/srec_info " + shell_quote(file.string()) + " 2>&1 </dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return info;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) info.text.append(buf.data(), n);
    int raw = ::pclose(p);
    info.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(info.text);
    bool in_data = false;
    for (std::string line; std::getline(lines, line);) {
        std::string rest;
        if (line.rfind("Data:", 0) == 0) { in_data = true; rest = line.substr(5); }
        else if (in_data && !line.empty() && line[0] == ' ') rest = line;
        else { in_data = false; continue; }
        unsigned a = 0, b = 0;
        if (std::sscanf(rest.c_str(), " %x - %x", &a, &b) == 2) info.ranges.push_back({a, b});
    }
    return info;
}

inline std::string describe(const std::vector<Range>& ranges) {
    std::ostringstream o;
    o << std::hex;
    for (const Range& r : ranges) o << " " << r.first << "-" << r.last;
    return ranges.empty() ? " (none)" : o.str();
}

// The file exists, srec_info accepts it (exit 0, no checksum or format
// complaint), its last line is the end record, and the data covers `expected`.
inline ::testing::AssertionResult srec_check(const std::filesystem::path& file,
                                             const std::vector<Range>& expected,
                                             const std::string& end_record = "S9030000FC") {
    if (!std::filesystem::exists(file)) return ::testing::AssertionFailure() << file << " does not exist";
    Info info = srec_info(file);
    if (info.status != 0) return ::testing::AssertionFailure() << "srec_info failed on " << file << ":\n" << info.text;
    if (info.text.find("mismatch") != std::string::npos || info.text.find("expected") != std::string::npos)
        return ::testing::AssertionFailure() << "srec_info complains about " << file << ":\n" << info.text;
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    if (!end_record.empty() && last != end_record)
        return ::testing::AssertionFailure() << file << " ends with \"" << last << "\", not " << end_record;
    if (info.ranges != expected)
        return ::testing::AssertionFailure() << file << " covers" << describe(info.ranges) << ", expected"
                                             << describe(expected);
    return ::testing::AssertionSuccess();
}

}  // namespace srec
