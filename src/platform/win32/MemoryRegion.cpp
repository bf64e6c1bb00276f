// Memory regions on Windows: VirtualAlloc reserves and commits them in one step.
#include "platform/MemoryRegion.h"

#include <windows.h>

#include <new>

namespace kelvane {

void* MemoryRegion::Reserve(std::size_t size) {
    void* base = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == nullptr) throw std::bad_alloc();
    return base;
}

// Committed pages are given memory at first touch; nothing here asks for them sooner.
void MemoryRegion::Prepare(void*, std::size_t) {}

void MemoryRegion::Release(void* base, std::size_t) { ::VirtualFree(base, 0, MEM_RELEASE); }

// The system heap gives large blocks back as they are freed.
void MemoryRegion::ReturnFreeHeap() {}

}  // namespace kelvane
