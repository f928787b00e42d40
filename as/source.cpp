// Block reader for source files.
#include "as/source.h"

#include "as/bytescan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace as {

namespace {
constexpr size_t kBlock = 1 << 18;
constexpr size_t kWindow = SourceFile::kRoom + 2;   // bytes looked at for one line
constexpr size_t kSlack = kWindow;          // readable bytes after the data, for 16-byte scans
}  // namespace

bool SourceFile::open(const std::string& name) {
    close();
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        close();
        return false;
    }
    buf_.assign(kBlock + kSlack, '\0');
    pos_ = end_ = 0;
    eof_ = ended_ = read_failed_ = false;
    return true;
}

void SourceFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Keeps at least kRoom + 2 bytes ahead of pos_ unless the file ends sooner.
bool SourceFile::fill() {
    if (end_ - pos_ >= kRoom + 2 || eof_) return true;
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < kRoom + 2 && !eof_) {
        ssize_t n = ::read(fd_, buf_.data() + end_, kBlock - end_);
        if (n > 0) end_ += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else {
            if (n < 0) read_failed_ = true;
            eof_ = true;
        }
    }
    return true;
}

bool SourceFile::next_line(char* line, int& length) {
    cut_ = false;
    if (ended_ || fd_ < 0) return false;
    fill();
    const char* p = buf_.data() + pos_;
    size_t avail = end_ - pos_;
    if (avail == 0) { ended_ = true; return false; }

    // The usual line: a line end within 127 bytes and no Ctrl-Z or NUL before
    // it. One scan finds the first of the three; anything else takes the
    // general path below.
    size_t window = std::min(avail, kWindow);
    for (size_t i = 0; i < window; i += 16) {
        if (uint32_t bits = bytes_equal_any(p + i, '\n', 0x1A, '\0')) {
            size_t k = i + static_cast<size_t>(__builtin_ctz(bits));
            if (k < window && k <= kRoom && p[k] == '\n') {
                size_t len = k > 0 && p[k - 1] == '\r' ? k - 1 : k;
                pos_ += k + 1;
                copy_line(line, p, len);
                length = static_cast<int>(len);
                return true;
            }
            break;
        }
    }
    return next_line_general(p, avail, line, length);
}

// Drops the bytes up to and including the next line end, reading on as far
// as that takes; a Ctrl-Z among them ends the file.
void SourceFile::skip_rest_of_line() {
    for (;;) {
        const char* p = buf_.data() + pos_;
        size_t avail = end_ - pos_;
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', avail));
        size_t before = nl ? static_cast<size_t>(nl - p) : avail;
        if (std::memchr(p, 0x1A, before)) {
            ended_ = true;
            return;
        }
        if (nl) {
            pos_ += before + 1;
            return;
        }
        pos_ = end_;
        if (eof_) return;
        fill();
    }
}

// Long lines, Ctrl-Z, NUL bytes and a last line without a line end.
bool SourceFile::next_line_general(const char* p, size_t avail, char* line, int& length) {
    size_t window = std::min(avail, kWindow);
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', window));
    size_t before = nl ? static_cast<size_t>(nl - p) : window;
    size_t len = 0, used = 0;
    if (const void* z = std::memchr(p, 0x1A, std::min(before, kRoom))) {
        len = static_cast<size_t>(static_cast<const char*>(z) - p);
        ended_ = true;
        if (len == 0) return false;
        used = len;
    } else if (nl && before <= kRoom) {
        len = before;
        if (len > 0 && p[len - 1] == '\r') --len;
        used = before + 1;
    } else if (nl && before == kRoom + 1 && p[kRoom] == '\r') {
        len = kRoom;                       // 126 characters, then CR LF
        used = kRoom + 2;
    } else if (!nl && avail <= kRoom) {
        len = used = avail;                // last line without a line end
    } else {
        len = used = kRoom;                // the rest of the line is dropped
        cut_ = true;
    }
    pos_ += used;
    if (const void* zero = std::memchr(p, '\0', len)) len = static_cast<size_t>(static_cast<const char*>(zero) - p);
    std::memcpy(line, p, len);
    line[len] = '\0';
    length = static_cast<int>(len);
    if (cut_) skip_rest_of_line();
    return true;
}

}  // namespace as
