// The host side of the model's disks: which drive letters exist and where
// they lie on the host, and the few host file operations that the DOS
// services and the record manager need. Chosen at reset, like the clock and
// the front end; tests map C: onto a temporary directory.
//
// Paths given to a FileSystem are host paths. Turning a DOS path (drive,
// current directory, backslashes, short aliases) into one is the DOS layer's
// job; a FileSystem only says what the host answered, in DOS terms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// How a host operation ended, in DOS terms: success, a DOS error code (2 file
// not found, 3 path not found, 5 access denied, ...), or a critical error (a
// failing device: code 12, general failure).
struct FsStatus {
    enum Kind : uint8_t { Ok, DosError, Critical };
    Kind kind = Ok;
    uint8_t code = 0;

    bool ok() const { return kind == Ok; }
    static FsStatus success() { return {}; }
    static FsStatus dos(uint8_t code) { return {DosError, code}; }
    static FsStatus critical(uint8_t code) { return {Critical, code}; }
};

// DOS error codes the file services give.
namespace doserr {
inline constexpr uint8_t kFileNotFound = 2;
inline constexpr uint8_t kPathNotFound = 3;
inline constexpr uint8_t kAccessDenied = 5;
inline constexpr uint8_t kInvalidDrive = 15;
inline constexpr uint8_t kCurrentDirectory = 16;  // removing the current directory
inline constexpr uint8_t kNoMoreFiles = 18;
inline constexpr uint8_t kSharingViolation = 32;  // another program holds the file
inline constexpr uint8_t kFailedOnCritical = 83;  // the critical-error handler answered fail
}  // namespace doserr

// Critical-error codes (the low byte of DI in the 24h handler).
namespace criterr {
inline constexpr uint8_t kDriveNotReady = 2;
inline constexpr uint8_t kGeneralFailure = 12;
}  // namespace criterr

// Maps a Linux errno onto a DOS outcome (EIO is a critical error).
FsStatus statusOfErrno(int err);

enum class DriveKind { Mapped, NoDisk, Invalid };

// One host directory entry, as the host tells it.
struct HostEntry {
    std::string name;             // the host's own name
    bool directory = false;       // a directory (a link to one is not a directory here)
    bool linkToDirectory = false; // a symbolic link to a directory: listed, never followed
    bool link = false;            // a symbolic link (to a file it reads as the file)
    uint64_t device = 0, inode = 0;  // the host's identity of what the name leads to
    bool readOnly = false;        // this process may not write it
    uint64_t size = 0;
    int64_t modified = 0;         // seconds since the epoch
};

// Which file the host holds behind an open one: its device and inode, and
// whether a name still leads to it (a file renamed over or removed has none).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool named = true;
    bool operator<(const FileIdentity& o) const {
        return device != o.device ? device < o.device : inode < o.inode;
    }
};

// A file opened on the host. Reads and writes at offsets; sync() returns
// once the data is on the disk.
class HostFile {
public:
    virtual ~HostFile() = default;
    virtual FsStatus read(uint64_t offset, void* buf, size_t n, size_t& got) = 0;
    virtual FsStatus write(uint64_t offset, const void* buf, size_t n) = 0;
    virtual FsStatus size(uint64_t& bytes) = 0;
    virtual FsStatus truncate(uint64_t bytes) = 0;
    virtual FsStatus sync() = 0;
    // Holds the file against other holders, in this process or another, until
    // it is closed: exclusive for a writer, shared among readers. Never waits:
    // a file held otherwise gives DOS error 32. A host without locks holds
    // nothing and succeeds.
    virtual FsStatus hold(bool exclusive) {
        (void)exclusive;
        return FsStatus::success();
    }
    // The host's identity of the file; false when the host gives none.
    virtual bool identity(FileIdentity& id) {
        (void)id;
        return false;
    }
};

enum class OpenMode {
    Read,       // an existing file, read only
    ReadWrite,  // an existing file
    CreateNew,  // a new file, read and write; fails (access denied) if the name exists
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Drive numbers: 1 = A:, 2 = B:, 3 = C:, ...
    virtual DriveKind drive(int number) const = 0;
    // The host directory that is a mapped drive's root.
    virtual std::string root(int number) const = 0;
    // Where the drive's current directory starts (a directory inside its root).
    virtual std::string startDirectory(int number) const = 0;

    // The entries of a host directory, "." and ".." left out, in no order.
    virtual FsStatus list(const std::string& dir, std::vector<HostEntry>& out) = 0;
    // One entry, without following a final symbolic link to a directory.
    virtual FsStatus stat(const std::string& path, HostEntry& out) = 0;
    virtual FsStatus makeDirectory(const std::string& path) = 0;
    virtual FsStatus removeDirectory(const std::string& path) = 0;
    virtual FsStatus open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>& file) = 0;
    // Puts `from` in place of `to` in one step (a crash leaves one or the other).
    virtual FsStatus rename(const std::string& from, const std::string& to) = 0;
    // Gives `from` the name `to` only if no file has that name (else DOS
    // error 5, nothing changed). A host that cannot do it in one step looks,
    // then renames.
    virtual FsStatus renameNew(const std::string& from, const std::string& to) {
        HostEntry e;
        FsStatus s = stat(to, e);
        if (s.ok()) return FsStatus::dos(doserr::kAccessDenied);
        if (s.kind != FsStatus::DosError || s.code != doserr::kFileNotFound) return s;
        return rename(from, to);
    }
    virtual FsStatus remove(const std::string& path) = 0;
    // Makes a rename or a new name in the directory durable.
    virtual FsStatus syncDirectory(const std::string& dir) = 0;
};

// The Linux file system: C: is `root` (by default the Linux root) and its
// current directory starts in `start` (by default the process's working
// directory at the time the model first uses C:); A: and B: are drives with
// no disk in them; other letters are invalid. The process's own working
// directory is never changed.
class HostFileSystem final : public FileSystem {
public:
    HostFileSystem();
    HostFileSystem(std::string root, std::string start);

    DriveKind drive(int number) const override;
    std::string root(int number) const override;
    std::string startDirectory(int number) const override;
    FsStatus list(const std::string& dir, std::vector<HostEntry>& out) override;
    FsStatus stat(const std::string& path, HostEntry& out) override;
    FsStatus makeDirectory(const std::string& path) override;
    FsStatus removeDirectory(const std::string& path) override;
    FsStatus open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>& file) override;
    FsStatus rename(const std::string& from, const std::string& to) override;
    FsStatus renameNew(const std::string& from, const std::string& to) override;
    FsStatus remove(const std::string& path) override;
    FsStatus syncDirectory(const std::string& dir) override;

    static constexpr int kDriveC = 3;

private:
    std::string root_;
    std::string start_;
};

}  // namespace pc
