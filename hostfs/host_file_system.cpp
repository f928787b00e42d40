// The Linux file system behind the model's drives (see file_system.h).
// Plain POSIX calls; every failure comes back as a DOS outcome.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "hostfs/file_system.h"

namespace pc {

// An err of 0 gives success, so callers can pass an errno they saved even when the call succeeded.
FsStatus statusOfErrno(int err) {
    switch (err) {
        case 0: return FsStatus::success();
        case ENOENT: return FsStatus::dos(doserr::kFileNotFound);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return FsStatus::dos(doserr::kPathNotFound);
        case EIO: return FsStatus::critical(criterr::kGeneralFailure);
        // Any errno not listed becomes access denied.
        default: return FsStatus::dos(doserr::kAccessDenied);  // EACCES, EPERM, EEXIST, ENOTEMPTY, EROFS, ...
    }
}

namespace {

// Has to be called right after the failing call, before anything else can change errno.
FsStatus lastError() { return statusOfErrno(errno); }

class PosixFile final : public HostFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    FsStatus read(uint64_t offset, void* buf, size_t n, size_t& got) override {
        got = 0;
        // pread may return fewer bytes than asked, so it loops, and retries on EINTR.
        while (got < n) {
            ssize_t r = ::pread(fd_, static_cast<char*>(buf) + got, n - got, off_t(offset + got));
            if (r < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            // End of file ends the read early, which is still a success: the caller sees got < n.
            if (r == 0) break;
            got += size_t(r);
        }
        return FsStatus::success();
    }
    FsStatus write(uint64_t offset, const void* buf, size_t n) override {
        size_t done = 0;
        // pwrite may write only part of the buffer, so it loops until every byte is written.
        while (done < n) {
            ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            done += size_t(r);
        }
        return FsStatus::success();
    }
    FsStatus size(uint64_t& bytes) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return lastError();
        bytes = uint64_t(st.st_size);
        return FsStatus::success();
    }
    FsStatus truncate(uint64_t bytes) override {
        return ::ftruncate(fd_, off_t(bytes)) == 0 ? FsStatus::success() : lastError();
    }
    FsStatus sync() override { return ::fsync(fd_) == 0 ? FsStatus::success() : lastError(); }
    // flock() holds the open file description, so two opens in one process
    // exclude each other as two processes do.
    FsStatus hold(bool exclusive) override {
        for (;;) {
            // LOCK_NB means it never waits: a conflicting holder gives EWOULDBLOCK, which becomes
            // DOS error 32.
            if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return FsStatus::success();
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK) return FsStatus::dos(doserr::kSharingViolation);
            return lastError();
        }
    }
    bool identity(FileIdentity& id) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return false;
        // A link count of 0 means no name leads to the file any more (removed or renamed over).
        id = FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), st.st_nlink > 0};
        return true;
    }

private:
    int fd_;
};

std::string workingDirectory() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    // Falls back to "/" when the working directory cannot be found.
    return ec ? std::string("/") : p.string();
}

}  // namespace

// With an empty start, startDirectory falls back to the working directory.
HostFileSystem::HostFileSystem() : HostFileSystem("/", std::string()) {}

HostFileSystem::HostFileSystem(std::string root, std::string start)
    : root_(std::move(root)), start_(std::move(start)) {}

DriveKind HostFileSystem::drive(int number) const {
    // Only C: is mapped. A: and B: report no disk, and every other number is invalid.
    if (number == 1 || number == 2) return DriveKind::NoDisk;
    return number == kDriveC ? DriveKind::Mapped : DriveKind::Invalid;
}

std::string HostFileSystem::root(int number) const { return number == kDriveC ? root_ : std::string(); }

std::string HostFileSystem::startDirectory(int number) const {
    if (number != kDriveC) return std::string();
    // The working directory is read on each call, not cached here.
    return start_.empty() ? workingDirectory() : start_;
}

FsStatus HostFileSystem::list(const std::string& dir, std::vector<HostEntry>& out) {
    out.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return lastError();
    // readdir returns null both at the end and on error. Clearing errno first tells the two apart.
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        HostEntry h;
        // An entry whose stat fails, for instance one removed meanwhile, is left out.
        if (stat(dir + "/" + name, h).ok()) out.push_back(std::move(h));
        // A failed stat of an entry leaves errno set. Clearing it keeps that from becoming the
        // listing's status.
        errno = 0;
    }
    int err = errno;
    ::closedir(d);
    return statusOfErrno(err);
}

FsStatus HostFileSystem::stat(const std::string& path, HostEntry& out) {
    struct stat st {};
    // lstat, so that a final symbolic link is not followed.
    if (::lstat(path.c_str(), &st) != 0) return lastError();
    out = HostEntry{};
    out.name = std::filesystem::path(path).filename().string();
    if (S_ISLNK(st.st_mode)) {
        out.link = true;
        struct stat target {};
        // For a dangling link ::stat fails, and the entry describes the link itself.
        if (::stat(path.c_str(), &target) == 0) {
            if (S_ISDIR(target.st_mode)) out.linkToDirectory = true;
            else st = target;  // a link to a file reads as the file
        }
    }
    out.directory = S_ISDIR(st.st_mode);
    // A link to a directory is never read-only. access() follows links, so a link to a file is
    // judged by its target.
    out.readOnly = !out.linkToDirectory && ::access(path.c_str(), W_OK) != 0;
    // Directories report size 0.
    out.size = out.directory ? 0 : uint64_t(st.st_size);
    out.modified = int64_t(st.st_mtime);
    out.device = uint64_t(st.st_dev);
    out.inode = uint64_t(st.st_ino);
    return FsStatus::success();
}

FsStatus HostFileSystem::makeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? FsStatus::success() : lastError();
}

FsStatus HostFileSystem::removeDirectory(const std::string& path) {
    return ::rmdir(path.c_str()) == 0 ? FsStatus::success() : lastError();
}

FsStatus HostFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>& file) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
        // O_EXCL makes an existing name fail with EEXIST, which statusOfErrno turns into access
        // denied.
        case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return lastError();
    struct stat st {};
    // Opening a directory read-only succeeds on Linux, so a directory is refused here with access
    // denied.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return FsStatus::dos(doserr::kAccessDenied);
    }
    file = std::make_unique<PosixFile>(fd);
    return FsStatus::success();
}

FsStatus HostFileSystem::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? FsStatus::success() : lastError();
}

// In one step where the file system can; else a hard link, which fails on
// an existing name just as well, then the old name goes.
FsStatus HostFileSystem::renameNew(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE fails with EEXIST, which becomes access denied, when `to` exists. EINVAL or
    // ENOSYS means the flag is unsupported, so it falls back to a hard link.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return FsStatus::success();
    if (errno != EINVAL && errno != ENOSYS) return lastError();
    // link fails with EEXIST when `to` exists, so an existing file is never replaced.
    if (::link(from.c_str(), to.c_str()) != 0) return lastError();
    ::unlink(from.c_str());
    return FsStatus::success();
}

FsStatus HostFileSystem::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? FsStatus::success() : lastError();
}

FsStatus HostFileSystem::syncDirectory(const std::string& dir) {
    // The directory is opened read-only just so that it can be fsynced.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastError();
    int r = ::fsync(fd);
    // errno is saved before close can change it.
    int err = errno;
    ::close(fd);
    return r == 0 ? FsStatus::success() : statusOfErrno(err);
}

}  // namespace pc
