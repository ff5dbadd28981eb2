#include <algorithm>
#include <cmath>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/emf_structures.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/metafiles/symbol_fonts.h"
#include "platform/graphics/metafiles/windows_code_pages.h"

namespace gfx::emf_to_wmf {
namespace {

// The WMF's string length is 16-bit; longer text is cut.
constexpr std::uint32_t kMostTextChars = 8000;

std::vector<std::uint16_t> utf16_units(std::span<const std::uint8_t> chars) {
    std::vector<std::uint16_t> units(chars.size() / 2);
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = le16(chars.data() + 2 * i);
    return units;
}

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
            t.wide = utf16_units(f.bytes(at, count, 2));
            t.is_wide = true;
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
            t.wide = utf16_units(emr_text_chars(f, text, count, 2, CutArray::fail));
            t.is_wide = true;
        } else {
            const auto chars = emr_text_chars(f, text, count, 1, CutArray::fail);
            t.text.assign(chars.begin(), chars.end());
        }
        t.advances = emr_text_advances(f, text, count, CutArray::leave_out).dx;
    }
    if (t.options & kEtoGlyphIndex) return;  // glyph numbers of a font we do not have
    draw_text(t);
}

std::pair<int, EncodedText> Converter::text_in_code_page(std::span<const std::uint16_t> units) const {
    // A symbol font's text is written as its 8-bit codes, whatever character set the font names.
    if (symbol_font_of(dc_.font.face) != SymbolFont::none) return {kSymbolCodePage, encoded(units, kSymbolCodePage)};
    const int own = code_page_of_charset(dc_.font.flags[3]);
    std::pair<int, EncodedText> best{own, encoded(units, own)};
    if (best.second.missing == 0 || own == kSymbolCodePage) return best;

    // Kana are Japanese and hangul Korean; other Chinese characters are tried as Chinese first.
    bool kana = false, hangul = false;
    for (std::uint16_t c : units) {
        kana = kana || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F);
        hangul = hangul || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
    }
    std::vector<int> pages = {1252, 1250, 1251, 1253, 1254, 1257, 1258, 1255, 1256, 874};
    if (kana) pages.push_back(932);
    if (hangul) pages.push_back(949);
    pages.insert(pages.end(), {936, 950, 932, 949});
    for (int page : pages) {
        if (page == own) continue;
        EncodedText e = encoded(units, page);
        if (e.missing < best.second.missing) best = {page, std::move(e)};
        if (best.second.missing == 0) break;
    }
    return best;
}

void Converter::draw_text(const Text& t) {
    std::vector<std::uint8_t> bytes = t.text;
    std::vector<std::uint8_t> widths(bytes.size(), 1);
    text_charset_.reset();
    if (t.is_wide) {
        auto [page, text] = text_in_code_page(t.wide);
        if (page != kSymbolCodePage && page != code_page_of_charset(dc_.font.flags[3]))
            text_charset_ = charset_of_code_page(page);
        bytes = std::move(text.bytes);
        widths = std::move(text.widths);
    }

    // Advances, scaled along the baseline; rounded as running sums so that they do not drift. A
    // character of two bytes has its advance on the first and none on the second.
    std::vector<std::int16_t> dx;
    const double scale = scale_x();
    double sum = 0;
    long placed = 0;
    for (std::size_t i = 0; i < t.advances.size() && i < widths.size(); ++i) {
        sum += t.advances[i];
        const long at = std::lround(sum * scale);
        dx.push_back(to16(double(at - placed)));
        if (widths[i] == 2) dx.push_back(0);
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
    push16(params, std::int32_t(bytes.size()));
    push16(params, std::int32_t(t.options & 0xFFFF & ~kEtoPdy));
    if ((t.options & (kEtoOpaque | kEtoClipped)) && t.rect) {
        const RectD r = box_to_wmf(t.rect->left, t.rect->top, t.rect->right, t.rect->bottom);
        for (double v : {r.left, r.top, r.right, r.bottom}) push16(params, to16(v));
    }
    params.insert(params.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2) params.push_back(0);
    if (dx.size() == bytes.size())
        for (std::int16_t d : dx) push16(params, d);
    out_.record(kMetaExtTextOut, {}, params);
    if (dc_.text_align & kTaUpdateCp) wmf_.position.reset();
    text_charset_.reset();
}

}  // namespace gfx::emf_to_wmf
