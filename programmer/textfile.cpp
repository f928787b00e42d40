// Line reading for the S-record files (see textfile.h).
#include "programmer/textfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace prog {

namespace {

std::string causeOf(int err) {
    switch (err) {
        case ENOENT: return "File not found";
        case ENOTDIR: return "Path not found";
        case EACCES:
        case EPERM:
        case EISDIR: return "Permission denied";
        case ENAMETOOLONG: return "Bad file name";
        default: return std::strerror(err);
    }
}

}  // namespace

bool TextFile::open(const std::string& name, std::string& error) {
    close();
    if (name.empty()) {
        error = "Bad file name";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        error = causeOf(EISDIR);
        return false;
    }
    f_ = std::fopen(name.c_str(), "rb");
    if (!f_) {
        error = causeOf(errno);
        return false;
    }
    return true;
}

bool TextFile::readLine(std::string& line) {
    line.clear();
    if (!f_) return false;
    int c = std::fgetc(f_);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        line += char(c);
        c = std::fgetc(f_);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void TextFile::rewind() {
    if (f_) std::rewind(f_);
}

void TextFile::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

}  // namespace prog
