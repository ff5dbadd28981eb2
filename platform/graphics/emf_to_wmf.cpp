#include "platform/graphics/emf_to_wmf.h"

namespace gfx {

std::vector<std::uint8_t> emf_to_placeable_wmf(const TMetafile& emf) {
    return emf.file_bytes ? *emf.file_bytes : std::vector<std::uint8_t>{};
}

}  // namespace gfx
