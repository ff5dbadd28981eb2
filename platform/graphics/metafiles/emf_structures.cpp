#include "platform/graphics/metafiles/emf_structures.h"

#include <algorithm>

#include "platform/graphics/metafiles/gdi_flags.h"

namespace gfx {

EmfCreatePen read_create_pen(const RecordReader& r) { return {r.u32(8), r.u32(12), r.i32(16), r.u32(24)}; }

EmfCreateBrush read_create_brush(const RecordReader& r) { return {r.u32(8), r.u32(12), r.u32(16), r.u32(20)}; }

EmfExtCreatePen read_ext_create_pen(const RecordReader& r) {
    EmfExtCreatePen p{r.u32(8), r.u32(28), r.u32(32), r.u32(36), r.u32(40), r.u32(44), std::nullopt, {}};
    if (!r.has(48, 4)) return p;
    p.entry_count = r.u32(48);
    const std::uint64_t fit = r.size() > 52 ? (r.size() - 52) / 4 : 0;
    const std::uint64_t entries = std::min<std::uint64_t>({*p.entry_count, kMostStyleEntries, fit});
    for (std::uint64_t i = 0; i < entries; ++i) p.style_entries.push_back(r.u32(52 + 4 * i));
    return p;
}

EmfCreateFont read_create_font(const RecordReader& r) {
    constexpr std::uint64_t kFaceChars = 32;
    EmfCreateFont f;
    f.index = r.u32(8);
    f.height = r.i32(12);
    f.width = r.i32(16);
    f.escapement = r.i32(20);
    f.orientation = r.i32(24);
    f.weight = r.i32(28);
    for (std::size_t i = 0; i < f.flags.size(); ++i) f.flags[i] = r.u8(32 + i);
    for (std::uint64_t i = 0; i < kFaceChars; ++i) {
        if (!r.has(40 + 2 * i, 2)) {
            f.face_cut = true;
            break;
        }
        const char16_t c = r.u16(40 + 2 * i);
        if (c == 0) break;
        f.face.push_back(c);
    }
    return f;
}

EmrTextHead read_emr_text_head(const RecordReader& r, std::uint64_t at) {
    return {r.i32(at), r.i32(at + 4), r.u32(at + 8), r.u32(at + 12), r.u32(at + 16)};
}

BitmapLocation read_bitmap_location(const RecordReader& r, std::uint64_t at) {
    return {r.u32(at), r.u32(at + 4), r.u32(at + 8), r.u32(at + 12)};
}

bool text_in_advanced_mode(const RecordReader& r) { return r.u32(24) == kGmAdvanced; }

}  // namespace gfx
