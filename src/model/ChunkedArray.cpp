#include "model/ChunkedArray.h"

#include <cstdint>
#include <new>

#include "platform/MemoryRegion.h"

// Under AddressSanitizer every allocation stays separate, so that an overrun is seen.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_ARENA_SEPARATE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ARENA_SEPARATE 1
#endif
#endif

namespace kelvane {

namespace {

constexpr std::size_t kRegionStep = MemoryRegion::kGranularity;
constexpr std::size_t kLargestRegion = std::size_t{64} << 20;
constexpr std::size_t kAlignment = 64;
// The memory handed out is backed this far ahead at a time: a load writes its records front to
// back, and one call for a quarter of a megabyte costs far less than a fault at each of its pages,
// while at most this much is backed before it is used.
constexpr std::size_t kPrepareStep = std::size_t{256} << 10;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// size bytes (a multiple of kRegionStep) straight from the system.
void* MapRegion(std::size_t size) {
#if !defined(KELVANE_ARENA_SEPARATE)
    return MemoryRegion::Reserve(size);
#else
    return ::operator new (size, std::align_val_t{kAlignment});
#endif
}

void UnmapRegion(void* p, std::size_t size) {
#if !defined(KELVANE_ARENA_SEPARATE)
    MemoryRegion::Release(p, size);
#else
    (void)size;
    ::operator delete (p, std::align_val_t{kAlignment});
#endif
}

}  // namespace

ModelArena::~ModelArena() {
    for (const Region& r : regions_) UnmapRegion(r.base, r.size);
}

void* ModelArena::Allocate(std::size_t bytes) {
    bytes = RoundUp(bytes == 0 ? 1 : bytes, kAlignment);
    const std::lock_guard lock(mutex_);
#if defined(KELVANE_ARENA_SEPARATE)
    void* block = MapRegion(bytes);
    regions_.push_back(Region{block, bytes});
    return block;
#else
    if (next_ == nullptr || bytes > static_cast<std::size_t>(end_ - next_)) {
        const std::size_t size = std::max(nextRegionSize_, RoundUp(bytes, kRegionStep));
        regions_.reserve(regions_.size() + 1);
        auto* base = static_cast<char*>(MapRegion(size));
        regions_.push_back(Region{base, size});
        nextRegionSize_ = std::min(nextRegionSize_ * 2, kLargestRegion);
        next_ = base;
        end_ = base + size;
        prepared_ = base;
    }
    void* block = next_;
    next_ += bytes;
    if (next_ > prepared_) {
        const auto want = RoundUp(static_cast<std::size_t>(next_ - prepared_), kPrepareStep);
        const std::size_t step = std::min(want, static_cast<std::size_t>(end_ - prepared_));
        MemoryRegion::Prepare(prepared_, step);
        prepared_ += step;
    }
    return block;
#endif
}

}  // namespace kelvane
