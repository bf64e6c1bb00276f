#pragma once

#include <cstddef>

namespace kelvane {

// Large blocks of memory taken straight from the operating system, for the model's arena.
class MemoryRegion {
public:
    // Granularity of region sizes, the size of a huge page; POSIX regions are also aligned to it.
    static constexpr std::size_t kAlignment = std::size_t{2} << 20;

    // size bytes (a multiple of kAlignment), readable and writable, zero-filled, with a hint that huge
    // pages would suit them where the system has them; throws std::bad_alloc when there is no room.
    static void* Reserve(std::size_t size);

    // Gives back a region that Reserve returned, with the size it was asked for.
    static void Release(void* base, std::size_t size);
};

}  // namespace kelvane
