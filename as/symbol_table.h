// Symbol table and forward-reference records.
//
// Symbols live in one vector in definition order; their names in one arena.
// An open-addressed hash index finds them by name in constant time, so
// sorted label names (L000001, L000002, ...) cost no more than any others;
// the reports walk the names in ascending unsigned byte order by sorting
// the indices once. Each symbol keeps its defining line and, only when a
// cross-reference will be printed, the lines that use it as a singly linked
// list in a shared pool.
//
// Forward-reference records ({file_index, line_number} of each pass-1 line
// where an expression named a symbol not yet defined) are kept in memory:
// pass 2 reads them back in the order written. Large arrays grow in fixed
// blocks, so filling them never copies what is already there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace as {

struct Symbol {
    uint32_t name_offset;
    uint32_t name_length;
    uint16_t value;
    int32_t defined_line;
    int32_t first_ref;      // index into the reference pool, -1 for none
    int32_t last_ref;
};

// An append-only array in blocks of 2^Shift elements: growing it never moves
// or copies the elements already stored, and memory is touched once.
template <typename T, unsigned Shift = 13>
class BlockArray {
public:
    void clear() { blocks_.clear(); size_ = 0; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i >> Shift][i & kMask]; }
    const T& operator[](size_t i) const { return blocks_[i >> Shift][i & kMask]; }
    void push_back(const T& v) {
        if ((size_ & kMask) == 0 && (size_ >> Shift) == blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(size_t{1} << Shift));
        (*this)[size_++] = v;
    }

private:
    static constexpr size_t kMask = (size_t{1} << Shift) - 1;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

struct LineRef {
    int32_t line;
    int32_t next;           // -1 ends the list
};

class SymbolTable {
public:
    void clear();
    // Index of the symbol named `name`, or -1.
    int find(std::string_view name) const;
    // Enters a new symbol (the name must not be present) with its defining line.
    int insert(std::string_view name, uint16_t value, int32_t line);
    // Notes a line that uses the symbol, after its defining line and earlier uses.
    void add_reference(int index, int32_t line);

    std::string_view name(int index) const;
    Symbol& at(int index) { return symbols_[static_cast<size_t>(index)]; }
    const Symbol& at(int index) const { return symbols_[static_cast<size_t>(index)]; }
    const LineRef& ref(int32_t index) const { return refs_[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(symbols_.size()); }
    // Symbol indices in ascending byte order of their names.
    std::vector<int> sorted() const;

private:
    static uint32_t hash(std::string_view name);
    void grow();
    BlockArray<Symbol> symbols_;
    BlockArray<LineRef> refs_;
    std::string names_;
    struct Slot {
        uint32_t hash;
        uint32_t index_plus_one;     // 0 for an empty slot
    };
    std::vector<Slot> slots_;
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
