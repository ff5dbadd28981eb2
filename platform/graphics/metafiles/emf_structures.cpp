#include "platform/graphics/metafiles/emf_structures.h"

namespace gfx {

EmfCreatePen read_create_pen(const RecordReader& r) {
    return {r.u32(8), r.u32(12), r.i32(16), r.u32(24)};
}

EmfCreateBrush read_create_brush(const RecordReader& r) {
    return {r.u32(8), r.u32(12), r.u32(16), r.u32(20)};
}

BitmapLocation read_bitmap_location(const RecordReader& r, std::uint64_t at) {
    return {r.u32(at), r.u32(at + 4), r.u32(at + 8), r.u32(at + 12)};
}

}  // namespace gfx
