// Buffered output: number formatting for the report stream and
// error-checked writes of the object file.
#include "as/buffered_output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace as {

namespace {
constexpr char kLowerHex[] = "0123456789abcdef";
}

void Report::dec(long v) {
    char tmp[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps the most negative long from overflowing; -5 gives u =
    // 5.
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    // Digits land least significant first and are pushed back in reverse, and the do-while makes 0
    // print as "0".
    do { tmp[n++] = static_cast<char>('0' + u % 10); u /= 10; } while (u);
    if (v < 0) buf_.push_back('-');
    while (n) buf_.push_back(tmp[--n]);
}

void Report::dec4(long v) {
    // Fast path for 0 to 9999, with the digits written directly: 42 gives "0042".
    if (v >= 0 && v < 10000) {
        char d[4] = {static_cast<char>('0' + v / 1000), static_cast<char>('0' + v / 100 % 10),
                     static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
        buf_.append(d, 4);
        return;
    }
    if (v < 0) {                        // "%04d" pads after the sign
        std::string digits;
        unsigned long u = 0UL - static_cast<unsigned long>(v);
        do { digits.insert(digits.begin(), static_cast<char>('0' + u % 10)); u /= 10; } while (u);
        buf_.push_back('-');
        // The sign takes one of the four places, so digits are zero-padded to three: -7 gives
        // "-007", while -1234 gives "-1234".
        for (size_t i = digits.size(); i < 3; ++i) buf_.push_back('0');
        buf_.append(digits);
        return;
    }
    // Values of 10000 and above exceed the width and print unpadded.
    dec(v);
}

void Report::hex4(uint16_t v) {
    char d[4] = {kLowerHex[v >> 12], kLowerHex[(v >> 8) & 15], kLowerHex[(v >> 4) & 15], kLowerHex[v & 15]};
    buf_.append(d, 4);
}

void Report::hex2(uint8_t v) {
    buf_.push_back(kLowerHex[v >> 4]);
    buf_.push_back(kLowerHex[v & 15]);
}

void Report::padded(std::string_view s, int width) {
    buf_.append(s);
    if (static_cast<int>(s.size()) < width) blanks(width - static_cast<int>(s.size()));
    // Only text, padded and newline check the spill limit, so ch and the number writers only grow
    // the buffer.
    spill();
}

void Report::flush() {
    // With no stream attached, the buffered text is discarded.
    if (out_ && !buf_.empty()) out_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
}

bool ObjectFile::create(const std::string& name) {
    // Closing first flushes any previously open file, and failed_ is reset afterwards so an
    // earlier failure does not carry over.
    close();
    failed_ = false;
    buf_.clear();
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

void ObjectFile::line(std::string_view s) {
    buf_.append(s);
    buf_.push_back('\n');
    if (buf_.size() >= kSpill) flush();
}

bool ObjectFile::flush() {
    if (fd_ < 0) { buf_.clear(); return !failed_; }
    size_t done = 0;
    // Partial writes advance done and retry, EINTR retries, and a zero return or any other error
    // stops the loop. The buffer is cleared either way.
    while (done < buf_.size() && !failed_) {
        ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else failed_ = true;
    }
    buf_.clear();
    return !failed_;
}

bool ObjectFile::close() {
    if (fd_ < 0) return !failed_;
    flush();
    // A failing close also counts as a write failure, and setting fd_ to -1 makes a later close or
    // flush report only failed_.
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
}

}  // namespace as
