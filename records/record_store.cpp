// One record-manager file: the log, its replay at open, the in-memory
// indexes, and compaction (see record_store.h).
#include "records/record_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pc::rm {

namespace {

constexpr uint16_t kMaxRecordLength = 4096;
constexpr uint16_t kPageUnit = 512;
constexpr uint16_t kMaxPageSize = 4096;
constexpr size_t kMaxKeyLength = 255;  // a key buffer's length is one byte
constexpr size_t kMaxSegments = 255;   // so a whole description fits 4096 bytes
constexpr size_t kReadChunk = 256 * 1024;
constexpr uint64_t kCompactFloor = 64 * 1024;  // smaller logs are never worth rewriting
constexpr uint64_t kLastId = 0xFFFFFFFFu;
constexpr int kOpenTries = 8;  // opens that found the name renamed over, before giving up

}  // namespace

Status statusOf(FsStatus s) noexcept {
    if (s.ok()) return status::kOk;
    if (s.kind == FsStatus::Critical) return status::kDiskError;
    switch (s.code) {
        case doserr::kFileNotFound:
        case doserr::kPathNotFound:
        case doserr::kInvalidDrive: return status::kFileNotFound;
        case doserr::kAccessDenied: return status::kAccessDenied;
        case doserr::kSharingViolation: return status::kFileInUse;
        default: return status::kDiskError;
    }
}

namespace {

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The scratch name beside a file. Compaction runs only under the file's
// exclusive hold, so one name serves it; creates, which nothing holds yet,
// take one per process.
std::string scratchOf(const std::string& path, bool create) {
    return create ? path + ".~rm" + std::to_string(::getpid()) : path + ".~rm";
}

// Writes `bytes` as the whole of a new file at `path`, synced, then renames
// it to `target` and syncs the directory: over the file there (compaction)
// or, for `create`, only while no file has the name (else kFileExists). The
// scratch file is removed on failure. `out` receives the new file, open,
// when asked for.
Status replaceWith(FileSystem& fs, const std::string& target, std::span<const uint8_t> head,
                   const std::vector<std::vector<uint8_t>>& chunks, std::unique_ptr<HostFile>* out,
                   bool create = false) {
    std::string scratch = scratchOf(target, create);
    fs.remove(scratch);  // a leftover of a crash
    std::unique_ptr<HostFile> f;
    FsStatus s = fs.open(scratch, OpenMode::CreateNew, f);
    if (!s.ok()) return statusOf(s);
    // Held before it takes the name, so that an opener never finds it free.
    s = f->hold(true);
    uint64_t at = 0;
    if (s.ok()) s = f->write(at, head.data(), head.size());
    at += head.size();
    for (size_t i = 0; s.ok() && i < chunks.size(); ++i) {
        s = f->write(at, chunks[i].data(), chunks[i].size());
        at += chunks[i].size();
    }
    if (s.ok()) s = f->sync();
    if (s.ok()) s = create ? fs.renameNew(scratch, target) : fs.rename(scratch, target);
    if (!s.ok()) {
        f.reset();
        fs.remove(scratch);
        HostEntry e;
        if (create && s.kind == FsStatus::DosError && fs.stat(target, e).ok()) return status::kFileExists;
        return statusOf(s);
    }
    s = fs.syncDirectory(directoryOf(target));
    if (out) *out = std::move(f);
    return s.ok() ? status::kOk : status::kDiskError;
}

}  // namespace

// ---- descriptions ---------------------------------------------------------

int keyCountOf(const FileDescription& d) noexcept {
    int keys = 0;
    for (const KeySegment& s : d.segments)
        if (!(s.flags & kSegmented)) ++keys;
    return keys;
}

Status checkDescription(const FileDescription& d) noexcept {
    if (d.recordLength < 1 || d.recordLength > kMaxRecordLength) return status::kBadDescription;
    if (d.pageSize < kPageUnit || d.pageSize > kMaxPageSize || d.pageSize % kPageUnit) return status::kBadDescription;
    if (d.segments.empty() || d.segments.size() > kMaxSegments) return status::kBadDescription;
    if (d.segments.back().flags & kSegmented) return status::kBadDescription;
    size_t keyLength = 0;
    for (const KeySegment& s : d.segments) {
        if (s.position < 1 || s.length < 1 || size_t(s.position) + s.length - 1 > d.recordLength)
            return status::kBadDescription;
        keyLength += s.length;
        if (keyLength > kMaxKeyLength) return status::kBadDescription;
        if (!(s.flags & kSegmented)) keyLength = 0;
    }
    return status::kOk;
}

// ---- create and open ------------------------------------------------------

Status RecordStore::create(FileSystem& fs, const std::string& path, const FileDescription& d) noexcept {
    if (Status st = checkDescription(d)) return st;
    HostEntry e;
    FsStatus s = fs.stat(path, e);
    if (s.ok()) return status::kFileExists;
    if (s.kind != FsStatus::DosError || s.code != doserr::kFileNotFound) return statusOf(s);
    return replaceWith(fs, path, format::encodeHeader(d), {}, nullptr, true);
}

RecordStore::RecordStore(FileSystem& fs, std::string path, std::unique_ptr<HostFile> file, bool readOnly)
    : fs_(fs), path_(std::move(path)), file_(std::move(file)), readOnly_(readOnly) {}

RecordStore::~RecordStore() {
    if (unsynced_ && file_) file_->sync();
}

// Opens and holds the file. A holder compacting renames a new file over the
// name and lets the old one go; an open that got the old file and then its
// hold finds it nameless and opens the name again.
Status RecordStore::open(FileSystem& fs, const std::string& path, std::unique_ptr<RecordStore>& out,
                         bool mayWrite) noexcept {
    for (int tries = 0; tries < kOpenTries; ++tries) {
        std::unique_ptr<HostFile> f;
        bool readOnly = !mayWrite;
        FsStatus s = fs.open(path, readOnly ? OpenMode::Read : OpenMode::ReadWrite, f);
        if (!readOnly && s.kind == FsStatus::DosError && s.code == doserr::kAccessDenied) {
            readOnly = true;
            s = fs.open(path, OpenMode::Read, f);
        }
        if (s.ok()) s = f->hold(!readOnly);
        if (!s.ok()) return statusOf(s);
        FileIdentity id;
        if (f->identity(id) && !id.named) continue;
        std::unique_ptr<RecordStore> store(new RecordStore(fs, path, std::move(f), readOnly));
        if (Status st = store->load()) return st;
        out = std::move(store);
        return status::kOk;
    }
    return status::kFileInUse;
}

void RecordStore::setUpKeys() {
    keys_.clear();
    Key k;
    for (size_t i = 0; i < desc_.segments.size(); ++i) {
        const KeySegment& s = desc_.segments[i];
        if (k.count == 0) {
            k.first = i;
            k.duplicates = s.flags & kDuplicates;
        }
        ++k.count;
        k.length = uint16_t(k.length + s.length);
        if (!(s.flags & kSegmented)) {
            keys_.push_back(k);
            k = Key{};
        }
    }
    index_.assign(keys_.size(), Index{});
}

int RecordStore::keyOfSegment(size_t segment) const noexcept {
    for (size_t k = 0; k < keys_.size(); ++k)
        if (segment >= keys_[k].first && segment < keys_[k].first + keys_[k].count) return int(k);
    return -1;
}

namespace {

// Whether the bytes from an entry that fails its check to the end of the
// file can be the last entry torn by a crash (nothing sound after it).
// `rest` is all of them; a torn entry is at most one insert long.
bool tornTail(std::span<const uint8_t> rest, size_t recordLength) {
    const size_t shortest = format::entrySize(format::EntryKind::Delete, recordLength);
    const size_t longest = format::entrySize(format::EntryKind::Insert, recordLength);
    if (rest.size() > longest) return false;
    format::Entry e;
    size_t need = 0;
    // A head that reads sound gives the entry's length: torn only when the
    // entry reaches the end.
    if (format::decodeEntry(rest.first(std::min(rest.size(), format::kEntryHead)), recordLength, e, need) !=
        format::EntryCheck::Bad)
        return need >= rest.size();
    // A broken head hides the length: a delete followed by another entry
    // would be damage; only bytes that hold no entry after one are torn.
    if (rest.size() < 2 * shortest) return true;
    return format::decodeEntry(rest.subspan(shortest), recordLength, e, need) == format::EntryCheck::Bad;
}

}  // namespace

// Reads the header, then replays the whole log. Only a torn last entry may
// fail: it is dropped (and cut off when the file may be written). Any other
// failing or unfitting entry makes the open fail with the file untouched.
Status RecordStore::load() noexcept {
    uint64_t size = 0;
    if (!file_->size(size).ok()) return status::kDiskError;
    std::vector<uint8_t> buf;
    size_t got = 0;
    size_t want = format::kHeaderFixed;
    format::HeaderCheck hc;
    for (;;) {
        buf.resize(want);
        if (!file_->read(0, buf.data(), want, got).ok()) return status::kDiskError;
        buf.resize(got);
        size_t need = 0;
        hc = format::decodeHeader(buf, desc_, need);
        if (hc != format::HeaderCheck::NeedMore || got < want) break;
        want = need;
    }
    if (hc != format::HeaderCheck::Ok || checkDescription(desc_) != status::kOk) return status::kNotOurFile;
    setUpKeys();
    headerBytes_ = format::headerSize(desc_.segments.size());

    // Replay, a chunk of the file at a time.
    uint64_t at = headerBytes_;
    uint64_t chunkAt = at;
    buf.clear();
    while (at < size) {
        std::span<const uint8_t> avail(buf.data() + (at - chunkAt), buf.size() - (at - chunkAt));
        format::Entry e;
        size_t need = 0;
        format::EntryCheck ec = format::decodeEntry(avail, desc_.recordLength, e, need);
        if (ec == format::EntryCheck::NeedMore) {
            if (at + need > size) break;  // torn: the entry runs past the end
            size_t n = size_t(std::min<uint64_t>(std::max(kReadChunk, need), size - at));
            buf.resize(n);
            if (!file_->read(at, buf.data(), n, got).ok()) return status::kDiskError;
            buf.resize(got);
            chunkAt = at;
            if (got < need) return status::kDiskError;  // the file shrank under us
            continue;
        }
        if (ec == format::EntryCheck::Bad) {
            if (size - at > format::entrySize(format::EntryKind::Insert, desc_.recordLength))
                return status::kDamagedFile;
            std::vector<uint8_t> rest(size_t(size - at));
            if (!file_->read(at, rest.data(), rest.size(), got).ok() || got != rest.size()) return status::kDiskError;
            if (!tornTail(rest, desc_.recordLength)) return status::kDamagedFile;
            break;
        }
        bool sound = false;
        uint64_t payloadAt = at + format::kEntryHead;
        std::vector<uint8_t> old;
        switch (e.kind) {
            case format::EntryKind::Insert:
                sound = e.id != 0 && e.id >= nextId_ && fitsKeys(e.payload, e.id);
                if (sound) {
                    addKeys(e.payload, e.id);
                    where_[e.id] = payloadAt;
                }
                break;
            case format::EntryKind::Update:
                sound = exists(e.id) && fitsKeys(e.payload, e.id) && read(e.id, old) == status::kOk;
                if (sound) {
                    dropKeys(old, e.id);
                    addKeys(e.payload, e.id);
                    where_[e.id] = payloadAt;
                }
                break;
            case format::EntryKind::Delete:
                sound = exists(e.id) && read(e.id, old) == status::kOk;
                if (sound) {
                    dropKeys(old, e.id);
                    where_.erase(e.id);
                }
                break;
        }
        if (!sound) return status::kDamagedFile;
        nextId_ = std::max<uint64_t>(nextId_, uint64_t(e.id) + 1);
        at += e.size;
    }
    end_ = at;
    if (end_ < size && !readOnly_) {
        if (!file_->truncate(end_).ok() || !file_->sync().ok()) return status::kDiskError;
    }
    return status::kOk;
}

// ---- keys -----------------------------------------------------------------

std::string RecordStore::keyValue(int key, std::span<const uint8_t> record) const {
    const Key& k = keys_[size_t(key)];
    std::string v;
    v.reserve(k.length);
    for (size_t i = k.first; i < k.first + k.count; ++i) {
        const KeySegment& s = desc_.segments[i];
        v.append(reinterpret_cast<const char*>(record.data()) + s.position - 1, s.length);
    }
    return v;
}

bool RecordStore::fitsKeys(std::span<const uint8_t> record, RecordId id) const {
    for (size_t k = 0; k < keys_.size(); ++k) {
        if (keys_[k].duplicates) continue;
        auto it = index_[k].find(keyValue(int(k), record));
        if (it != index_[k].end() && !(it->second.size() == 1 && *it->second.begin() == id)) return false;
    }
    return true;
}

void RecordStore::addKeys(std::span<const uint8_t> record, RecordId id) {
    for (size_t k = 0; k < keys_.size(); ++k) index_[k][keyValue(int(k), record)].insert(id);
}

void RecordStore::dropKeys(std::span<const uint8_t> record, RecordId id) {
    for (size_t k = 0; k < keys_.size(); ++k) {
        auto it = index_[k].find(keyValue(int(k), record));
        if (it == index_[k].end()) continue;
        it->second.erase(id);
        if (it->second.empty()) index_[k].erase(it);
    }
}

Status RecordStore::findEqual(int key, std::string_view value, RecordId& id) const noexcept {
    const Index& ix = index_[size_t(key)];
    auto it = ix.find(std::string(value));
    if (it == ix.end()) return status::kKeyNotFound;
    id = *it->second.begin();
    return status::kOk;
}

Status RecordStore::first(int key, RecordId& id) const noexcept {
    const Index& ix = index_[size_t(key)];
    if (ix.empty()) return status::kEndOfKey;
    id = *ix.begin()->second.begin();
    return status::kOk;
}

Status RecordStore::next(int key, const std::string& value, RecordId after, RecordId& id) const noexcept {
    const Index& ix = index_[size_t(key)];
    auto it = ix.lower_bound(value);
    if (it != ix.end() && it->first == value) {
        auto s = it->second.upper_bound(after);
        if (s != it->second.end()) {
            id = *s;
            return status::kOk;
        }
        ++it;
    }
    if (it == ix.end()) return status::kEndOfKey;
    id = *it->second.begin();
    return status::kOk;
}

// ---- records ----------------------------------------------------------------

Status RecordStore::readAt(uint64_t offset, std::vector<uint8_t>& record) noexcept {
    record.resize(desc_.recordLength);
    size_t got = 0;
    if (!file_->read(offset, record.data(), record.size(), got).ok() || got != record.size())
        return status::kDiskError;
    return status::kOk;
}

Status RecordStore::read(RecordId id, std::vector<uint8_t>& record) noexcept {
    auto it = where_.find(id);
    if (it == where_.end()) return status::kNoCurrentRecord;
    return readAt(it->second, record);
}

// Appends one entry and (outside a batch) syncs it. A failed write or sync
// is undone by cutting the file back, so that no later entry can land behind
// a broken one; if even that fails, the store takes no more changes.
Status RecordStore::append(format::EntryKind kind, RecordId id, std::span<const uint8_t> payload,
                           uint64_t& payloadAt) noexcept {
    if (readOnly_) return status::kAccessDenied;
    if (broken_) return status::kDiskError;
    std::vector<uint8_t> bytes;
    format::encodeEntry(bytes, kind, id, payload);
    FsStatus s = file_->write(end_, bytes.data(), bytes.size());
    if (s.ok() && !batching_) s = file_->sync();
    if (!s.ok()) {
        if (!file_->truncate(end_).ok() || !file_->sync().ok()) broken_ = true;
        return status::kDiskError;
    }
    unsynced_ = batching_;
    payloadAt = end_ + format::kEntryHead;
    end_ += bytes.size();
    return status::kOk;
}

Status RecordStore::insert(std::span<const uint8_t> record, RecordId* id) noexcept {
    if (record.size() != desc_.recordLength) return status::kBadDataLength;
    if (nextId_ > kLastId) return status::kIdsUsedUp;
    RecordId fresh = RecordId(nextId_);
    if (!fitsKeys(record, fresh)) return status::kDuplicateKey;
    uint64_t at = 0;
    if (Status st = append(format::EntryKind::Insert, fresh, record, at)) return st;
    addKeys(record, fresh);
    where_[fresh] = at;
    ++nextId_;
    if (id) *id = fresh;
    return status::kOk;
}

Status RecordStore::update(RecordId id, std::span<const uint8_t> record) noexcept {
    if (record.size() != desc_.recordLength) return status::kBadDataLength;
    std::vector<uint8_t> old;
    if (Status st = read(id, old)) return st;
    if (!fitsKeys(record, id)) return status::kDuplicateKey;
    uint64_t at = 0;
    if (Status st = append(format::EntryKind::Update, id, record, at)) return st;
    dropKeys(old, id);
    addKeys(record, id);
    where_[id] = at;
    return status::kOk;
}

Status RecordStore::remove(RecordId id) noexcept {
    std::vector<uint8_t> old;
    if (Status st = read(id, old)) return st;
    uint64_t at = 0;
    if (Status st = append(format::EntryKind::Delete, id, {}, at)) return st;
    dropKeys(old, id);
    where_.erase(id);
    return status::kOk;
}

// ---- durability and compaction -------------------------------------------------

Status RecordStore::flush() noexcept {
    batching_ = false;
    if (!unsynced_) return status::kOk;
    if (!file_->sync().ok()) {
        broken_ = true;
        return status::kDiskError;
    }
    unsynced_ = false;
    return status::kOk;
}

uint64_t RecordStore::liveBytes() const noexcept {
    return headerBytes_ + where_.size() * format::entrySize(format::EntryKind::Insert, desc_.recordLength);
}

Status RecordStore::compact() noexcept {
    if (readOnly_) return status::kAccessDenied;
    if (broken_) return status::kDiskError;
    if (Status st = flush()) return st;
    std::vector<RecordId> ids;
    ids.reserve(where_.size());
    for (const auto& [id, at] : where_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());

    // The new log: one insert per live record, in id order, in chunks.
    std::vector<std::vector<uint8_t>> chunks(1);
    std::unordered_map<RecordId, uint64_t> moved;
    uint64_t at = headerBytes_;
    std::vector<uint8_t> rec;
    for (RecordId id : ids) {
        if (Status st = read(id, rec)) return st;
        if (chunks.back().size() >= kReadChunk) chunks.emplace_back();
        format::encodeEntry(chunks.back(), format::EntryKind::Insert, id, rec);
        moved[id] = at + format::kEntryHead;
        at += format::entrySize(format::EntryKind::Insert, desc_.recordLength);
    }
    std::unique_ptr<HostFile> fresh;
    Status st = replaceWith(fs_, path_, format::encodeHeader(desc_), chunks, &fresh);
    if (fresh) {
        // The name holds the new file now, whatever the directory sync said.
        file_ = std::move(fresh);
        where_ = std::move(moved);
        end_ = at;
        // Unless the rename is durable, a crash could bring back the old
        // file, which would not hold what is appended from now on.
        if (st) broken_ = true;
    }
    return st;
}

Status RecordStore::close() noexcept {
    if (Status st = flush()) return st;
    if (!readOnly_ && !broken_ && end_ > kCompactFloor && end_ > 2 * liveBytes()) return compact();
    return status::kOk;
}

}  // namespace pc::rm

// ---- salvage ------------------------------------------------------------------

namespace pc::rm {

namespace {

std::string idText(RecordId id) {
    char b[16];
    std::snprintf(b, sizeof b, "%08Xh", unsigned(id));
    return b;
}

}  // namespace

Status salvage(FileSystem& fs, const std::string& from, const std::string& to, SalvageReport& report) noexcept {
    report = SalvageReport{};
    std::unique_ptr<HostFile> f;
    FsStatus s = fs.open(from, OpenMode::Read, f);
    if (s.ok()) s = f->hold(false);
    if (!s.ok()) return statusOf(s);
    uint64_t size = 0;
    if (!f->size(size).ok()) return status::kDiskError;
    std::vector<uint8_t> b(size_t(size), 0);
    size_t got = 0;
    if (!f->read(0, b.data(), b.size(), got).ok() || got != b.size()) return status::kDiskError;
    FileDescription d;
    size_t at = 0;
    if (format::decodeHeader(b, d, at) != format::HeaderCheck::Ok || checkDescription(d) != status::kOk)
        return status::kNotOurFile;

    // Replay what reads sound, record by record; past a stretch that does
    // not, go on at the next offset where a sound entry starts.
    std::map<RecordId, std::vector<uint8_t>> live;
    std::map<RecordId, uint64_t> insertedAt;
    auto lose = [&](uint64_t offset, uint64_t bytes, std::string why) {
        report.lost.push_back({offset, bytes, std::move(why)});
    };
    std::span<const uint8_t> all(b);
    while (at < b.size()) {
        format::Entry e;
        size_t need = 0;
        if (format::decodeEntry(all.subspan(at), d.recordLength, e, need) != format::EntryCheck::Ok) {
            size_t next = at + 1;
            while (next < b.size() && format::decodeEntry(all.subspan(next), d.recordLength, e, need) != format::EntryCheck::Ok)
                ++next;
            lose(at, next - at, next == b.size() ? "unreadable to the end of the file" : "unreadable");
            at = next;
            continue;
        }
        std::vector<uint8_t> payload(e.payload.begin(), e.payload.end());
        switch (e.kind) {
            case format::EntryKind::Insert:
                if (e.id == 0 || insertedAt.count(e.id)) {
                    lose(at, e.size, "insert of record " + idText(e.id) + " that the file already had");
                    break;
                }
                insertedAt[e.id] = at;
                live[e.id] = std::move(payload);
                break;
            case format::EntryKind::Update:
                // A whole record: it stands even where its insert was lost.
                insertedAt.emplace(e.id, at);
                live[e.id] = std::move(payload);
                break;
            case format::EntryKind::Delete: live.erase(e.id); break;
        }
        at += e.size;
    }
    f.reset();

    if (Status st = RecordStore::create(fs, to, d)) return st;
    std::unique_ptr<RecordStore> out;
    if (Status st = RecordStore::open(fs, to, out)) return st;
    out->beginBatch();
    for (const auto& [id, record] : live) {
        Status st = out->insert(record);
        if (st == status::kDuplicateKey) {
            lose(insertedAt[id] + format::kEntryHead, record.size(),
                 "record " + idText(id) + ": its value in a unique key is another record's");
            continue;
        }
        if (st) return st;
        ++report.records;
    }
    if (Status st = out->flush()) return st;
    std::sort(report.lost.begin(), report.lost.end(),
              [](const SalvageReport::Lost& a, const SalvageReport::Lost& b) { return a.offset < b.offset; });
    return out->close();
}

}  // namespace pc::rm
