#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/metafiles/metafile.h"

namespace gfx {

// A placeable Windows metafile that draws what the enhanced metafile `emf` draws and shows at
// the same size.
std::vector<std::uint8_t> emf_to_placeable_wmf(const TMetafile& emf);

}  // namespace gfx
