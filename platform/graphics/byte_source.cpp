#include "platform/graphics/byte_source.h"

#include <cstring>

#include "platform/graphics/errors.h"

namespace gfx {

void MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) fail_truncated();
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

}  // namespace gfx
