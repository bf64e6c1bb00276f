#pragma once

#include <cstddef>

namespace kelvane {

// Large blocks of memory taken straight from the operating system, for the model's arena.
class MemoryRegion {
public:
    // Granularity of region sizes: regions are taken a few megabytes at a time, never page by page.
    static constexpr std::size_t kGranularity = std::size_t{2} << 20;

    // size bytes (a multiple of kGranularity), readable and writable, zero-filled, aligned to at least
    // a page; throws std::bad_alloc when there is no room.
    static void* Reserve(std::size_t size);

    // Backs size bytes of a region from base (a page boundary) with memory now, in one call, instead
    // of page by page as each is first written, where every page costs the processor a fault. A hint:
    // where the system cannot, the pages come at first touch as before.
    static void Prepare(void* base, std::size_t size);

    // Gives back a region that Reserve returned, with the size it was asked for.
    static void Release(void* base, std::size_t size);

    // Gives the pages of the heap's free memory back to the system, where the C library keeps what
    // was freed resident for later allocations: after a load, the reading threads' large working
    // arrays would otherwise stay in memory, unused, beside the records.
    static void ReturnFreeHeap();
};

}  // namespace kelvane
