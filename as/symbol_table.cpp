// The symbol table: a hash index over the symbols and a sorted walk for the
// reports. The rules for defining and finding symbols in each pass are in
// symbol_definitions.cpp.
#include "as/symbol_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace as {

void SymbolTable::clear(size_t expected) {
    symbols_.clear();
    refs_.clear();
    slots_ = SlotArray();
    capacity_ = 0;
    names_.clear(expected * 16);        // untouched room costs no memory
    size_t capacity = 1024;
    while (capacity < expected * 2) capacity *= 2;
    resize(capacity);
}

// Eight bytes at a time: each block is folded in with a multiply, the last
// (partial) block is read as overlapping pieces of the name so that no byte
// past its end is read, the length is mixed in, then a final mix.
uint32_t SymbolTable::hash(std::string_view name) {
    const char* p = name.data();
    const size_t length = name.size();
    size_t n = length;
    uint64_t h = length * 0x9e3779b97f4a7c15ull;
    for (; n > 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    uint64_t w = 0;
    if (length >= 8) {
        std::memcpy(&w, p + n - 8, sizeof w);         // the last 8 bytes of the name
    } else if (n >= 4) {
        uint32_t low, high;
        std::memcpy(&low, p, sizeof low);
        std::memcpy(&high, p + n - 4, sizeof high);
        w = low | static_cast<uint64_t>(high) << 32;
    } else if (n > 0) {
        w = static_cast<unsigned char>(p[0]) | static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
            static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    h = (h ^ w) * 0x94d049bb133111ebull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string_view SymbolTable::name(int index) const {
    const Symbol& s = at(index);
    return std::string_view(names_.data() + s.name_offset, s.name_length);
}

namespace {

// The first n bytes (at most kInlineName) of a and b are equal. Inline
// 8-byte compares (the last one overlapping the one before) instead of a
// call to memcmp: a look-up compares one short name.
bool same_prefix(const char* a, const char* b, size_t n) {
    auto word = [](const char* p) { uint64_t w; std::memcpy(&w, p, sizeof w); return w; };
    auto half = [](const char* p) { uint32_t w; std::memcpy(&w, p, sizeof w); return w; };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (word(a + i) != word(b + i)) return false;
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// The slot's name is `name`: the length, the bytes in the slot and, for a
// long name, the rest from the arena.
bool SymbolTable::matches(const Slot& slot, std::string_view name) const {
    if (slot.length != std::min<size_t>(name.size(), 255)) return false;
    if (!same_prefix(slot.name, name.data(), std::min(name.size(), kInlineName))) return false;
    if (name.size() <= kInlineName) return true;
    const Symbol& s = symbols_[slot.index_plus_one - 1];
    return s.name_length == name.size() &&
           std::memcmp(names_.data() + s.name_offset + kInlineName, name.data() + kInlineName,
                       name.size() - kInlineName) == 0;
}

int SymbolTable::find(std::string_view name, uint32_t h, uint16_t* value) const {
    if (capacity_ == 0) return -1;
    const size_t mask = capacity_ - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.index_plus_one == 0) return -1;
        if (slot.hash == h && matches(slot, name)) {
            if (value) *value = slot.value;
            return static_cast<int>(slot.index_plus_one - 1);
        }
    }
}

void SymbolTable::place(const Slot& slot) {
    const size_t mask = capacity_ - 1;
    size_t i = slot.hash & mask;
    while (slots_[i].index_plus_one != 0) i = (i + 1) & mask;
    slots_[i] = slot;
}

// A new array of `capacity` slots with every symbol placed again.
void SymbolTable::resize(size_t capacity) {
    SlotArray old(std::move(slots_));
    const size_t old_capacity = capacity_;
    slots_.memory = MappedMemory(capacity * sizeof(Slot));
    slots_.slots = static_cast<Slot*>(slots_.memory.data());
    capacity_ = capacity;
    for (size_t i = 0; i < old_capacity; ++i)
        if (old[i].index_plus_one != 0) place(old[i]);
}

int SymbolTable::insert(std::string_view name, uint16_t value, int32_t line) {
    return insert(name, hash(name), value, line);
}

int SymbolTable::insert(std::string_view name, uint32_t h, uint16_t value, int32_t line) {
    // At most half of the slots in use keeps the slots read per look-up near one.
    if ((symbols_.size() + 1) * 2 > capacity_) resize(capacity_ ? capacity_ * 2 : 1024);
    int index = static_cast<int>(symbols_.size());
    Symbol s{static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()), value, line, -1, -1};
    names_.append(name);
    symbols_.push_back(s);
    Slot slot;
    slot.hash = h;
    slot.index_plus_one = static_cast<uint32_t>(index) + 1;
    slot.value = value;
    slot.length = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
    slot.unused = 0;
    std::memset(slot.name, 0, sizeof slot.name);
    std::memcpy(slot.name, name.data(), std::min(name.size(), kInlineName));
    place(slot);
    return index;
}

void SymbolTable::add_reference(int index, int32_t line) {
    int32_t r = static_cast<int32_t>(refs_.size());
    refs_.push_back({line, -1});
    Symbol& s = at(index);
    if (s.last_ref < 0) s.first_ref = r;
    else refs_[static_cast<size_t>(s.last_ref)].next = r;
    s.last_ref = r;
}

std::vector<int> SymbolTable::sorted() const {
    std::vector<int> order(symbols_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // string_view compares through char_traits<char>, which orders bytes as unsigned.
    std::sort(order.begin(), order.end(), [this](int a, int b) { return name(a) < name(b); });
    return order;
}

}  // namespace as
