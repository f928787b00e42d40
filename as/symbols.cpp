// Hash-indexed symbol table with a sorted walk for the reports.
#include "as/symbols.h"

#include <algorithm>

namespace as {

void SymbolTable::clear() {
    symbols_.clear();
    refs_.clear();
    names_.clear();
    // Slot counts stay powers of two (1024, then doubled), so `& mask` wraps a probe; a slot holds
    // symbol index + 1, and 0 marks it empty.
    slots_.assign(1024, 0);
}

uint32_t SymbolTable::hash(std::string_view name) {
    uint32_t h = 2166136261u;                       // FNV-1a
    for (unsigned char c : name) { h ^= c; h *= 16777619u; }
    // Folding the high bits down makes the low bits that the mask keeps depend on every byte.
    return h ^ (h >> 15);
}

std::string_view SymbolTable::name(int index) const {
    const Symbol& s = at(index);
    return std::string_view(names_).substr(s.name_offset, s.name_length);
}

int SymbolTable::find(std::string_view name) const {
    if (slots_.empty()) return -1;
    size_t mask = slots_.size() - 1;
    // Linear probing stops at the first empty slot, and the half-full limit in insert means one
    // always exists.
    for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
        uint32_t slot = slots_[i];
        if (slot == 0) return -1;
        int index = static_cast<int>(slot - 1);
        if (this->name(index) == name) return index;
    }
}

void SymbolTable::grow() {
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    size_t mask = slots_.size() - 1;
    for (uint32_t slot : old) {
        if (slot == 0) continue;
        // Slots keep no hash, so each name is hashed again from the arena.
        size_t i = hash(name(static_cast<int>(slot - 1))) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

int SymbolTable::insert(std::string_view name, uint16_t value, int32_t line) {
    // With 1024 slots, the 513th symbol gives (512+1)*2 = 1026 > 1024, so the table doubles to
    // 2048 first.
    if ((symbols_.size() + 1) * 2 > slots_.size()) grow();
    int index = static_cast<int>(symbols_.size());
    Symbol s{static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()), value, -1, -1};
    names_.append(name);
    symbols_.push_back(s);
    // The defining line becomes the first entry of the reference list.
    add_reference(index, line);
    size_t mask = slots_.size() - 1;
    size_t i = hash(name) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(index + 1);
    return index;
}

void SymbolTable::add_reference(int index, int32_t line) {
    int32_t r = static_cast<int32_t>(refs_.size());
    refs_.push_back({line, -1});
    Symbol& s = at(index);
    // An empty list (last_ref -1) starts at r; otherwise the old tail links to r, so uses stay in
    // line order.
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
