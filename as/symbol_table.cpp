// The symbol table: a hash index over the symbols and a sorted walk for the
// reports. The rules for defining and finding symbols in each pass are in
// symbol_definitions.cpp.
#include "as/symbol_table.h"

#include <algorithm>
#include <cstring>

namespace as {

void SymbolTable::clear() {
    symbols_.clear();
    refs_.clear();
    names_.clear();
    slots_.assign(1024, Slot{0, 0});
}

// Eight bytes at a time: each block is folded in with a multiply, the last
// (partial) block is zero padded, the length is mixed in, then a final mix.
uint32_t SymbolTable::hash(std::string_view name) {
    const char* p = name.data();
    size_t n = name.size();
    uint64_t h = n * 0x9e3779b97f4a7c15ull;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    h = (h ^ w) * 0x94d049bb133111ebull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string_view SymbolTable::name(int index) const {
    const Symbol& s = at(index);
    return std::string_view(names_).substr(s.name_offset, s.name_length);
}

int SymbolTable::find(std::string_view name) const {
    if (slots_.empty()) return -1;
    uint32_t h = hash(name);
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.index_plus_one == 0) return -1;
        if (slot.hash == h) {
            int index = static_cast<int>(slot.index_plus_one - 1);
            if (this->name(index) == name) return index;
        }
    }
}

void SymbolTable::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, 0});
    size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.index_plus_one == 0) continue;
        size_t i = slot.hash & mask;
        while (slots_[i].index_plus_one != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

int SymbolTable::insert(std::string_view name, uint16_t value, int32_t line) {
    if ((symbols_.size() + 1) * 2 > slots_.size()) grow();
    int index = static_cast<int>(symbols_.size());
    Symbol s{static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()), value, line, -1, -1};
    names_.append(name);
    symbols_.push_back(s);
    uint32_t h = hash(name);
    size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i].index_plus_one != 0) i = (i + 1) & mask;
    slots_[i] = Slot{h, static_cast<uint32_t>(index + 1)};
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
