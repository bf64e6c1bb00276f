// Memory regions on POSIX systems: anonymous private mappings.
//
// They are not marked for transparent huge pages: where the system hands those out only on request,
// asking makes each first touch wait for the kernel to gather 2 MiB of free memory, and on a desktop
// whose memory is full of cached files that costs several times the zeroing of ordinary pages
// (measured: a dense 1 GiB log spent 0.9 to 1.6 s of system time loading with the hint, 0.3 to 0.45 s
// without it, in the same resident size).
#include "platform/MemoryRegion.h"

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <new>

namespace kelvane {

void* MemoryRegion::Reserve(std::size_t size) {
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    return base;
}

void MemoryRegion::Prepare(void* base, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
    // A kernel older than 5.14 refuses it; its pages then come at first touch.
    (void)::madvise(base, size, MADV_POPULATE_WRITE);
#else
    (void)base;
    (void)size;
#endif
}

void MemoryRegion::Release(void* base, std::size_t size) { ::munmap(base, size); }

void MemoryRegion::ReturnFreeHeap() {
#if defined(__GLIBC__)
    // Every thread's heap, and the free pages in their middle too, not only the top.
    (void)::malloc_trim(0);
#endif
}

}  // namespace kelvane
