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
constexpr double kPi = 3.14159265358979323846;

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

std::vector<int> Converter::code_pages_for(std::span<const std::uint16_t> units) const {
    std::vector<int> pages{code_page_of_charset(dc_.font.flags[3])};
    pages.insert(pages.end(), {1252, 1250, 1251, 1253, 1254, 1257, 1258, 1255, 1256, 874});
    // The double-byte pages hold Cyrillic, Greek and accented letters too, but their fonts are for
    // East Asian text: they are tried only for text that has some. Kana are Japanese and hangul
    // Korean; other Chinese characters are tried as Chinese first.
    bool east_asian = false, kana = false, hangul = false;
    for (std::uint16_t c : units) {
        east_asian = east_asian || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xD7FF) ||
                     (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
        kana = kana || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F);
        hangul = hangul || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
    }
    if (!east_asian) return pages;
    if (kana) pages.push_back(932);
    if (hangul) pages.push_back(949);
    pages.insert(pages.end(), {936, 950, 932, 949});
    return pages;
}

std::pair<int, EncodedText> Converter::text_in_code_page(std::span<const std::uint16_t> units) const {
    // A symbol font's text is written as its 8-bit codes, whatever character set the font names.
    if (symbol_font_of(dc_.font.face) != SymbolFont::none) return {kSymbolCodePage, encoded(units, kSymbolCodePage)};
    const std::vector<int> pages = code_pages_for(units);
    std::pair<int, EncodedText> best{pages[0], encoded(units, pages[0])};
    if (pages[0] == kSymbolCodePage) return best;
    for (int page : pages) {
        if (best.second.missing == 0) break;
        EncodedText e = encoded(units, page);
        if (e.missing < best.second.missing) best = {page, std::move(e)};
    }
    return best;
}

std::vector<TextRun> Converter::text_runs(std::span<const std::uint16_t> units) const {
    const std::vector<int> pages = code_pages_for(units);
    auto holds = [](int page, std::uint16_t c) { return encoded(std::span(&c, 1), page).missing == 0; };
    std::vector<TextRun> runs;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint16_t c = units[i];
        if (!runs.empty() && holds(runs.back().code_page, c)) continue;
        const auto page = std::find_if(pages.begin(), pages.end(), [&](int p) { return holds(p, c); });
        if (page == pages.end() && !runs.empty()) continue;  // written as '?' wherever it goes
        runs.push_back({i, page == pages.end() ? pages[0] : *page});
    }
    return runs;
}

void Converter::draw_text(const Text& t) {
    if (!t.is_wide) {
        write_text(t, {t.text, std::vector<std::uint8_t>(t.text.size(), 1), std::nullopt}, t.advances, std::nullopt,
                   t.options);
        return;
    }
    const int own = code_page_of_charset(dc_.font.flags[3]);
    auto charset_for = [&](int page) {
        return page == kSymbolCodePage || page == own ? std::nullopt : std::optional(charset_of_code_page(page));
    };
    auto [page, text] = text_in_code_page(t.wide);
    // Text that no one code page holds is written a run a time, each in its own, where the
    // advances say where each run starts.
    if (text.missing > 0 && page != kSymbolCodePage && t.advances.size() == t.wide.size() &&
        !(dc_.text_align & kTaUpdateCp)) {
        const std::vector<TextRun> runs = text_runs(t.wide);
        if (runs.size() > 1) {
            // Along the baseline, WMF units per logical unit.
            const double e = dc_.font.escapement * kPi / 1800;
            const PointD along = t.advanced ? transform_.apply_vector({std::cos(e), -std::sin(e)})
                                            : PointD{std::cos(e) * scale_x(), -std::sin(e) * scale_x()};
            double total = 0;
            for (std::int32_t a : t.advances) total += a;
            const int align = dc_.text_align & kTaCenter;
            const double before = align == kTaCenter ? total / 2 : align == kTaRight ? total : 0;
            const PointD start = transform_.apply(t.reference);
            const int text_align = dc_.text_align;
            dc_.text_align &= ~kTaCenter;
            double offset = -before;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const std::size_t from = runs[r].start, to = r + 1 < runs.size() ? runs[r + 1].start : t.wide.size();
                const auto units = std::span(t.wide).subspan(from, to - from);
                const auto advances = std::span(t.advances).subspan(from, to - from);
                EncodedText run = encoded(units, runs[r].code_page);
                // The opaque box is filled once, under the first run.
                const std::uint32_t options = r == 0 ? t.options : t.options & ~std::uint32_t(kEtoOpaque);
                write_text(t, {std::move(run.bytes), std::move(run.widths), charset_for(runs[r].code_page)}, advances,
                           PointD{start.x + along.x * offset, start.y + along.y * offset}, options);
                for (std::int32_t a : advances) offset += a;
            }
            dc_.text_align = text_align;
            return;
        }
    }
    write_text(t, {std::move(text.bytes), std::move(text.widths), charset_for(page)}, t.advances, std::nullopt,
               t.options);
}

void Converter::write_text(const Text& t, const TextBytes& text, std::span<const std::int32_t> advances,
                           std::optional<PointD> at_wmf, std::uint32_t options) {
    const std::vector<std::uint8_t>& bytes = text.bytes;
    const std::vector<std::uint8_t>& widths = text.widths;
    text_charset_ = text.charset;

    // Advances, scaled along the baseline; rounded as running sums so that they do not drift. A
    // character of two bytes has its advance on the first and none on the second.
    std::vector<std::int16_t> dx;
    const double scale = scale_x();
    double sum = 0;
    long placed = 0;
    for (std::size_t i = 0; i < advances.size() && i < widths.size(); ++i) {
        sum += advances[i];
        const long at = rounded<long>(sum * scale);
        dx.push_back(to16(double(at - placed)));
        if (widths[i] == 2) dx.push_back(0);
        placed = at;
    }

    PointD at;
    text_advanced_ = t.advanced;
    if (at_wmf) {
        at = *at_wmf;
        sync(kUsesText);
    } else if (dc_.text_align & kTaUpdateCp) {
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
    push16(params, std::int32_t(options & 0xFFFF & ~kEtoPdy));
    if ((options & (kEtoOpaque | kEtoClipped)) && t.rect) {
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
