#include <algorithm>
#include <cmath>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/emf_structures.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/saturating.h"
#include "platform/graphics/metafiles/symbol_fonts.h"
#include "platform/graphics/metafiles/windows_code_pages.h"

namespace gfx::emf_to_wmf {
namespace {

// The WMF's string length is 16-bit; longer text is cut.
constexpr std::uint32_t kMostTextChars = 8000;

void push16(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

}  // namespace

// EMR_EXTTEXTOUTW/A ([MS-EMF] 2.3.5.8): the EmrText at 36 holds the reference point, the
// character count, the string's offset, the options, the clip/opaque rectangle and the offset
// of the advances, all offsets from the start of the record. EMR_SMALLTEXTOUT (2.3.5.37) has the
// point, count and options first, an optional rectangle, then the characters, and no advances.
void Converter::text_record(std::uint32_t type, const RecordReader& f) {
    if (in_path_) return;
    Text t;
    t.advanced = text_in_advanced_mode(f);
    if (type == kEmrSmallTextOut) {
        t.reference = {double(f.i32(8)), double(f.i32(12))};
        t.options = f.u32(20);
        const std::uint32_t count = std::min(f.u32(16), kMostTextChars);
        std::size_t at = 36;
        if (!(t.options & kEtoNoRect)) {
            t.rect = RectD{double(f.i32(36)), double(f.i32(40)), double(f.i32(44)), double(f.i32(48))};
            at += 16;
        }
        if (t.options & kEtoSmallChars) {
            const auto chars = f.bytes(at, count);
            t.text.assign(chars.begin(), chars.end());
        } else {
            t.text = wide_text(f.bytes(at, count, 2));
        }
        t.options &= ~(kEtoNoRect | kEtoSmallChars);
    } else {
        // A record whose characters run past its end is left out; advances that do are not used.
        const EmrText text = read_emr_text(f, 36, EmrTextRect::always);
        t.reference = {double(text.x), double(text.y)};
        t.options = text.options;
        t.rect =
            RectD{double(text.rect->left), double(text.rect->top), double(text.rect->right), double(text.rect->bottom)};
        const std::uint32_t count = std::min(text.count, kMostTextChars);
        if (type == kEmrExtTextOutW) {
            t.text = wide_text(emr_text_chars(f, text, count, 2, CutArray::fail));
        } else {
            const auto chars = emr_text_chars(f, text, count, 1, CutArray::fail);
            t.text.assign(chars.begin(), chars.end());
        }
        t.advances = emr_text_advances(f, text, count, CutArray::leave_out).dx;
    }
    if (t.options & kEtoGlyphIndex) return;  // glyph numbers of a font we do not have
    draw_text(t);
}

std::vector<std::uint8_t> Converter::wide_text(std::span<const std::uint8_t> chars) const {
    std::vector<std::uint16_t> units(chars.size() / 2);
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = le16(chars.data() + 2 * i);
    // A symbol font's text is written as its 8-bit codes, whatever character set the font names.
    const bool symbol_font = symbol_font_of(dc_.font.face) != SymbolFont::none;
    return encode_text(units, symbol_font ? kSymbolCodePage : code_page_of_charset(dc_.font.flags[3]));
}

void Converter::draw_text(const Text& t) {
    // Advances, scaled along the baseline; rounded as running sums so that they do not drift.
    std::vector<std::int16_t> dx;
    const double scale = scale_x();
    double sum = 0;
    long placed = 0;
    for (std::int32_t a : t.advances) {
        sum += a;
        const long at = rounded<long>(sum * scale);
        dx.push_back(to16(double(at - placed)));
        placed = at;
    }

    PointD at;
    text_advanced_ = t.advanced;
    if (dc_.text_align & kTaUpdateCp) {
        at = dc_.position;
        sync(kUsesText);
        move_wmf_to(at);
        const PointD step = transform_.apply_vector({sum, 0});
        dc_.position = {at.x + step.x, at.y + step.y};
    } else {
        at = transform_.apply(t.reference);
        sync(kUsesText);
    }

    std::vector<std::uint8_t> params;
    push16(params, to16(at.y));
    push16(params, to16(at.x));
    push16(params, std::int32_t(t.text.size()));
    push16(params, std::int32_t(t.options & 0xFFFF & ~kEtoPdy));
    if ((t.options & (kEtoOpaque | kEtoClipped)) && t.rect) {
        const RectD r = box_to_wmf(t.rect->left, t.rect->top, t.rect->right, t.rect->bottom);
        for (double v : {r.left, r.top, r.right, r.bottom}) push16(params, to16(v));
    }
    params.insert(params.end(), t.text.begin(), t.text.end());
    if (t.text.size() % 2) params.push_back(0);
    if (dx.size() == t.text.size())
        for (std::int16_t d : dx) push16(params, d);
    out_.record(kMetaExtTextOut, {}, params);
    if (dc_.text_align & kTaUpdateCp) wmf_.position.reset();
}

}  // namespace gfx::emf_to_wmf
