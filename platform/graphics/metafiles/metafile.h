#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/drawing/rgba_image.h"

namespace gfx {

enum class MetafileKind { placeable_wmf, emf };

// Inclusive-exclusive as the file gives it; EMF frames are in 0.01 mm, EMF bounds in device
// pixels, placeable bounding boxes in the metafile's logical units.
struct MetafileRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The fields of an enhanced metafile's header record ([MS-EMF] 2.3.4.2) that playback needs.
struct EmfHeader {
    MetafileRect bounds;               // rclBounds, reference-device pixels
    MetafileRect frame;                // rclFrame, 0.01 mm
    std::uint32_t records_bytes = 0;   // nBytes: the record stream is file_bytes[0, records_bytes)
    std::uint16_t handles = 0;         // nHandles: object table size, entry 0 reserved
    std::int32_t device_width_px = 0;  // szlDevice
    std::int32_t device_height_px = 0;
    std::int32_t device_width_mm = 0;  // szlMillimeters
    std::int32_t device_height_mm = 0;
};

// The placeable header ([MS-WMF] 2.3.2.3) and the counts of the metafile header after it.
struct PlaceableWmfHeader {
    MetafileRect bounding_box;  // logical units
    std::uint16_t units_per_inch = 0;
    std::uint16_t objects = 0;       // NumberOfObjects of the META_HEADER
    std::size_t records_offset = 0;  // first record after the META_HEADER, in file_bytes
};

// A metafile read from a file: its bytes as read, its size as shown, and its playback (rendered
// once when loaded).
class TMetafile {
public:
    MetafileKind kind = MetafileKind::emf;
    std::shared_ptr<const std::vector<std::uint8_t>> file_bytes;
    int width = 0;  // pixels as shown, 96 pixels per inch
    int height = 0;
    std::shared_ptr<const RgbaImage> shown;  // as played: transparent where nothing was drawn

    EmfHeader emf;           // when kind == emf
    PlaceableWmfHeader wmf;  // when kind == placeable_wmf
};

}  // namespace gfx
