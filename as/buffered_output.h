// Buffered text sinks of the assembler.
//
// Report collects everything bound for standard output (listing, messages,
// reports) in one large buffer and hands it to the caller's stream in big
// blocks, so output order is exactly the order of the calls. ObjectFile
// writes the S-record file through a buffer straight to a file descriptor
// and remembers any failed write; nothing it was given is silently dropped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace as {

class Report {
public:
    void attach(std::ostream* out) { out_ = out; }
    void text(std::string_view s) { buf_.append(s); spill(); }
    void ch(char c) { buf_.push_back(c); }
    void blanks(int n) { buf_.append(static_cast<size_t>(n > 0 ? n : 0), ' '); }
    void dec(long v);                  // "%d"
    void dec4(long v);                 // "%04d"
    void hex4(uint16_t v);             // "%04x"
    void hex2(uint8_t v);              // "%02x"
    void padded(std::string_view s, int width);  // "%-*s"
    void newline() { buf_.push_back('\n'); spill(); }
    void flush();

private:
    void spill() { if (buf_.size() >= kSpill) flush(); }
    static constexpr size_t kSpill = 1 << 16;
    std::ostream* out_ = nullptr;
    std::string buf_;
};

class ObjectFile {
public:
    ObjectFile() = default;
    ObjectFile(const ObjectFile&) = delete;
    ObjectFile& operator=(const ObjectFile&) = delete;
    ~ObjectFile() { close(); }

    bool create(const std::string& name);   // false when it cannot be created
    void line(std::string_view s);          // one line and its line end
    bool flush();                           // false after any failed write
    bool close();                           // flushes; false after any failed write
    bool failed() const { return failed_; }
    bool is_open() const { return fd_ >= 0; }

private:
    static constexpr size_t kSpill = 1 << 16;
    int fd_ = -1;
    bool failed_ = false;
    std::string buf_;
};

}  // namespace as
