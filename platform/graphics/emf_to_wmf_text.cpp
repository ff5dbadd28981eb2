#include <algorithm>
#include <cmath>

#include "platform/graphics/emf_records.h"
#include "platform/graphics/emf_to_wmf_converter.h"
#include "platform/graphics/wmf_text_encoding.h"

namespace gfx::emf_to_wmf {
namespace {

constexpr std::uint32_t kEtoOpaque = 0x0002;
constexpr std::uint32_t kEtoClipped = 0x0004;
constexpr std::uint32_t kEtoGlyphIndex = 0x0010;
constexpr std::uint32_t kEtoPdy = 0x2000;
constexpr int kTaUpdateCp = 1;
// The WMF's string length is 16-bit; longer text is cut.
constexpr std::uint32_t kMostTextChars = 8000;

void push16(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

}  // namespace

// EMR_EXTTEXTOUTW/A ([MS-EMF] 2.3.5.8): the EmrText at 36 holds the reference point, the
// character count, the string's offset, the options, the clip/opaque rectangle and the offset
// of the advances, all offsets from the start of the record.
void Converter::text_record(std::uint32_t type, const Fields& f) {
    if (in_path_) return;
    const std::uint32_t options = f.u32(52);
    if (options & kEtoGlyphIndex) return;  // glyph numbers of a font we do not have
    const std::uint32_t count = std::min(f.u32(44), kMostTextChars);
    const bool wide = type == kEmrExtTextOutW;

    std::vector<std::uint8_t> text;
    if (wide) {
        const Fields chars(f.bytes(f.u32(48), count, 2));
        std::vector<std::uint16_t> units(count);
        for (std::uint32_t i = 0; i < count; ++i) units[i] = chars.u16(2 * i);
        text = encode_text(units, code_page_of_charset(dc_.font.flags[3]));
    } else {
        const auto chars = f.bytes(f.u32(48), count);
        text.assign(chars.begin(), chars.end());
    }

    // Advances, scaled along the baseline; rounded as running sums so that they do not drift.
    std::vector<std::int16_t> dx;
    const std::uint32_t dx_at = f.u32(72);
    const std::uint64_t per_char = (options & kEtoPdy) ? 2 : 1;
    double total_advance = 0;
    if (dx_at != 0 && count > 0 && std::uint64_t(dx_at) + count * per_char * 4 <= f.size()) {
        const Fields advances(f.bytes(dx_at, count * per_char, 4));
        const double scale = scale_x();
        double sum = 0;
        long placed = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            sum += advances.i32(std::size_t(4 * per_char * i));
            const long at = std::lround(sum * scale);
            dx.push_back(to16(double(at - placed)));
            placed = at;
        }
        total_advance = sum;
    }

    PointD at;
    if (dc_.text_align & kTaUpdateCp) {
        at = dc_.position;
        sync(kUsesText);
        move_wmf_to(at);
        const PointD step = transform_.apply_vector({total_advance, 0});
        dc_.position = {at.x + step.x, at.y + step.y};
    } else {
        at = to_wmf(f.i32(36), f.i32(40));
        sync(kUsesText);
    }

    std::vector<std::uint8_t> params;
    push16(params, to16(at.y));
    push16(params, to16(at.x));
    push16(params, std::int32_t(text.size()));
    const std::uint32_t wmf_options = options & 0xFFFF & ~kEtoPdy;
    push16(params, std::int32_t(wmf_options));
    if (options & (kEtoOpaque | kEtoClipped)) {
        const RectD r = box_to_wmf(f.i32(56), f.i32(60), f.i32(64), f.i32(68));
        for (double v : {r.left, r.top, r.right, r.bottom}) push16(params, to16(v));
    }
    params.insert(params.end(), text.begin(), text.end());
    if (text.size() % 2) params.push_back(0);
    if (dx.size() == text.size())
        for (std::int16_t d : dx) push16(params, d);
    out_.record(kMetaExtTextOut, {}, params);
    if (dc_.text_align & kTaUpdateCp) wmf_.position.reset();
}

}  // namespace gfx::emf_to_wmf
