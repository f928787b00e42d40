// SEARCHVO (see dir_search.h).
//
// A depth-first walk that needs no DOS search to survive a change of
// directory: one counter per level says which subdirectory (1-based, in
// listing order) to enter next, and a directory is listed again from its
// first entry after every return from one of its subdirectories.
#include <array>
#include <optional>

#include "toolkit/dirop.h"
#include "toolkit/findfile.h"
#include "util/dir_search.h"

namespace util {

namespace {

constexpr int kDeepest = 63;
constexpr int16_t kNotFound = 2;
constexpr int16_t kDirectoryBit = 0x10;
constexpr int16_t kFileNotFound = 256 + 2;
constexpr int16_t kNoMoreFiles = 256 + 18;

const std::string kZero(1, '\0');

std::string cutAtZero(const std::string& s) { return s.substr(0, s.find('\0')); }

// The current directory of a drive (0 = the current one); drive receives
// the current drive.
std::string currentDirectory(int16_t& drive, int16_t& result) {
    std::string path(65, ' ');
    tk::DIROP(1, drive, path, result);
    return cutAtZero(path);
}

// Changes the current directory (and drive when drive is not 0).
int16_t changeTo(int16_t drive, const std::string& path) {
    int16_t result = 0;
    std::string p = path + kZero;
    tk::DIROP(2, drive, p, result);
    return result;
}

}  // namespace

void SEARCHVO(int16_t& drive, const std::string& pattern, int16_t attr, std::string& found, int16_t& result) {
    std::array<int, kDeepest + 1> next;
    next.fill(1);
    int level = 0;

    int16_t startDrive = 0, ignored = 0;
    const std::string startDir = currentDirectory(startDrive, ignored);
    const int16_t named = drive;
    std::optional<std::string> namedDir;  // the named drive's directory, once read

    auto search = [&] {
        if (pattern.empty()) {
            found.clear();
            result = kNotFound;
            return;
        }
        if (named != 0) {
            int16_t d = named, r = 0;
            std::string dir = currentDirectory(d, r);
            if (r != 0) {
                found.clear();
                result = kNotFound;
                return;
            }
            namedDir = dir;
        }
        std::string root = "\\" + kZero;
        tk::DIROP(2, drive, root, ignored);
        const std::string filePattern = !pattern.empty() && pattern.back() == '\0' ? pattern : pattern + kZero;
        for (;;) {
            // Is it here?
            int16_t a = attr;
            std::string name(13, ' ');
            tk::FINDFILE(filePattern, a, name, 1, result);
            if (result == 0) {
                int16_t d = 0, r = 0;
                std::string here = currentDirectory(d, r);
                found = here.empty() ? "\\" : "\\" + here + "\\";
                return;
            }
            if (result != kFileNotFound && result != kNoMoreFiles) {
                found.clear();
                return;
            }
            // The next subdirectory to enter, climbing while a level has none left.
            bool entered = false;
            while (!entered) {
                int k = 0;
                int16_t listing = 0;
                for (int16_t func = 1; !entered && level < kDeepest; func = 2) {
                    int16_t da = kDirectoryBit;
                    std::string sub(13, ' ');
                    tk::FINDFILE("*.*" + kZero, da, sub, func, listing);
                    if (listing != 0) break;
                    std::string subName = cutAtZero(sub);
                    if (!(da & kDirectoryBit) || subName == "." || subName == "..") continue;
                    if (++k != next[size_t(level)]) continue;
                    ++next[size_t(level)];
                    // One that cannot be entered is passed over; its counter
                    // has moved on, so the listing goes on at this level.
                    if (changeTo(0, subName) == 0) entered = true;
                }
                if (entered) break;
                if (level == 0) {
                    found.clear();
                    result = kNotFound;
                    return;
                }
                changeTo(0, "..");
                next[size_t(level)] = 1;
                --level;
            }
            ++level;
        }
    };
    search();

    if (namedDir) changeTo(named, "\\" + *namedDir);
    changeTo(startDrive, "\\" + startDir);
}

}  // namespace util
