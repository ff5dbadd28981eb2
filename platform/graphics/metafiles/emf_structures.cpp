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

EmrText read_emr_text(const RecordReader& r, std::uint64_t at, EmrTextRect rect) {
    EmrText t{r.i32(at), r.i32(at + 4), r.u32(at + 8), r.u32(at + 12), r.u32(at + 16), std::nullopt, 0};
    if (rect == EmrTextRect::unless_no_rect && (t.options & kEtoNoRect)) {
        t.dx_offset = r.u32(at + 20);
    } else {
        t.rect = MetafileRect{r.i32(at + 20), r.i32(at + 24), r.i32(at + 28), r.i32(at + 32)};
        t.dx_offset = r.u32(at + 36);
    }
    return t;
}

namespace {

// How many of `count` items of `item_bytes` from `offset` a reader takes under `cut`.
std::uint64_t items_taken(const RecordReader& r, std::uint64_t offset, std::uint64_t count, std::uint64_t item_bytes,
                          CutArray cut) {
    switch (cut) {
        case CutArray::keep_what_fits: return offset < r.size() ? std::min(count, (r.size() - offset) / item_bytes) : 0;
        case CutArray::leave_out: return r.has(offset, count * item_bytes) ? count : 0;
        case CutArray::fail: r.bytes(offset, count, item_bytes); return count;
    }
    return 0;
}

}  // namespace

std::span<const std::uint8_t> emr_text_chars(const RecordReader& r, const EmrText& t, std::uint64_t count,
                                             std::uint64_t char_bytes, CutArray cut) {
    const std::uint64_t n = items_taken(r, t.string_offset, count, char_bytes, cut);
    if (n == 0) return {};
    return r.bytes(t.string_offset, n, char_bytes);
}

EmrTextAdvances emr_text_advances(const RecordReader& r, const EmrText& t, std::uint64_t count, CutArray cut) {
    EmrTextAdvances a;
    if (t.dx_offset == 0) return a;
    const bool pdy = t.options & kEtoPdy;
    const std::uint64_t stride = pdy ? 8 : 4;
    const std::uint64_t n = items_taken(r, t.dx_offset, count, stride, cut);
    a.dx.reserve(std::size_t(n));
    if (pdy) a.dy.reserve(std::size_t(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        a.dx.push_back(r.i32(t.dx_offset + i * stride));
        if (pdy) a.dy.push_back(r.i32(t.dx_offset + i * stride + 4));
    }
    return a;
}

BitmapLocation read_bitmap_location(const RecordReader& r, std::uint64_t at) {
    return {r.u32(at), r.u32(at + 4), r.u32(at + 8), r.u32(at + 12)};
}

bool text_in_advanced_mode(const RecordReader& r) { return r.u32(24) == kGmAdvanced; }

}  // namespace gfx
