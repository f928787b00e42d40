// Drives, current directories, paths and searches of the DOS layer (see
// dos_files.h). The interrupt 21h side is in dos_file_services.cpp.
#include "dos/dos_files.h"

#include <algorithm>
#include <filesystem>

#include "pc/data_segment.h"
#include "dos/dos_names.h"
#include "pc/machine.h"

namespace pc {

namespace {

// Drive numbers run from 1 (A:) to this value (Z:); selectDrive, lastDrive and checkDrive all test
// against it.
constexpr int kLastLetter = 26;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// find gives npos when there is no zero byte, and min with size then keeps the whole view: "AB\0C"
// becomes "AB", "AB" stays "AB".
std::string_view cutAtZero(std::string_view s) { return s.substr(0, std::min(s.find('\0'), s.size())); }

// The names of a path after its drive and its leading separator. One
// separator may follow the last name; an empty name anywhere else (a doubled
// separator) makes the path invalid: false.
bool partsOf(std::string_view s, std::vector<std::string_view>& out) {
    // Traced on "A\\B": "A" is pushed and i moves to 2, where a separator sits, so j == i and the
    // path fails. On "A\" the loop ends with i past the end after pushing "A", so the trailing
    // separator is accepted. An empty view gives no names and true.
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && !isSeparator(s[j])) ++j;
        if (j == i) return false;
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return true;
}

// The length joined() would give for names[from..] without building it: {"AB","CDE"} from 0 is 2 +
// 3 + 1 = 6.
size_t joinedLength(const std::vector<std::string>& names, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < names.size(); ++i) n += names[i].size() + (i > from ? 1 : 0);
    return n;
}

// Adds '/' only when dir does not already end in one, so a root of "/" does not double it; an
// empty dir gives "/name".
std::string hostJoin(std::string dir, const std::string& name) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + name;
}

FsStatus pathNotFound() { return FsStatus::dos(doserr::kPathNotFound); }

}  // namespace

// The transfer area starts in the model's data segment, so find first/next can write before a
// program calls 1Ah.
DosFiles::DosFiles(Machine& m) : dta{m.dataSegment(), dseg::kDta}, m_(m) {}

bool DosFiles::selectDrive(int drive) {
    // A NoDisk drive passes this test; only Invalid or out-of-range numbers are refused.
    if (drive < 1 || drive > kLastLetter || m_.files().drive(drive) == DriveKind::Invalid) return false;
    current_ = drive;
    return true;
}

int DosFiles::lastDrive() const {
    // The highest drive that is not Invalid, raised to at least 5; gaps do not matter: with A:, C:
    // and H: mapped the answer is 8.
    int last = 5;
    for (int d = 1; d <= kLastLetter; ++d)
        if (m_.files().drive(d) != DriveKind::Invalid) last = std::max(last, d);
    return last;
}

FsStatus DosFiles::checkDrive(int drive) {
    // Set before any check so the 24h handler, which builds AL from driveUsed(), names this drive
    // even when the check fails.
    driveUsed_ = drive;
    if (drive < 1 || drive > kLastLetter) return FsStatus::dos(doserr::kInvalidDrive);
    switch (m_.files().drive(drive)) {
        case DriveKind::Mapped: return FsStatus::success();
        case DriveKind::NoDisk: return FsStatus::critical(criterr::kDriveNotReady);
        case DriveKind::Invalid: break;
    }
    return FsStatus::dos(doserr::kInvalidDrive);
}

DosFiles::Drive& DosFiles::mounted(int drive) {
    // A drive's state is built once on first use and kept in the map, whose references stay valid
    // as later drives are added.
    auto it = drives_.find(drive);
    if (it != drives_.end()) return it->second;
    // First use: the FileSystem's start directory, when it lies inside the
    // root, with each name as its parent's listing shows it.
    namespace fs = std::filesystem;
    const std::string fsRoot = m_.files().root(drive);
    fs::path root = fs::path(fsRoot).lexically_normal();
    fs::path rel = fs::path(m_.files().startDirectory(drive)).lexically_normal().lexically_relative(root);
    std::vector<std::string> host, shown;
    // An empty relative path or one starting with ".." means the start directory is not below the
    // root, and the drive starts in its root.
    if (!rel.empty() && *rel.begin() != "..") {
        std::string dir = fsRoot;
        for (const auto& p : rel) {
            std::string name = p.string();
            if (name.empty() || name == ".") continue;
            // Called before dir moves down, so the DOS name is taken from the parent's listing,
            // where its alias is decided.
            shown.push_back(shownIn(dir, name));
            host.push_back(name);
            dir = hostJoin(dir, name);
        }
    }
    // A DOS current directory is at most 63 characters: when the start
    // directory lies deeper, the drive's root moves down to the highest
    // directory above it from which its path fits, so that 47h always gives
    // the whole path and a program can come back to where it started.
    size_t below = 0;
    while (below < host.size() && joinedLength(shown, below) > kMaxDirectoryPath) ++below;
    // Traced with shown names of 40, 30 and 10 characters: 40 + 30 + 10 + 2 = 82 exceeds 63, so
    // below becomes 1; 30 + 10 + 1 = 41 fits, so the root gains the first name and the current
    // directory keeps the other two. If even the last name alone is too long, the start directory
    // itself becomes the root.
    Drive d;
    d.root = fsRoot;
    for (size_t i = 0; i < below; ++i) d.root = hostJoin(d.root, host[i]);
    d.cwd.drive = drive;
    d.cwd.host.assign(host.begin() + long(below), host.end());
    d.cwd.shown.assign(shown.begin() + long(below), shown.end());
    return drives_.emplace(drive, std::move(d)).first->second;
}

std::string DosFiles::shownIn(const std::string& hostDir, const std::string& name) {
    std::vector<HostEntry> raw;
    // Aliases depend on every name in the directory, so the whole listing is converted and the
    // matching index picked; a failed listing or a name not in it falls back to the upper-cased
    // name.
    if (m_.files().list(hostDir, raw).ok()) {
        std::vector<std::string> names;
        for (const auto& h : raw) names.push_back(h.name);
        std::vector<std::string> shown = dosname::displayNames(names);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return shown[i];
    }
    return dosname::upper(name);
}

std::string DosFiles::hostPathOf(const Location& l) {
    // mounted() may set up the drive here, so this is not a pure lookup.
    std::string p = mounted(l.drive).root;
    for (const auto& h : l.host) p = hostJoin(p, h);
    return p;
}

std::string DosFiles::joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) {
        if (!s.empty()) s += '\\';
        s += n;
    }
    return s;
}

FsStatus DosFiles::entries(const Location& dir, bool withDots, std::vector<DosEntry>& out) {
    out.clear();
    std::string hostDir = hostPathOf(dir);
    std::vector<HostEntry> raw;
    FsStatus st = m_.files().list(hostDir, raw);
    if (!st.ok()) return st;
    std::vector<std::string> hostNames;
    for (const auto& h : raw) hostNames.push_back(h.name);
    // shown[i] belongs to raw[i] by index, so display names must be computed before the sort below
    // reorders the entries.
    std::vector<std::string> shown = dosname::displayNames(hostNames);
    for (size_t i = 0; i < raw.size(); ++i) {
        const HostEntry& h = raw[i];
        DosEntry e;
        e.host = h.name;
        e.name = shown[i];
        // A link to a directory gets the directory attribute and size 0, but enterable stays
        // false, so walk never passes through it.
        bool dir = h.directory || h.linkToDirectory;
        e.attr = dir ? dosattr::kDirectory : dosattr::kArchive;
        if (h.readOnly) e.attr |= dosattr::kReadOnly;
        if (!h.name.empty() && h.name[0] == '.') e.attr |= dosattr::kHidden;
        e.size = dir ? 0 : h.size;
        e.modified = h.modified;
        e.enterable = h.directory;
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const DosEntry& a, const DosEntry& b) { return a.name < b.name; });
    // Inserted after sorting so "." and ".." stay first; the root has no parent and gets neither.
    if (withDots && !dir.host.empty()) {
        Location parent = dir;
        parent.host.pop_back();
        HostEntry self, up;
        m_.files().stat(hostDir, self);
        m_.files().stat(hostPathOf(parent), up);
        DosEntry dot{".", ".", dosattr::kDirectory, 0, self.modified, true};
        DosEntry dotdot{"..", "..", dosattr::kDirectory, 0, up.modified, true};
        out.insert(out.begin(), {dot, dotdot});
    }
    return FsStatus::success();
}

FsStatus DosFiles::walk(std::string_view dosPath, bool mayNotExist, Walked& w) {
    std::string_view s = cutAtZero(dosPath);
    int drive = current_;
    // Only a second-character colon marks a drive; a letter outside A-Z maps to 0, which
    // checkDrive refuses as an invalid drive.
    if (s.size() >= 2 && s[1] == ':') {
        char letter = char(dosname::upper(s.substr(0, 1))[0]);
        drive = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
        s.remove_prefix(2);
    }
    if (FsStatus st = checkDrive(drive); !st.ok()) return st;
    w = Walked{};
    // Measured after the drive is removed: "C:" names nothing, while "C:\" does.
    w.named = !s.empty();
    w.at = cwd(drive);
    if (!s.empty() && isSeparator(s[0])) {
        w.at = Location{drive, {}, {}};
        s.remove_prefix(1);
    }
    w.exists = true;
    // A path with no names, such as "" or "C:\", ends here as an existing, enterable directory.
    w.last = DosEntry{"", "", dosattr::kDirectory, 0, 0, true};  // the path names a directory so far

    std::vector<std::string_view> parts;
    if (!partsOf(s, parts)) return pathNotFound();
    // A separator after the last name says it is a directory.
    w.asDirectory = !parts.empty() && isSeparator(s.back());
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool final = i + 1 == parts.size();
        std::string_view part = parts[i];
        // "." and ".." are handled here and never looked up, since entries is called below without
        // the dot entries.
        if (part == "." || part == "..") {
            if (part == "..") {
                if (w.at.host.empty()) return pathNotFound();
                w.at.host.pop_back();
                w.at.shown.pop_back();
            }
            w.last = DosEntry{"", "", dosattr::kDirectory, 0, 0, true};
            continue;
        }
        // A wildcard in the last name of a path that must exist reports file not found (2);
        // anywhere else it is path not found (3).
        if (dosname::hasWildcards(part))
            return final && !mayNotExist ? FsStatus::dos(doserr::kFileNotFound) : pathNotFound();
        std::vector<DosEntry> list;
        FsStatus st = entries(w.at, false, list);
        // A DOS error from the listing becomes path not found, while a critical error passes
        // through unchanged for the 24h handler.
        if (!st.ok()) return st.kind == FsStatus::DosError ? pathNotFound() : st;
        std::vector<std::string> hostNames, shown;
        for (const auto& e : list) hostNames.push_back(e.host), shown.push_back(e.name);
        int idx = dosname::lookup(part, hostNames, shown);
        // A missing name fails with 3 when it is not last, or when it must exist and had a
        // trailing separator, otherwise with 2; a name to create must be 8.3 and keeps its
        // spelling on the host side.
        if (idx < 0) {
            if (!final) return pathNotFound();
            if (!mayNotExist) return w.asDirectory ? pathNotFound() : FsStatus::dos(doserr::kFileNotFound);
            if (!dosname::isShortName(part)) return pathNotFound();
            w.at.host.emplace_back(part);
            w.at.shown.push_back(dosname::upper(part));
            w.exists = false;
            return FsStatus::success();
        }
        const DosEntry& e = list[size_t(idx)];
        if ((!final || w.asDirectory) && !e.enterable) return pathNotFound();
        w.at.host.push_back(e.host);
        w.at.shown.push_back(e.name);
        w.last = e;
    }
    return FsStatus::success();
}

FsStatus DosFiles::resolve(std::string_view dosPath, std::string& hostPath, bool mayNotExist) {
    Walked w;
    FsStatus st = walk(dosPath, mayNotExist, w);
    // walk accepts a trailing separator on a missing name, so it is refused here.
    if (st.ok() && w.asDirectory && !w.exists) return pathNotFound();  // no file is named "NEW.DAT\"
    if (st.ok()) hostPath = hostPathOf(w.at);
    return st;
}

FsStatus DosFiles::currentDirectory(int drive, std::string& path) {
    if (drive == 0) drive = current_;
    if (FsStatus st = checkDrive(drive); !st.ok()) return st;
    path = joined(cwd(drive).shown);
    return FsStatus::success();
}

FsStatus DosFiles::changeDirectory(std::string_view dosPath) {
    Walked w;
    FsStatus st = walk(dosPath, false, w);
    // A missing last name reports 3, not 2, here and in removeDirectory and findFirst.
    if (st.kind == FsStatus::DosError && st.code == doserr::kFileNotFound) return pathNotFound();
    if (!st.ok()) return st;
    // Only the drive the path reached changes its current directory; the current drive stays as it
    // was. The length limit keeps 47h able to return the whole path.
    if (!w.named || !w.last.enterable || joined(w.at.shown).size() > kMaxDirectoryPath) return pathNotFound();
    cwd(w.at.drive) = w.at;
    return FsStatus::success();
}

FsStatus DosFiles::makeDirectory(std::string_view dosPath) {
    Walked w;
    FsStatus st = walk(dosPath, true, w);
    if (!st.ok()) return st;
    if (!w.named) return pathNotFound();
    // An existing name of any kind, file or directory, gives access denied (5).
    if (w.exists) return FsStatus::dos(doserr::kAccessDenied);
    if (joined(w.at.shown).size() > kMaxDirectoryPath) return pathNotFound();
    return m_.files().makeDirectory(hostPathOf(w.at));
}

FsStatus DosFiles::removeDirectory(std::string_view dosPath) {
    Walked w;
    FsStatus st = walk(dosPath, false, w);
    if (st.kind == FsStatus::DosError && st.code == doserr::kFileNotFound) return pathNotFound();
    if (!st.ok()) return st;
    if (!w.named || !w.last.enterable || joined(w.at.shown).size() > kMaxDirectoryPath) return pathNotFound();
    // Tested before the root check, so removing "\" while in the root reports the
    // current-directory error rather than 5.
    if (w.at.host == cwd(w.at.drive).host) return FsStatus::dos(doserr::kCurrentDirectory);
    if (w.at.host.empty()) return FsStatus::dos(doserr::kAccessDenied);  // the root stays
    return m_.files().removeDirectory(hostPathOf(w.at));
}

FsStatus DosFiles::findFirst(std::string_view searchPath, uint8_t attrMask, uint32_t& id) {
    std::string_view s = cutAtZero(searchPath);
    size_t sep = s.find_last_of("\\/");
    // "C:\DIR\*.TXT" splits into "C:\DIR\" and "*.TXT"; "C:*.*" into "C:" and "*.*"; a bare "*.*"
    // leaves an empty directory part, which walk treats as the current directory.
    size_t split = sep != std::string_view::npos ? sep + 1 : (s.size() >= 2 && s[1] == ':' ? 2 : 0);
    std::string_view dirPart = s.substr(0, split), pattern = s.substr(split);

    Walked w;
    FsStatus st = walk(dirPart, false, w);
    if (st.kind == FsStatus::DosError && st.code == doserr::kFileNotFound) return pathNotFound();
    if (!st.ok()) return st;
    if (!w.last.enterable) return pathNotFound();
    std::vector<DosEntry> list;
    st = entries(w.at, true, list);
    if (!st.ok()) return st.kind == FsStatus::DosError ? pathNotFound() : st;

    std::vector<DosEntry> found;
    auto wanted = [&](const DosEntry& e) {
        // Mask 0 admits a normal file (20h) but not a hidden one (22h); mask 10h admits
        // directories but not a hidden directory (12h). Read-only and archive never exclude, and a
        // mask of exactly 08h finds nothing.
        const uint8_t special = dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory;
        return attrMask != dosattr::kVolume && (e.attr & special & ~attrMask) == 0;
    };
    if (dosname::hasWildcards(pattern)) {
        for (auto& e : list)
            if (dosname::matches(pattern, e.name) && wanted(e)) found.push_back(std::move(e));
    } else if (!pattern.empty()) {
        std::vector<std::string> hostNames, shown;
        for (const auto& e : list) hostNames.push_back(e.host), shown.push_back(e.name);
        int idx = dosname::lookup(pattern, hostNames, shown);
        if (idx >= 0 && wanted(list[size_t(idx)])) found.push_back(list[size_t(idx)]);
    }
    if (found.empty()) return FsStatus::dos(doserr::kNoMoreFiles);
    // The matches are copied once, so later changes on disk do not affect find next; past
    // kSearchesKept the oldest search is dropped and its id then finds nothing.
    id = nextId_++;
    searches_.push_back({id, std::move(found)});
    if (searches_.size() > kSearchesKept) searches_.pop_front();
    return FsStatus::success();
}

const DosEntry* DosFiles::searchEntry(uint32_t id, uint32_t index) const {
    for (const auto& s : searches_)
        if (s.id == id) return index < s.entries.size() ? &s.entries[index] : nullptr;
    return nullptr;
}

FsStatus resolvePath(Machine& m, std::string_view dosPath, std::string& hostPath, bool mayNotExist) {
    return dosFiles(m).resolve(dosPath, hostPath, mayNotExist);
}

FsStatus openFile(Machine& m, std::string_view dosPath, OpenMode mode, std::unique_ptr<HostFile>& file) {
    std::string host;
    // Only CreateNew may name a missing file; an existing name also resolves here, so refusing it
    // is left to the FileSystem's open.
    FsStatus st = resolvePath(m, dosPath, host, mode == OpenMode::CreateNew);
    if (!st.ok()) return st;
    return m.files().open(host, mode, file);
}

}  // namespace pc
