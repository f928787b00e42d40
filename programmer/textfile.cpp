// Line reading for the S-record files (see textfile.h).
#include "programmer/textfile.h"

#include "dos/dos_files.h"
#include "pc/machine.h"

namespace prog {

namespace {

// Bytes read from the file at each refill of the buffer.
constexpr size_t kChunk = 4096;

// Critical errors become either "Disk not ready" or "Device I/O error"; other codes outside the
// three named ones all become "Bad file name".
std::string causeOf(pc::FsStatus st) {
    if (st.kind == pc::FsStatus::Critical)
        return st.code == pc::criterr::kDriveNotReady ? "Disk not ready" : "Device I/O error";
    switch (st.code) {
        case pc::doserr::kFileNotFound: return "File not found";
        case pc::doserr::kPathNotFound: return "Path not found";
        case pc::doserr::kAccessDenied: return "Permission denied";
        default: return "Bad file name";  // an invalid drive and the like
    }
}

}  // namespace

bool TextFile::open(const std::string& name, std::string& error) {
    // Closing first means a failed open leaves isOpen false and the position back at the start.
    close();
    // An empty name or one holding a NUL is refused before the file layer sees it.
    if (name.empty() || name.find('\0') != std::string::npos) {
        error = "Bad file name";
        return false;
    }
    pc::FsStatus st = pc::openFile(pc::machine(), name, pc::OpenMode::Read, f_);
    if (!st.ok()) {
        f_.reset();
        error = causeOf(st);
        return false;
    }
    return true;
}

int TextFile::next() {
    // On an empty buffer the offset moves past the bytes just used, keeping offset_ the file
    // position of buf_[0]; after rewind the buffer is empty, so reading restarts at 0.
    if (pos_ == buf_.size()) {
        if (!f_) return -1;
        offset_ += buf_.size();
        buf_.resize(kChunk);
        size_t got = 0;
        // A failed read is treated as end of file.
        if (!f_->read(offset_, buf_.data(), kChunk, got).ok()) got = 0;
        buf_.resize(got);
        pos_ = 0;
        if (got == 0) return -1;
    }
    // The cast keeps bytes 80h to FFh positive, so none can be mistaken for the -1 end mark.
    return static_cast<unsigned char>(buf_[pos_++]);
}

bool TextFile::readLine(std::string& line) {
    line.clear();
    int c = next();
    // False only when no byte at all is left; a blank line before the end still gives true with an
    // empty line.
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
        line += char(c);
        c = next();
    }
    // Also removes a CR ending the last line when no LF follows, since the loop then stops on -1.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The file stays open; the next read refills from offset 0.
void TextFile::rewind() {
    offset_ = 0;
    buf_.clear();
    pos_ = 0;
}

void TextFile::close() {
    f_.reset();
    rewind();
}

}  // namespace prog
