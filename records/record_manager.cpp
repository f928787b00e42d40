// Interrupt 7Bh: the parameter block read from model memory, one operation
// on the record store, the status and data length written back (the table of
// operations and statuses is in record_manager.h).
#include "records/record_manager.h"

#include <algorithm>
#include <filesystem>

#include "dos/dos_files.h"
#include "records/record_store.h"

namespace pc::rm {

using format::get16;
using format::get32;
using format::put16;
using format::put32;

namespace {

// Position blocks carry the number of their open in bytes 0-3 and its
// complement in 4-7. Numbers are never reused in a process, so a position
// block kept from before a reset or a close names nothing.
constexpr uint16_t kHandleBytes = 8;
uint32_t nextHandleNumber() {
    static uint32_t last = 0;
    if (++last == 0) ++last;
    return last;
}

}  // namespace

// One call's parameter block, and its buffers in model memory.
struct RecordManager::Call {
    explicit Call(Machine& machine) : m(machine) {}
    Machine& m;
    FarPtr data;
    uint16_t dataLength = 0;
    FarPtr position;
    uint16_t operation = 0;
    FarPtr key;
    uint8_t keyLength = 0;
    uint8_t keyNumber = 0;

    std::vector<uint8_t> bytes(FarPtr p, size_t n) const {
        std::vector<uint8_t> b(n);
        for (size_t i = 0; i < n; ++i) b[i] = m.peek(p.seg, uint16_t(p.off + i));
        return b;
    }
    void put(FarPtr p, const uint8_t* b, size_t n) const {
        for (size_t i = 0; i < n; ++i) m.poke(p.seg, uint16_t(p.off + i), b[i]);
    }
    // The key buffer as a name: up to a zero byte or its length.
    std::string keyText() const {
        std::string s;
        for (size_t i = 0; i < keyLength; ++i) {
            char ch = char(m.peek(key.seg, uint16_t(key.off + i)));
            if (ch == 0) break;
            s += ch;
        }
        return s;
    }
    // A key value into the key buffer, as much as fits.
    void putKey(const std::string& v) const {
        put(key, reinterpret_cast<const uint8_t*>(v.data()), std::min<size_t>(v.size(), keyLength));
    }
};

RecordManager::RecordManager(Machine& m) : m_(m) {}

// Dropping the stores closes their host files; nothing here may reach the
// FileSystem, which can be gone by the time a reset or the program's end
// destroys the manager.
RecordManager::~RecordManager() = default;

void RecordManager::call(Regs& r) noexcept {
    std::vector<uint8_t> pb(kParamBlockSize);
    for (uint16_t i = 0; i < kParamBlockSize; ++i) pb[i] = m_.peek(r.ds, uint16_t(r.dx + i));
    FarPtr statusAt{get16(&pb[24]), get16(&pb[22])};
    if (get16(&pb[26]) != kInterfaceId) {
        m_.pokew(statusAt.seg, statusAt.off, status::kBadInterface);
        return;
    }
    Call c(m_);
    c.data = {get16(&pb[2]), get16(&pb[0])};
    c.dataLength = get16(&pb[4]);
    c.position = {get16(&pb[12]), get16(&pb[10])};
    c.operation = get16(&pb[14]);
    c.key = {get16(&pb[18]), get16(&pb[16])};
    c.keyLength = pb[20];
    c.keyNumber = pb[21];

    Status st;
    switch (c.operation) {
        case op::kOpen: st = open(c); break;
        case op::kClose: st = close(c); break;
        case op::kCreate: st = create(c); break;
        case op::kStatistics: st = statistics(c); break;
        case op::kInsert: st = insert(c); break;
        case op::kReadEqual:
        case op::kReadNext:
        case op::kReadFirst: st = read(c, c.operation); break;
        case op::kUpdate: st = update(c); break;
        case op::kDelete: st = erase(c); break;
        default: st = status::kUnknownOperation; break;
    }
    m_.pokew(r.ds, uint16_t(r.dx + 4), c.dataLength);
    m_.pokew(statusAt.seg, statusAt.off, st);
}

RecordManager::Handle* RecordManager::handleOf(Call& c) {
    std::vector<uint8_t> b = c.bytes(c.position, kHandleBytes);
    uint32_t number = get32(&b[0]);
    if (get32(&b[4]) != ~number) return nullptr;
    auto it = handles_.find(number);
    return it == handles_.end() ? nullptr : &it->second;
}

Status RecordManager::open(Call& c) {
    if (handleOf(c)) return status::kAlreadyOpen;
    std::string name = c.keyText();
    if (name.empty()) return status::kFileNotFound;
    std::string host;
    if (FsStatus s = resolvePath(m_, name, host, true); !s.ok()) return statusOf(s);
    host = std::filesystem::path(host).lexically_normal().string();
    HostEntry e;
    if (FsStatus s = m_.files().stat(host, e); !s.ok()) return statusOf(s);
    // A link may lead off the drive: what is opened by one is never written.
    const bool throughLink = e.link;
    FileKey file = e.device || e.inode ? FileKey{e.device, e.inode, ""} : FileKey{0, 0, host};
    auto it = stores_.find(file);
    if (it == stores_.end()) {
        std::unique_ptr<RecordStore> store;
        if (Status st = RecordStore::open(m_.files(), host, store, !throughLink)) return st;
        it = stores_.emplace(file, Shared{std::move(store), 0, throughLink, host}).first;
    } else if (it->second.throughLink && !throughLink) {
        if (Status st = reopenForWriting(it->second, host)) return st;
    }
    ++it->second.users;
    uint32_t number = nextHandleNumber();
    Handle& h = handles_[number];
    h.file = file;
    h.store = it->second.store.get();
    h.readOnly = throughLink;
    uint8_t b[kHandleBytes];
    put32(b, number);
    put32(b + 4, ~number);
    c.put(c.position, b, kHandleBytes);
    return status::kOk;
}

Status RecordManager::close(Call& c) {
    Handle* h = handleOf(c);
    if (!h) return status::kNotOpen;
    std::vector<uint8_t> b = c.bytes(c.position, 4);
    FileKey file = h->file;
    handles_.erase(get32(b.data()));
    const uint8_t blanks[kHandleBytes] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    c.put(c.position, blanks, kHandleBytes);
    auto it = stores_.find(file);
    if (--it->second.users > 0) return status::kOk;
    Status st = it->second.store->close();
    stores_.erase(it);
    return st;
}

// A file open so far only by a link's name (read only, held shared) is
// opened again by a name that may write it; its opens move to the new store.
// Should that fail, they go back to reading it by the link.
Status RecordManager::reopenForWriting(Shared& shared, const std::string& host) {
    RecordStore* old = shared.store.get();
    shared.store.reset();
    std::unique_ptr<RecordStore> fresh;
    Status st = RecordStore::open(m_.files(), host, fresh, true);
    if (st == status::kOk) {
        shared.throughLink = false;
        shared.path = host;
    } else if (RecordStore::open(m_.files(), shared.path, fresh, false) != status::kOk) {
        fresh.reset();
    }
    shared.store = std::move(fresh);
    for (auto it = handles_.begin(); it != handles_.end();) {
        if (it->second.store != old) {
            ++it;
        } else if (shared.store) {
            it->second.store = shared.store.get();
            ++it;
        } else {
            --shared.users;
            it = handles_.erase(it);  // the file is gone from under them: they name nothing now
        }
    }
    if (!shared.store) {
        for (auto it = stores_.begin(); it != stores_.end(); ++it)
            if (&it->second == &shared) {
                stores_.erase(it);
                break;
            }
    }
    return st;
}

// The description: a 16-byte head, then 16 bytes per segment; the data
// length covers exactly the segments, and they make the declared keys.
Status RecordManager::create(Call& c) {
    if (c.dataLength < kDescriptionHead || (c.dataLength - kDescriptionHead) % kDescriptionSegment)
        return status::kBadDescription;
    std::vector<uint8_t> b = c.bytes(c.data, c.dataLength);
    FileDescription d;
    d.recordLength = get16(&b[0]);
    d.pageSize = get16(&b[2]);
    uint16_t keys = get16(&b[4]);
    d.fileFlags = get16(&b[10]);
    for (size_t at = kDescriptionHead; at < b.size(); at += kDescriptionSegment)
        d.segments.push_back(KeySegment{get16(&b[at]), get16(&b[at + 2]), get16(&b[at + 4])});
    if (Status st = checkDescription(d)) return st;
    if (keyCountOf(d) != keys) return status::kBadDescription;
    std::string name = c.keyText();
    if (name.empty()) return status::kFileNotFound;
    std::string host;
    if (FsStatus s = resolvePath(m_, name, host, true); !s.ok()) return statusOf(s);
    return RecordStore::create(m_.files(), host, d);
}

Status RecordManager::statistics(Call& c) {
    Handle* h = handleOf(c);
    if (!h) return status::kNotOpen;
    const RecordStore& s = *h->store;
    const FileDescription& d = s.description();
    std::vector<uint8_t> b(kDescriptionHead + kDescriptionSegment * d.segments.size(), 0);
    put16(&b[0], d.recordLength);
    put16(&b[2], d.pageSize);
    put16(&b[4], uint16_t(s.keys()));
    put32(&b[6], s.records());
    put16(&b[10], d.fileFlags);
    for (size_t i = 0; i < d.segments.size(); ++i) {
        uint8_t* p = &b[kDescriptionHead + kDescriptionSegment * i];
        put16(p, d.segments[i].position);
        put16(p + 2, d.segments[i].length);
        put16(p + 4, d.segments[i].flags);
        put32(p + 6, s.distinctValues(s.keyOfSegment(i)));
    }
    size_t n = std::min<size_t>(b.size(), c.dataLength);
    c.put(c.data, b.data(), n);
    c.dataLength = uint16_t(n);
    return status::kOk;
}

// The record into the data buffer and its value into the key buffer; it
// becomes the handle's current record in `key`.
Status RecordManager::deliver(Call& c, Handle& h, int key, RecordId id) {
    std::vector<uint8_t> rec;
    if (Status st = h.store->read(id, rec)) return st;
    c.put(c.data, rec.data(), rec.size());
    c.dataLength = uint16_t(rec.size());
    h.current = true;
    h.key = key;
    h.id = id;
    h.value = h.store->keyValue(key, rec);
    c.putKey(h.value);
    return status::kOk;
}

Status RecordManager::insert(Call& c) {
    Handle* h = handleOf(c);
    if (!h) return status::kNotOpen;
    RecordStore& s = *h->store;
    if (c.keyNumber >= s.keys()) return status::kBadKeyNumber;
    if (h->readOnly) return status::kAccessDenied;
    if (c.dataLength != s.description().recordLength) return status::kBadDataLength;
    std::vector<uint8_t> rec = c.bytes(c.data, c.dataLength);
    RecordId id = 0;
    if (Status st = s.insert(rec, &id)) return st;
    h->current = true;
    h->key = c.keyNumber;
    h->id = id;
    h->value = s.keyValue(h->key, rec);
    c.putKey(h->value);
    return status::kOk;
}

Status RecordManager::read(Call& c, uint16_t operation) {
    Handle* h = handleOf(c);
    if (!h) return status::kNotOpen;
    RecordStore& s = *h->store;
    int key = c.keyNumber;
    if (key >= s.keys()) return status::kBadKeyNumber;
    if (c.dataLength < s.description().recordLength) return status::kDataBufferShort;
    RecordId id = 0;
    Status st;
    if (operation == op::kReadEqual) {
        if (c.keyLength < s.keyLength(key)) return status::kKeyBufferShort;
        std::vector<uint8_t> v = c.bytes(c.key, s.keyLength(key));
        st = s.findEqual(key, std::string(v.begin(), v.end()), id);
    } else if (operation == op::kReadFirst) {
        st = s.first(key, id);
    } else {
        if (!h->current) return status::kNoCurrentRecord;
        std::string from = h->value;
        if (h->key != key) {
            std::vector<uint8_t> rec;
            if (s.read(h->id, rec) != status::kOk) return status::kNoCurrentRecord;
            from = s.keyValue(key, rec);
        }
        st = s.next(key, from, h->id, id);
    }
    if (st) return st;
    return deliver(c, *h, key, id);
}

Status RecordManager::update(Call& c) {
    Handle* h = handleOf(c);
    if (!h) return status::kNotOpen;
    RecordStore& s = *h->store;
    if (!h->current || !s.exists(h->id)) return status::kNoCurrentRecord;
    if (h->readOnly) return status::kAccessDenied;
    if (c.dataLength != s.description().recordLength) return status::kBadDataLength;
    std::vector<uint8_t> rec = c.bytes(c.data, c.dataLength);
    if (Status st = s.update(h->id, rec)) return st;
    h->value = s.keyValue(h->key, rec);
    return status::kOk;
}

Status RecordManager::erase(Call& c) {
    Handle* h = handleOf(c);
    if (!h) return status::kNotOpen;
    if (!h->current || !h->store->exists(h->id)) return status::kNoCurrentRecord;
    if (h->readOnly) return status::kAccessDenied;
    return h->store->remove(h->id);
}

void installRecordManager(Machine& m) {
    RecordManager& manager = m.own<RecordManager>(m);
    m.installHandlerAt(kEntry, [&manager](Regs& r) { manager.call(r); });
    m.setVector(kInterrupt, kEntry);
}

}  // namespace pc::rm
