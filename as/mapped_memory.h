// Zeroed memory straight from the system, for the assembler's large arrays.
//
// A large source fills tens of megabytes of tables and arrays, each page
// once, and every first touch of a page is a page fault (costly in a
// virtual machine). Memory of 256 KB or more is therefore asked for in 2 MB
// pages (MADV_HUGEPAGE, where the system has it): its size is rounded up to
// whole 2 MB pages and it starts on a 2 MB boundary, so that it is one fault
// per 2 MB. That costs up to 2 MB of unused memory per block, a few MB in
// all; pages never touched cost no memory either way.
#pragma once

#include <cstddef>

namespace as {

class MappedMemory {
public:
    MappedMemory() = default;
    // At least `bytes` zeroed bytes; throws std::bad_alloc when the system refuses.
    explicit MappedMemory(size_t bytes);
    MappedMemory(MappedMemory&& other) noexcept { swap(other); }
    MappedMemory& operator=(MappedMemory&& other) noexcept {
        MappedMemory gone(static_cast<MappedMemory&&>(other));
        swap(gone);
        return *this;
    }
    MappedMemory(const MappedMemory&) = delete;
    MappedMemory& operator=(const MappedMemory&) = delete;
    ~MappedMemory();

    void* data() const { return start_; }
    size_t size() const { return bytes_; }

private:
    void swap(MappedMemory& other) noexcept;
    void* start_ = nullptr;
    size_t bytes_ = 0;
    void* map_ = nullptr;
    size_t map_bytes_ = 0;
};

}  // namespace as
