// Symbol table and forward-reference records.
//
// Symbols live in one array in definition order; their names in one arena.
// An open-addressed hash index finds them by name in constant time, so
// sorted label names (L000001, L000002, ...) cost no more than any others;
// the reports walk the names in ascending unsigned byte order by sorting
// the indices once. Each symbol keeps its defining line and, only when a
// cross-reference will be printed, the lines that use it as a singly linked
// list in a shared pool.
//
// A look-up touches as little memory as it can, since with many symbols
// every touch of a table far larger than the caches is a miss. The index
// is open-addressed with 64-byte slots (one cache line each) that hold the
// symbol's number, its value and its name, whole when it has up to 52
// bytes; at most half of them are in use, so a look-up mostly reads the
// one slot the hash names. The driver asks for the slots of the next
// line's names while it assembles the current one (prefetch), so the line
// after finds them in the cache.
//
// Forward-reference records ({file_index, line_number} of each pass-1 line
// where an expression named a symbol not yet defined) are kept in memory:
// pass 2 reads them back in the order written. Large arrays grow in fixed
// blocks, so filling them never copies what is already there.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "as/mapped_memory.h"

namespace as {

struct Symbol {
    uint32_t name_offset;
    uint32_t name_length;
    uint16_t value;
    int32_t defined_line;
    int32_t first_ref;      // index into the reference pool, -1 for none
    int32_t last_ref;
};

// An append-only array in blocks that double in size (the first two hold
// 2^Shift elements each, the next 2^(Shift+1), and so on): growing it never
// moves or copies the elements already stored, memory is touched once, and
// the blocks of a large array come in 2 MB pages (mapped_memory.h).
template <typename T, unsigned Shift = 13>
class BlockArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the elements live in raw mapped memory");

public:
    void clear() { blocks_.clear(); size_ = 0; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return *slot(i); }
    const T& operator[](size_t i) const { return *slot(i); }
    void push_back(const T& v) {
        const size_t j = size_ + kBase;
        const auto block = static_cast<size_t>(std::bit_width(j)) - 1 - Shift;
        if (block == blocks_.size()) blocks_.emplace_back(sizeof(T) * (kBase << block));
        ::new (static_cast<T*>(blocks_[block].data()) + (j - (kBase << block))) T(v);
        ++size_;
    }

private:
    static constexpr size_t kBase = size_t{1} << Shift;
    // Element i is element i + kBase of the blocks laid end to end from kBase
    // on; the top bit of that number names the block.
    T* slot(size_t i) const {
        const size_t j = i + kBase;
        const auto block = static_cast<size_t>(std::bit_width(j)) - 1 - Shift;
        return static_cast<T*>(blocks_[block].data()) + (j - (kBase << block));
    }
    std::vector<MappedMemory> blocks_;
    size_t size_ = 0;
};

// The bytes of all symbol names, one after another, in one piece of memory
// that doubles (and is copied) when full; clear() makes room for the
// expected names at once.
class NameArena {
public:
    void clear(size_t room) {
        memory_ = MappedMemory(room);
        size_ = 0;
    }
    const char* data() const { return static_cast<const char*>(memory_.data()); }
    size_t size() const { return size_; }
    void append(std::string_view name) {
        if (memory_.size() - size_ < name.size()) grow(size_ + name.size());
        std::memcpy(static_cast<char*>(memory_.data()) + size_, name.data(), name.size());
        size_ += name.size();
    }

private:
    void grow(size_t needed) {
        MappedMemory bigger(std::max({needed, 2 * memory_.size(), size_t{4096}}));
        if (size_ > 0) std::memcpy(bigger.data(), memory_.data(), size_);
        memory_ = std::move(bigger);
    }
    MappedMemory memory_;
    size_t size_ = 0;
};

struct LineRef {
    int32_t line;
    int32_t next;           // -1 ends the list
};

class SymbolTable {
public:
    SymbolTable() = default;
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // Empties the table, with room for `expected` symbols before it grows.
    void clear(size_t expected = 0);
    // Index of the symbol named `name`, or -1; when found and `value` is
    // given, the symbol's value is stored there.
    int find(std::string_view name, uint16_t* value = nullptr) const { return find(name, hash(name), value); }
    // The same with the name's hash already computed (`h` is hash(name)).
    int find(std::string_view name, uint32_t h, uint16_t* value) const;
    // Enters a new symbol (the name must not be present) with its defining line.
    int insert(std::string_view name, uint16_t value, int32_t line);
    // The same with the name's hash already computed (`h` is hash(name)).
    int insert(std::string_view name, uint32_t h, uint16_t value, int32_t line);
    // Notes a line that uses the symbol, after its defining line and earlier uses.
    void add_reference(int index, int32_t line);

    std::string_view name(int index) const;
    // Values are set once, by insert; the reference fields may change.
    Symbol& at(int index) { return symbols_[static_cast<size_t>(index)]; }
    const Symbol& at(int index) const { return symbols_[static_cast<size_t>(index)]; }
    const LineRef& ref(int32_t index) const { return refs_[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(symbols_.size()); }
    // Symbol indices in ascending byte order of their names.
    std::vector<int> sorted() const;

    static uint32_t hash(std::string_view name);
    // Starts fetching the slot where a look-up of a name with hash `h`
    // begins, for a look-up that comes a little later.
    void prefetch(uint32_t h) const {
        if (capacity_) __builtin_prefetch(&slots_[h & (capacity_ - 1)]);
    }

    // Bytes of a name kept in its slot; the rest is compared in the arena.
    static constexpr size_t kInlineName = 52;

private:
    struct alignas(64) Slot {
        uint32_t hash;
        uint32_t index_plus_one;     // 0 for an empty slot
        uint16_t value;
        uint8_t length;              // of the name, 255 for 255 bytes or more
        uint8_t unused;
        char name[kInlineName];      // the first bytes of the name, then zeros
    };
    static_assert(sizeof(Slot) == 64, "a slot is one cache line");

    // Slots in memory fresh from the system (all zero: all empty), in 2 MB
    // pages when large, so that look-ups spread over it do not also miss
    // the TLB.
    struct SlotArray {
        MappedMemory memory;
        Slot* slots = nullptr;
        Slot& operator[](size_t i) const { return slots[i]; }
    };

    bool matches(const Slot& slot, std::string_view name) const;
    void place(const Slot& slot);
    void resize(size_t capacity);

    BlockArray<Symbol> symbols_;
    BlockArray<LineRef> refs_;
    NameArena names_;
    SlotArray slots_;
    size_t capacity_ = 0;                      // slots, a power of two
};

// The hashes of the names looked up in pass 1, in order. Pass 2 looks up
// the same names in the same order, so while it works on one look-up it can
// have the slot of one a few further on fetched. Should the orders ever
// differ, only the fetches are wasted: look-ups never depend on them.
class LookupTrail {
public:
    void clear() { hashes_.clear(); read_ = 0; }
    void note(uint32_t h) { hashes_.push_back(h); }
    void rewind() { read_ = 0; }
    // Moves on by one look-up and fetches the slot of the one kAhead further.
    void step(const SymbolTable& table) {
        size_t i = read_++ + kAhead;
        if (i < hashes_.size()) table.prefetch(hashes_[i]);
    }

private:
    static constexpr size_t kAhead = 8;
    BlockArray<uint32_t, 14> hashes_;
    size_t read_ = 0;
};

struct FwdRef {
    int32_t file_index = 0;    // {0, 0} names no line: files and lines count from 1
    int32_t line_number = 0;
    bool operator==(const FwdRef&) const = default;
};

class ForwardRefs {
public:
    void clear() { records_.clear(); read_ = 0; }
    void note(int32_t file_index, int32_t line_number) { records_.push_back({file_index, line_number}); }
    // Starts reading back from the first record; returns it ({0,0} when none).
    FwdRef rewind() { read_ = 0; return next(); }
    FwdRef next() { return read_ < records_.size() ? records_[read_++] : FwdRef{}; }
    size_t size() const { return records_.size(); }

private:
    BlockArray<FwdRef> records_;
    size_t read_ = 0;
};

}  // namespace as
