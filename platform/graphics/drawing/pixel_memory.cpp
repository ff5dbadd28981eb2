#include "platform/graphics/drawing/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace gfx {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Blocks from this size on are aligned to a huge page and advised to use huge pages. Smaller ones
// come from the C library's heap, which reuses freed memory without faulting it in again; blocks of
// this size and more it maps afresh every time (its largest mmap threshold is 32 MiB).
constexpr std::size_t kHugePageThreshold = std::size_t(32) << 20;

// Every pixel of a block is written soon after it is allocated. Faulting the block in at once takes
// a fraction of the time that faulting it a page at a time from inside a read() into it takes, and
// that time does not swing with how scattered free memory is (a hint; never fails).
void fault_in(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p) & ~(kPage - 1);
    ::madvise(reinterpret_cast<void*>(start), reinterpret_cast<std::uintptr_t>(p) + bytes - start, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace

void* allocate_pixel_memory(std::size_t bytes) {
    if (bytes < kHugePageThreshold) return ::operator new(bytes);
    void* p = ::operator new(bytes, std::align_val_t(kHugePage));
    advise_huge_pages(p, bytes);
    fault_in(p, bytes);
    return p;
}

void free_pixel_memory(void* p, std::size_t bytes) {
    if (bytes < kHugePageThreshold) ::operator delete(p);
    else ::operator delete(p, std::align_val_t(kHugePage));
}

void advise_huge_pages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace gfx
