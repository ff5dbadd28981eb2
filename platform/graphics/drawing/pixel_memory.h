#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace gfx {

// Memory for pixel blocks. A large block is asked to be backed by huge pages where the system
// offers them, so that filling it takes a few hundred page faults instead of tens of thousands.
void* allocate_pixel_memory(std::size_t bytes);
void free_pixel_memory(void* p, std::size_t bytes);

// Asks for huge pages behind the part of [p, p + bytes) they can cover (a hint; never fails).
void advise_huge_pages(void* p, std::size_t bytes);

// Allocator that leaves new elements uninitialised, so a pixel buffer about to be filled from a
// file is not written twice.
template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_pixel_memory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { free_pixel_memory(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace gfx
