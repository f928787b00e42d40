// One record-manager file: fixed-length records and their keys, kept in a
// host file in the format of record_format.h, through a FileSystem.
//
// The file is a header and an append-only log; the indexes (one ordered map
// per key, value -> record ids) and where each live record lies in the log are
// built in memory at open. Every change is one appended entry, synced before
// the call returns, so a crash leaves the file with every acknowledged change
// and at most a torn last entry, which the next open drops (and cuts off).
// Any other entry that fails its check, or that does not fit what came
// before it, is damage: the open fails with kDamagedFile and leaves the file
// as it is; salvage() copies what is sound into a new file and says what was
// lost. A file only ever changes as a whole otherwise: create and compaction
// write a temporary file, sync it, and rename it over the name, then sync the
// directory.
//
// One store holds its file while open: a writer alone, readers together (a
// host lock on the open file, so other processes and other opens in this one
// are kept out alike); an open that meets a holder fails with kFileInUse.
//
// Batches: between beginBatch() and flush() changes are written but not
// synced, for filling big files quickly; they are durable once flush()
// returns. Destroying a store syncs what is unsynced and closes the host file
// without touching the FileSystem (which may be gone by then); close() also
// compacts when more than half the log is dead.
//
// Record ids start at 1, are never reused while the file lives, and survive
// compaction; after FFFFFFFFh an insert gives kIdsUsedUp (a salvaged copy
// numbers its records afresh). Nothing here throws; failures are
// record-manager statuses.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hostfs/file_system.h"
#include "records/record_format.h"
#include "records/record_status.h"

namespace pc::rm {

// kOk, or why the description cannot make a file (kBadDescription).
Status checkDescription(const FileDescription& d) noexcept;
// A host outcome as a record-manager status.
Status statusOf(FsStatus s) noexcept;
// The number of keys the segments make.
int keyCountOf(const FileDescription& d) noexcept;

class RecordStore {
public:
    // A new file at `path` holding no record; kFileExists when the name exists.
    static Status create(FileSystem& fs, const std::string& path, const FileDescription& d) noexcept;
    // Opens an existing file, read only when `mayWrite` is false or the host
    // refuses writing.
    static Status open(FileSystem& fs, const std::string& path, std::unique_ptr<RecordStore>& out,
                       bool mayWrite = true) noexcept;
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    const FileDescription& description() const noexcept { return desc_; }
    int keys() const noexcept { return int(keys_.size()); }
    uint16_t keyLength(int key) const noexcept { return keys_[size_t(key)].length; }
    // The key a segment belongs to.
    int keyOfSegment(size_t segment) const noexcept;
    uint32_t records() const noexcept { return uint32_t(where_.size()); }
    // The number of distinct values of a key.
    uint32_t distinctValues(int key) const noexcept { return uint32_t(index_[size_t(key)].size()); }
    bool readOnly() const noexcept { return readOnly_; }
    // Bytes of the log, and of it the bytes that a compaction would keep.
    uint64_t fileBytes() const noexcept { return end_; }
    uint64_t liveBytes() const noexcept;

    // Changes. The record must be exactly the record length (kBadDataLength).
    Status insert(std::span<const uint8_t> record, RecordId* id = nullptr) noexcept;
    Status update(RecordId id, std::span<const uint8_t> record) noexcept;
    Status remove(RecordId id) noexcept;

    bool exists(RecordId id) const noexcept { return where_.count(id) != 0; }
    Status read(RecordId id, std::vector<uint8_t>& record) noexcept;
    // A record's value in a key: its segments' bytes one after the other.
    std::string keyValue(int key, std::span<const uint8_t> record) const;

    // Key order: by value (bytes compared unsigned), then by record id.
    Status findEqual(int key, std::string_view value, RecordId& id) const noexcept;
    Status first(int key, RecordId& id) const noexcept;
    // The record after (value, after) in the key's order.
    Status next(int key, const std::string& value, RecordId after, RecordId& id) const noexcept;

    void beginBatch() noexcept { batching_ = true; }
    Status flush() noexcept;
    // Rewrites the log with one entry per live record.
    Status compact() noexcept;
    // Flushes, and compacts when more than half the log is dead.
    Status close() noexcept;

private:
    struct Key {
        size_t first = 0, count = 0;  // its segments
        uint16_t length = 0;
        bool duplicates = false;
    };
    using Index = std::map<std::string, std::set<RecordId>>;

    RecordStore(FileSystem& fs, std::string path, std::unique_ptr<HostFile> file, bool readOnly);
    Status load() noexcept;
    void setUpKeys();
    // Whether putting `record` under `id` keeps every no-duplicates key unique.
    bool fitsKeys(std::span<const uint8_t> record, RecordId id) const;
    void addKeys(std::span<const uint8_t> record, RecordId id);
    void dropKeys(std::span<const uint8_t> record, RecordId id);
    Status append(format::EntryKind kind, RecordId id, std::span<const uint8_t> payload, uint64_t& payloadAt) noexcept;
    Status readAt(uint64_t offset, std::vector<uint8_t>& record) noexcept;

    FileSystem& fs_;
    std::string path_;
    std::unique_ptr<HostFile> file_;
    FileDescription desc_;
    std::vector<Key> keys_;
    std::vector<Index> index_;
    std::unordered_map<RecordId, uint64_t> where_;  // live record -> its payload's offset
    uint64_t headerBytes_ = 0;
    uint64_t end_ = 0;           // the end of the sound log
    uint64_t nextId_ = 1;        // past FFFFFFFFh when every id is used
    bool readOnly_ = false;
    bool broken_ = false;        // a failed write could not be undone: no more changes
    bool batching_ = false;
    bool unsynced_ = false;
};

// What salvage() found: the records copied, and every part of the old file
// that did not make it into the new one.
struct SalvageReport {
    uint32_t records = 0;  // in the new file
    struct Lost {
        uint64_t offset = 0, bytes = 0;
        std::string why;
    };
    std::vector<Lost> lost;  // in file order
};

// Copies every record that the sound entries of the file at `from` leave
// live into a new file at `to` (kFileExists if the name exists), numbered
// afresh in their old order. Unreadable stretches, entries that do not fit
// and records a unique key refuses go into the report. `from` is only read;
// a writer holding it gives kFileInUse, a bad header kNotOurFile.
Status salvage(FileSystem& fs, const std::string& from, const std::string& to, SalvageReport& report) noexcept;

}  // namespace pc::rm
