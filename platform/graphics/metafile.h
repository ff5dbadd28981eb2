#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/rgba_image.h"

namespace gfx {

enum class MetafileKind { placeable_wmf, emf };

// A metafile read from a file: its bytes as read, its size as shown, and its playback (rendered
// once when loaded).
class TMetafile {
public:
    MetafileKind kind = MetafileKind::emf;
    std::shared_ptr<const std::vector<std::uint8_t>> file_bytes;
    int width = 0;   // pixels as shown, 96 pixels per inch
    int height = 0;
    std::shared_ptr<const RgbaImage> shown;  // played on white... see playback
};

}  // namespace gfx
