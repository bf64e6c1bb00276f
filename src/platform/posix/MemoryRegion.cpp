// Memory regions on POSIX systems: anonymous mappings, aligned to a huge page and, on Linux,
// marked for transparent huge pages.
#include "platform/MemoryRegion.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace kelvane {

void* MemoryRegion::Reserve(std::size_t size) {
    const std::size_t padded = size + kAlignment;
    void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<char*>(raw);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(base);
    auto* aligned = reinterpret_cast<char*>((address + kAlignment - 1) / kAlignment * kAlignment);
    if (aligned > base) ::munmap(base, static_cast<std::size_t>(aligned - base));
    char* tail = aligned + size;
    if (base + padded > tail) ::munmap(tail, static_cast<std::size_t>(base + padded - tail));
#if defined(MADV_HUGEPAGE)
    ::madvise(aligned, size, MADV_HUGEPAGE);  // only a hint: without huge pages it works as well
#endif
    return aligned;
}

void MemoryRegion::Release(void* base, std::size_t size) { ::munmap(base, size); }

}  // namespace kelvane
