// A text file read line by line, as the programmer reads its S-record files.
//
// Names are taken relative to the current directory. A line ends at LF; one
// CR in front of the LF (or at the very end of the file) is removed with it,
// so files written on DOS and on Linux read alike. A last line without a line
// end is still a line.
#pragma once
#include <cstdio>
#include <string>

namespace prog {

class TextFile {
public:
    TextFile() = default;
    ~TextFile() { close(); }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Opens the file for reading; on failure returns false and sets error to
    // the cause ("File not found", "Path not found", "Permission denied",
    // "Bad file name", or the system's own text for anything else).
    bool open(const std::string& name, std::string& error);
    bool isOpen() const { return f_ != nullptr; }
    // The next line without its line end; false at the end of the file.
    bool readLine(std::string& line);
    // Back to the first line.
    void rewind();
    void close();

private:
    std::FILE* f_ = nullptr;
};

}  // namespace prog
