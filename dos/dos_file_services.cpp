// The interrupt 21h functions of the file layer: disk selection, directory
// functions, the disk transfer area and find first/next (see dos_files.h).
//
// A critical error (a drive with no disk, a failing device) is put to the
// program's 24h handler as DOS does: AH flags (disk, directory area; fail,
// retry and ignore allowed), AL the drive (0 = A:), DI the error code. Retry
// runs the function again; any other answer fails the call with error 83.
#include <ctime>
#include <functional>

#include "dos/dos.h"
#include "dos/dos_files.h"
#include "pc/data_segment.h"
#include "pc/machine.h"

namespace pc::dosfn {

namespace {

constexpr uint8_t kCriticalFlags = 0x3C;  // disk, read, directory area; ignore, retry, fail allowed
constexpr size_t kMaxPath = 256;           // the longest text taken from memory, its zero byte included
constexpr uint16_t kCurrentDirectorySize = 64;

// A path from memory up to its zero byte. One with no zero byte in its
// first kMaxPath bytes cannot be taken whole: false, and the call fails with
// path not found rather than act on the part that was read.
bool readPath(Machine& m, uint16_t seg, uint16_t off, std::string& s) {
    s.clear();
    for (size_t i = 0; i < kMaxPath; ++i) {
        uint8_t c = m.peek(seg, uint16_t(off + i));
        if (c == 0) return true;
        s += char(c);
    }
    return false;
}

// The toolkit hands paths over in its scratch area, cutting a longer text to
// the area's size: such a text is still too long to be taken here.
static_assert(kMaxPath < dseg::kDosTextSize);

FsStatus pathTooLong() { return FsStatus::dos(doserr::kPathNotFound); }

void run(Machine& m, Regs& r, const std::function<FsStatus()>& op) {
    for (;;) {
        FsStatus st = op();
        if (st.ok()) {
            r.carry = false;
            return;
        }
        if (st.kind == FsStatus::DosError) {
            r.carry = true;
            r.ax = st.code;
            return;
        }
        Regs h;
        h.ax = uint16_t((kCriticalFlags << 8) | uint8_t(dosFiles(m).driveUsed() - 1));
        h.di = st.code;
        m.interrupt(dos::kCriticalError, h);
        if (h.al() == dos::kRetry) continue;
        r.carry = true;
        r.ax = doserr::kFailedOnCritical;
        return;
    }
}

// DOS packs a time as hhhhhmmmmmmsssss (seconds halved) and a date as
// yyyyyyymmmmddddd (years from 1980).
void packTime(int64_t secs, uint16_t& time, uint16_t& date) {
    std::time_t t = std::time_t(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        time = 0;
        date = (1 << 5) | 1;  // 1 January 1980
        return;
    }
    if (year > 2107) year = 2107;
    time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

void writeEntry(Machine& m, const DosEntry& e, int drive, uint32_t id, uint32_t next) {
    FarPtr d = dosFiles(m).dta;
    auto put32 = [&](uint16_t off, uint32_t v) {
        m.pokew(d.seg, uint16_t(d.off + off), uint16_t(v));
        m.pokew(d.seg, uint16_t(d.off + off + 2), uint16_t(v >> 16));
    };
    m.poke(d.seg, uint16_t(d.off + dta::kDrive), uint8_t(drive));
    put32(dta::kSearchId, id);
    put32(dta::kNextIndex, next);
    m.poke(d.seg, uint16_t(d.off + dta::kAttribute), e.attr);
    uint16_t time, date;
    packTime(e.modified, time, date);
    m.pokew(d.seg, uint16_t(d.off + dta::kTime), time);
    m.pokew(d.seg, uint16_t(d.off + dta::kDate), date);
    put32(dta::kSize, e.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(e.size));
    for (uint16_t i = 0; i < dta::kNameSize; ++i)
        m.poke(d.seg, uint16_t(d.off + dta::kName + i), i < e.name.size() ? uint8_t(e.name[i]) : 0);
}

uint32_t read32(Machine& m, FarPtr d, uint16_t off) {
    return m.peekw(d.seg, uint16_t(d.off + off)) | uint32_t(m.peekw(d.seg, uint16_t(d.off + off + 2))) << 16;
}

}  // namespace

void selectDisk(Machine& m, Regs& r) {
    dosFiles(m).selectDrive(r.dl() + 1);
    r.setAl(uint8_t(dosFiles(m).lastDrive()));
}

void currentDisk(Machine& m, Regs& r) { r.setAl(uint8_t(dosFiles(m).currentDrive() - 1)); }

void setDta(Machine& m, Regs& r) { dosFiles(m).dta = FarPtr{r.ds, r.dx}; }

void makeDirectory(Machine& m, Regs& r) {
    std::string path;
    const bool whole = readPath(m, r.ds, r.dx, path);
    run(m, r, [&] { return whole ? dosFiles(m).makeDirectory(path) : pathTooLong(); });
}

void removeDirectory(Machine& m, Regs& r) {
    std::string path;
    const bool whole = readPath(m, r.ds, r.dx, path);
    run(m, r, [&] { return whole ? dosFiles(m).removeDirectory(path) : pathTooLong(); });
}

void changeDirectory(Machine& m, Regs& r) {
    std::string path;
    const bool whole = readPath(m, r.ds, r.dx, path);
    run(m, r, [&] { return whole ? dosFiles(m).changeDirectory(path) : pathTooLong(); });
}

void currentDirectory(Machine& m, Regs& r) {
    const int drive = r.dl();
    const uint16_t seg = r.ds, off = r.si;
    run(m, r, [&] {
        std::string path;
        FsStatus st = dosFiles(m).currentDirectory(drive, path);
        if (!st.ok()) return st;
        // A drive's current directory always fits (see DosFiles); a part of
        // it would name another directory, so never hand one out.
        if (path.size() >= kCurrentDirectorySize) return FsStatus::dos(doserr::kPathNotFound);
        for (size_t i = 0; i <= path.size(); ++i)
            m.poke(seg, uint16_t(off + i), i < path.size() ? uint8_t(path[i]) : 0);
        r.ax = 0x0100;
        return st;
    });
}

void findFirst(Machine& m, Regs& r) {
    std::string pattern;
    const bool whole = readPath(m, r.ds, r.dx, pattern);
    const uint8_t attrs = r.cl();
    run(m, r, [&] {
        if (!whole) return pathTooLong();
        uint32_t id = 0;
        FsStatus st = dosFiles(m).findFirst(pattern, attrs, id);
        if (!st.ok()) return st;
        writeEntry(m, *dosFiles(m).searchEntry(id, 0), dosFiles(m).driveUsed(), id, 1);
        r.ax = 0;
        return st;
    });
}

void findNext(Machine& m, Regs& r) {
    run(m, r, [&] {
        FarPtr d = dosFiles(m).dta;
        uint32_t id = read32(m, d, dta::kSearchId), next = read32(m, d, dta::kNextIndex);
        const DosEntry* e = dosFiles(m).searchEntry(id, next);
        if (!e) return FsStatus::dos(doserr::kNoMoreFiles);
        writeEntry(m, *e, m.peek(d.seg, d.off), id, next + 1);
        r.ax = 0;
        return FsStatus::success();
    });
}

}  // namespace pc::dosfn
