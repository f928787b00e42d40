// A text file read line by line, as the programmer reads its S-record files.
//
// Names are DOS paths, opened through the PC model's file layer: relative to
// the current directory of the model's drive, in any case, short aliases
// accepted. A line ends at LF; one CR in front of the LF (or at the very end
// of the file) is removed with it, so files written on DOS and on Linux read
// alike. A last line without a line end is still a line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostfs/file_system.h"

namespace prog {

class TextFile {
public:
    TextFile() = default;
    ~TextFile() { close(); }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Opens the file for reading; on failure returns false and sets error to
    // the cause ("File not found", "Path not found", "Permission denied",
    // "Bad file name", "Disk not ready" or "Device I/O error").
    bool open(const std::string& name, std::string& error);
    bool isOpen() const { return f_ != nullptr; }
    // The next line without its line end; false at the end of the file (or
    // when the file can no longer be read).
    bool readLine(std::string& line);
    // Back to the first line.
    void rewind();
    void close();

private:
    // The next byte, or -1 at the end.
    int next();

    std::unique_ptr<pc::HostFile> f_;
    uint64_t offset_ = 0;  // file offset of buf_[0]
    std::vector<char> buf_;
    size_t pos_ = 0;
};

}  // namespace prog
