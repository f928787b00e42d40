// Zeroed memory from mmap, in 2 MB pages when large.
#include "as/mapped_memory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace as {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{256} << 10;
}  // namespace

MappedMemory::MappedMemory(size_t bytes) {
    if (bytes == 0) return;
    const bool huge = bytes >= kHugeFrom;
    if (huge) bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // A large block is mapped with a spare huge page so it can start on a
    // huge page boundary.
    map_bytes_ = huge ? bytes + kHugePage : bytes;
    void* map = mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    map_ = map;
    auto start = reinterpret_cast<uintptr_t>(map);
    if (huge) {
        start = (start + kHugePage - 1) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif
    }
    start_ = reinterpret_cast<void*>(start);
    bytes_ = bytes;
}

MappedMemory::~MappedMemory() {
    if (map_) munmap(map_, map_bytes_);
}

void MappedMemory::swap(MappedMemory& other) noexcept {
    std::swap(start_, other.start_);
    std::swap(bytes_, other.bytes_);
    std::swap(map_, other.map_);
    std::swap(map_bytes_, other.map_bytes_);
}

}  // namespace as
