// The DOS file layer of the model: drives, current directories, DOS paths
// turned into host paths, directory listings and searches. Everything in the
// kit that opens a file or looks at a directory comes through here.
//
// Drives are numbered 1 = A:, 2 = B:, 3 = C:, ... as the FileSystem says
// which exist. The current drive starts as C:. Each drive keeps its own
// current directory, held by the model (the process's own never changes); a
// drive's starts where the FileSystem says, the first time it is used after
// a reset. A current directory is at most 63 characters as DOS names: when
// the start directory lies deeper below the FileSystem's root, the drive's
// root is the highest directory above it from which it fits.
//
// A DOS path: an optional drive letter and colon, then names separated by
// '\' or '/'; a leading separator starts at the drive's root, otherwise at
// its current directory. "." stays, ".." goes up (at the root it fails:
// path not found). A name is the host name in any case or the DOS name the
// listing shows (an alias for a long or case-colliding name; see
// dos_names.h). Links to directories are listed as directories but never
// entered, so no path leaves the drive's mapping. A path is cut at its first
// zero byte. An empty name (a doubled separator, "A\\B") makes a path not
// found; one separator may follow the last name, which must then be a
// directory.
//
// Listings: "." and ".." first (not in the root), the other entries sorted
// by DOS name. Attributes: directories 10h, files 20h, plus 02h (hidden) for
// a name that starts with a full stop and 01h (read-only) for what this
// process may not write. There are no volume labels.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/machine_dos.h"
#include "hostfs/file_system.h"
#include "pc/types.h"

namespace pc {

class Machine;

namespace dosattr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace dosattr

// The longest directory path (after "C:\") that can be made or made current.
inline constexpr size_t kMaxDirectoryPath = 63;

// One entry of a listing.
struct DosEntry {
    std::string host;  // the host's name ("." and ".." for those two)
    std::string name;  // the DOS name shown
    uint8_t attr = 0;
    uint64_t size = 0;
    int64_t modified = 0;     // seconds since the epoch
    bool enterable = false;   // a directory that can be entered (not a link)
};

class DosFiles {
public:
    explicit DosFiles(Machine& m);

    int currentDrive() const { return current_; }
    // Makes a drive current; false (nothing changes) for an invalid one. A
    // drive with no disk can be selected; using it is a critical error.
    bool selectDrive(int drive);
    // The number of drive letters (at least 5, as DOS's default LASTDRIVE).
    int lastDrive() const;

    // The current directory of a drive (0 = the current drive) without the
    // drive or a leading backslash: "" in the root, "SUB\DIR" below it.
    FsStatus currentDirectory(int drive, std::string& path);
    FsStatus changeDirectory(std::string_view dosPath);
    FsStatus makeDirectory(std::string_view dosPath);
    FsStatus removeDirectory(std::string_view dosPath);
    // See resolvePath below.
    FsStatus resolve(std::string_view dosPath, std::string& hostPath, bool mayNotExist);

    // A search: the entries of the search path's directory that match its last name
    // (wildcards, or one name as in a path) and the attribute mask (normal
    // files always; hidden, system and directory entries only when asked),
    // taken at once and kept under an id. No match: error 18.
    FsStatus findFirst(std::string_view searchPath, uint8_t attrMask, uint32_t& id);
    // Entry `index` of a search, or nullptr past its end or for a search
    // no longer kept (the last kSearchesKept are).
    const DosEntry* searchEntry(uint32_t id, uint32_t index) const;
    static constexpr size_t kSearchesKept = 16;

    // The drive the last operation reached (for the critical-error handler).
    int driveUsed() const { return driveUsed_; }
    // Where find first/next write their entries (function 1Ah).
    FarPtr dta;

private:
    struct Location {
        int drive = 0;
        std::vector<std::string> host;   // host names below the drive's root
        std::vector<std::string> shown;  // their DOS names
    };
    struct Walked {
        Location at;
        bool exists = false;  // the last name exists (else it is a name to create)
        DosEntry last;        // what it is, when it exists
        bool named = false;   // the path named something past its drive
        bool asDirectory = false;  // a separator followed its last name
    };
    struct Drive {
        std::string root;  // the host directory that is the drive's root
        Location cwd;
    };
    FsStatus checkDrive(int drive);
    Drive& mounted(int drive);
    Location& cwd(int drive) { return mounted(drive).cwd; }
    std::string shownIn(const std::string& hostDir, const std::string& name);
    std::string hostPathOf(const Location& l);
    static std::string joined(const std::vector<std::string>& names);
    FsStatus entries(const Location& dir, bool withDots, std::vector<DosEntry>& out);
    FsStatus walk(std::string_view dosPath, bool mayNotExist, Walked& w);

    Machine& m_;
    int current_ = 3;
    int driveUsed_ = 3;
    std::map<int, Drive> drives_;
    struct Search {
        uint32_t id;
        std::vector<DosEntry> entries;
    };
    std::deque<Search> searches_;
    uint32_t nextId_ = 1;
};

// The host path a DOS path names on a mapped drive. Errors: 15 invalid
// drive, critical 2 for a drive with no disk, 3 when a directory on the way
// is missing or cannot be entered (or ".." climbs above the root), 2 when the
// last name is missing. With mayNotExist the last name may be missing (a name
// to create); it must then be a valid 8.3 name (else 3) and is kept as
// written. Names found come back as the host spells them.
FsStatus resolvePath(Machine& m, std::string_view dosPath, std::string& hostPath, bool mayNotExist);
// Resolves a DOS path and opens the host file (Read and ReadWrite need it to
// exist; CreateNew refuses an existing name with 5). The caller owns the file.
FsStatus openFile(Machine& m, std::string_view dosPath, OpenMode mode, std::unique_ptr<HostFile>& file);

// The interrupt 21h functions of this layer, rows of the table in
// dos_services.cpp. Each takes and gives registers as DOS does; a failure
// sets carry with the error in AX; a critical error first goes through the
// 24h vector (retry runs the function again, any other answer fails it with
// error 83). A path longer than 255 characters (no zero byte in its first
// 256) fails with error 3 and nothing is done.
namespace dosfn {
void selectDisk(Machine& m, Regs& r);        // 0Eh  DL drive (0 = A:) -> AL drives
void currentDisk(Machine& m, Regs& r);       // 19h  -> AL drive (0 = A:)
void setDta(Machine& m, Regs& r);            // 1Ah  DS:DX
void makeDirectory(Machine& m, Regs& r);     // 39h  DS:DX path
void removeDirectory(Machine& m, Regs& r);   // 3Ah  DS:DX path
void changeDirectory(Machine& m, Regs& r);   // 3Bh  DS:DX path
void currentDirectory(Machine& m, Regs& r);  // 47h  DL drive (0 = current), DS:SI 64 bytes
void findFirst(Machine& m, Regs& r);         // 4Eh  CX attributes, DS:DX pattern
void findNext(Machine& m, Regs& r);          // 4Fh
}  // namespace dosfn

// The disk transfer area as find first/next fill it. Bytes 00h-14h are the
// search's own: the drive at 00h, the search id at 01h and the index of the
// next entry at 05h (both 32-bit).
namespace dta {
inline constexpr uint16_t kDrive = 0x00;
inline constexpr uint16_t kSearchId = 0x01;
inline constexpr uint16_t kNextIndex = 0x05;
inline constexpr uint16_t kAttribute = 0x15;
inline constexpr uint16_t kTime = 0x16;
inline constexpr uint16_t kDate = 0x18;
inline constexpr uint16_t kSize = 0x1A;
inline constexpr uint16_t kName = 0x1E;
inline constexpr uint16_t kNameSize = 13;
}  // namespace dta

}  // namespace pc
