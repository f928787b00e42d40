// Reading one source file as lines of DOS or Unix text.
//
// The file is read in large blocks. A line ends at LF (a CR right before it
// is not part of the line); of a line longer than 126 characters the first
// 126 are kept and the rest up to the line end is dropped; a Ctrl-Z (1A hex) ends the file; a last line without a line end
// counts. A NUL ends the line's text (the rest of that line is dropped).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace as {

class SourceFile {
public:
    static constexpr size_t kRoom = 126;      // characters of one line

    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() { close(); }

    // False when the file cannot be opened for reading or is not a readable file.
    bool open(const std::string& name);
    void close();
    // Copies the next line and a NUL into `line` (room for 128 bytes: the copy
    // writes whole 16-byte blocks) and sets `length`; false at the end of the file.
    bool next_line(char* line, int& length);
    bool read_failed() const { return read_failed_; }
    // True when the line last returned had text beyond its 126th character.
    bool line_was_cut() const { return cut_; }
    // The bytes read ahead, from the start of the next line (at most a
    // line's worth; fewer near the end of a block), for a look ahead that
    // consumes nothing. The buffer's slack keeps 128 bytes from its start
    // readable even when fewer are data.
    std::string_view ahead() const {
        return std::string_view(buf_.data() + pos_, std::min(end_ - pos_, kRoom + 2));
    }

private:
    bool fill();
    bool next_line_general(const char* p, size_t avail, char* line, int& length);
    void skip_rest_of_line();
    int fd_ = -1;
    std::vector<char> buf_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool ended_ = false;        // Ctrl-Z seen or end of file reached
    bool read_failed_ = false;
    bool cut_ = false;
};

}  // namespace as
