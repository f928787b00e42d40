/*
 * Turns bytes read from a part into a file. formatOf picks the format from the extension, and
 * s19Text builds S0, S1 and S9 records. writeImageFile puts the text or the raw bytes in a
 * temporary file beside the target, syncs it and renames it over the target, so a failure leaves
 * the old file as it was. perDeviceName derives one output name per device when several are read
 * at once.
 */
#include "hc11prog/image.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace hc11prog {

namespace fs = std::filesystem;

Format formatOf(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // Lowercased first, so ".S19" and ".Bin" match too.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".s19" || ext == ".srec" || ext == ".mot" || ext == ".s") return Format::S19;
    if (ext == ".bin") return Format::Bin;
    return Format::Unknown;
}

namespace {

// The count byte is n + 3: the two address bytes, the data and the checksum. The checksum is the
// ones' complement of the low byte of the sum of count, address and data, so an S9 with no data
// has sum 3 and reads "S9030000FC".
std::string record(char kind, uint16_t address, const uint8_t* data, size_t n) {
    char text[8];
    unsigned sum = unsigned(n + 3) + (address >> 8) + (address & 0xFF);
    std::string out = std::string("S") + kind;
    std::snprintf(text, sizeof text, "%02X%04X", unsigned(n + 3), unsigned(address));
    out += text;
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        out += text;
        sum += data[i];
    }
    std::snprintf(text, sizeof text, "%02X\n", ~sum & 0xFF);
    return out + text;
}

}  // namespace

std::string s19Text(uint16_t first, const std::vector<uint8_t>& bytes) {
    static const uint8_t header[] = {'h', 'c', '1', '1', 'p', 'r', 'o', 'g'};
    std::string out = record('0', 0, header, sizeof header);
    // Records of 32 bytes each; 70 bytes from $1000 give S1 records at $1000, $1020 and $1040, the
    // last one holding 6 bytes.
    for (size_t at = 0; at < bytes.size(); at += 32)
        out += record('1', uint16_t(first + at), bytes.data() + at, std::min<size_t>(32, bytes.size() - at));
    return out + record('9', 0, nullptr, 0);
}

bool writeImageFile(const std::string& path, Format format, uint16_t first, const std::vector<uint8_t>& bytes,
                    std::string& error) {
    const std::string text = format == Format::S19 ? s19Text(first, bytes) : std::string(bytes.begin(), bytes.end());
    fs::path target(path);
    // The temporary file sits in the target's own directory, under a dot-prefixed name, so the
    // rename stays within one filesystem and replaces the target in a single step.
    std::string tmp = (target.parent_path().empty() ? fs::path(".") : target.parent_path()).string() + "/." +
                      target.filename().string() + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        error = path + ": cannot create a temporary file beside it: " + strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += size_t(w);
    }
    // mkstemp creates the file readable by its owner only, so the mode is widened before the
    // rename.
    if (ok) ok = fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    // errno is saved before close, which may overwrite it.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = path + ": cannot write: " + strerror(saved) + " (the file was left as it was)";
    }
    return ok;
}

std::string perDeviceName(const std::string& path, const std::string& device) {
    fs::path p(path);
    std::string base = fs::path(device).filename().string();
    return (p.parent_path() / (p.stem().string() + "-" + base + p.extension().string())).string();
}

}  // namespace hc11prog
