#pragma once

#include <cstddef>

namespace gfx {

// Memory for pixel blocks. A large block is asked to be backed by huge pages where the system
// offers them, so that filling it takes a few hundred page faults instead of tens of thousands.
void* allocate_pixel_memory(std::size_t bytes);
void free_pixel_memory(void* p, std::size_t bytes);

// Asks for huge pages behind the part of [p, p + bytes) they can cover (a hint; never fails).
void advise_huge_pages(void* p, std::size_t bytes);

}  // namespace gfx
