/*
 * Turns the pens, brushes, fonts and clip of an enhanced metafile into Windows metafile records.
 * Object records fill objects_ by EMF index, and selecting an entry copies it into dc_ without
 * writing anything. Output happens in sync, which compares dc_ with wmf_, the state the written
 * records have left a player in, and writes just the differences. Each new WMF object goes through
 * select_made and release, which count uses in slot_uses_ so that a slot is deleted once no live
 * or saved state holds it. sync has to settle the clip first, because changing it can roll wmf_
 * back to an earlier state.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/emf_structures.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/stock_objects.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/saturating.h"
#include "platform/graphics/metafiles/windows_code_pages.h"

namespace gfx::emf_to_wmf {
namespace {

// Size of the face name field in a WMF font, including its terminating zero.
constexpr std::size_t kFaceBytes = 32;
// A clip region is written as at most this many excluded rectangles.
constexpr std::size_t kMostClipHoles = 2000;

EmfBrush solid_brush(std::uint32_t color) { return {kBsSolid, color, 0, nullptr, 0}; }

// The stock object GetStockObject would give for this index, if it is a pen, brush or font.
std::optional<EmfObject> stock_object(std::uint32_t index) {
    // The DC brush and DC pen get their default colours, white and black. The stock fonts all
    // become the same default EmfFont, and other indices, such as the stock palette, give nullopt,
    // which a select ignores.
    switch (index) {
        case kWhiteBrush:
        case kDcBrush: return solid_brush(0xFFFFFF);
        case kLightGrayBrush: return solid_brush(0xC0C0C0);
        case kGrayBrush: return solid_brush(0x808080);
        case kDarkGrayBrush: return solid_brush(0x404040);
        case kBlackBrush: return solid_brush(0x000000);
        case kNullBrush: return EmfBrush{kBsNull, 0, 0, nullptr, 0};
        case kWhitePen: return EmfPen{0, 0, true, 0xFFFFFF, {}, {}};
        case kBlackPen:
        case kDcPen: return EmfPen{0, 0, true, 0, {}, {}};
        case kNullPen: return EmfPen{kPsNull, 0, true, 0, {}, {}};
        case kOemFixedFont:
        case kAnsiFixedFont:
        case kAnsiVarFont:
        case kSystemFont:
        case kDeviceDefaultFont:
        case kSystemFixedFont:
        case kDefaultGuiFont: return EmfFont{};
        default: return std::nullopt;
    }
}

// BITMAPINFO followed by the bits, as one packed DIB, of the bitmap located at `at`.
std::shared_ptr<const std::vector<std::uint8_t>> packed_dib(const RecordReader& f, std::size_t at) {
    const BitmapLocation b = read_bitmap_location(f, at);
    const auto bmi = f.bytes(b.info_offset, b.info_bytes);
    const auto bits = f.bytes(b.bits_offset, b.bits_bytes);
    // 12 bytes is the size of the smallest DIB header, BITMAPCOREHEADER. Anything shorter cannot
    // be a bitmap, so the record is refused by exception.
    if (bmi.size() < 12) throw FieldOutsideRecord{};
    auto dib = std::make_shared<std::vector<std::uint8_t>>(bmi.begin(), bmi.end());
    dib->insert(dib->end(), bits.begin(), bits.end());
    return dib;
}

// Stores the low 16 bits of v, low byte first, at p and p + 1. Negative values come out in two's
// complement: -2 gives FE FF. Callers clamp beforehand where a value could exceed 16 bits.
void put16(std::uint8_t* p, std::int32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

}  // namespace

// A monochrome pattern takes its colours from the DC where it is used: 0 bits the text colour,
// 1 bits the background colour. A Windows metafile brush carries them in its colour table.
std::shared_ptr<const std::vector<std::uint8_t>> Converter::coloured_monochrome(const EmfBrush& brush) const {
    // The result is the header, two new colours and then the bits, which start at brush.info_bytes
    // in the packed DIB. With a 40-byte header and info_bytes 48, bytes 40 to 47 are dropped and
    // eight new ones take their place. brush.dib must not be null.
    constexpr std::size_t kInfoHeader = 40;
    const std::vector<std::uint8_t>& dib = *brush.dib;
    const std::size_t info = std::min<std::size_t>(brush.info_bytes, dib.size());
    const std::uint32_t header = info >= 4 ? le32(dib.data()) : 0;
    // Offset 14 is the bit count. A core header, a header running past the info part or a DIB that
    // isn't one bit per pixel is passed on unchanged. The size checks also keep the fixed offsets
    // below inside the data.
    if (header < kInfoHeader || header > info || le16(dib.data() + 14) != 1) return brush.dib;
    // The colour table, if the file has one, is replaced.
    auto out = std::make_shared<std::vector<std::uint8_t>>(dib.begin(), dib.begin() + header);
    (*out)[32] = 2;
    (*out)[33] = (*out)[34] = (*out)[35] = 0;
    // The order matters: the first entry colours 0 bits and the second 1 bits. The colour count at
    // offset 32 was set to 2 to match these two entries.
    for (std::uint32_t c : {dc_.text_color, dc_.bk_color}) {
        out->push_back(std::uint8_t(c >> 16));  // RGBQUAD: blue, green, red, reserved
        out->push_back(std::uint8_t(c >> 8));
        out->push_back(std::uint8_t(c));
        out->push_back(0);
    }
    out->insert(out->end(), dib.begin() + std::ptrdiff_t(info), dib.end());
    return out;
}

// Returns a copy, so the caller's brush outlives a later delete of the index. An unknown index, or
// one that holds another kind of object, gives nullopt.
std::optional<EmfBrush> Converter::brush_at(std::uint32_t index) const {
    std::optional<EmfObject> object;
    if (is_stock_object(index)) object = stock_object(stock_object_number(index));
    else if (auto it = objects_.find(index); it != objects_.end()) object = it->second;
    if (!object || !std::holds_alternative<EmfBrush>(*object)) return std::nullopt;
    return std::get<EmfBrush>(*object);
}

// Keeps the table of EMF objects and the selection in dc_ up to date. Creating an index that is
// already in use replaces the old entry. Records that are too short leave by FieldOutsideRecord.
void Converter::object_record(std::uint32_t type, const RecordReader& f) {
    switch (type) {
        case kEmrCreatePen: {
            const EmfCreatePen p = read_create_pen(f);
            const double width = p.width;
            // A width of zero or less marks the pen cosmetic, so it stays one pixel wide under any
            // transform. The mask drops the top byte of the colour and keeps 0x00BBGGRR.
            objects_[p.index] = EmfPen{p.style, width, width <= 0, p.color & 0xFFFFFF, {}, {}};
            break;
        }
        case kEmrExtCreatePen: {
            const EmfExtCreatePen made = read_ext_create_pen(f);
            if (!made.entry_count) throw FieldOutsideRecord{};
            std::uint32_t style = made.style;
            // A pen with a null brush draws nothing, so its line style is replaced by the null
            // style while the cap, join and type bits stay.
            if (made.brush_style == kBsNull) style = (style & ~0xFu) | kPsNull;
            EmfPen pen{style, double(made.width), (style & kPsGeometric) == 0, made.color & 0xFFFFFF, {}, {}};
            if ((style & 0xF) == kPsUserStyle)
                for (const std::uint32_t entry : made.style_entries) pen.dashes.push_back(entry);
            // Set before the brush style is looked at, so that any case below that can't supply a
            // hatch or pattern leaves a solid brush in the pen's colour.
            pen.brush = solid_brush(pen.color);
            const std::uint32_t brush_style = made.brush_style;
            if (brush_style == kBsHatched) {
                pen.brush = {kBsHatched, pen.color, made.hatch, nullptr, 0};
            } else if (brush_style == kBsPattern || brush_style == kBsDibPattern || brush_style == kBsDibPatternPt) {
                // The pattern is the DIB the record carries; without one the pen draws solid.
                try {
                    // packed_dib throws before the assignment takes place, so after a failure
                    // pen.brush is still the solid one from above.
                    pen.brush = {kBsDibPatternPt, pen.color, 0, packed_dib(f, 12), 0, false, f.u32(16)};
                } catch (const FieldOutsideRecord&) {
                }
            }
            objects_[made.index] = pen;
            break;
        }
        case kEmrCreateBrushIndirect: {
            const EmfCreateBrush b = read_create_brush(f);
            objects_[b.index] = EmfBrush{b.style, b.color & 0xFFFFFF, b.hatch, nullptr, 0};
            break;
        }
        case kEmrCreateMonoBrush:
        case kEmrCreateDibPatternBrushPt:
            // The right side of the assignment is evaluated first, so when the bitmap can't be
            // read the exception leaves objects_ as it was.
            objects_[f.u32(8)] = EmfBrush{
                kBsDibPatternPt, 0, 0, packed_dib(f, 16), std::uint16_t(f.u32(12)), type == kEmrCreateMonoBrush,
                f.u32(20)};
            break;
        case kEmrExtCreateFontIndirectW: {
            // A face name the record cuts off leaves the font out.
            const EmfCreateFont made = read_create_font(f);
            if (made.face_cut) throw FieldOutsideRecord{};
            EmfFont font;
            font.height = made.height;
            font.width = made.width;
            font.escapement = made.escapement;
            font.orientation = made.orientation;
            font.weight = made.weight;
            font.flags = made.flags;
            font.face = made.face;
            objects_[made.index] = font;
            break;
        }
        // The palette's contents are not kept. The entry replaces whatever the index held before,
        // and selecting it changes nothing in dc_.
        case kEmrCreatePalette: objects_[f.u32(8)] = EmfPalette{}; break;
        // A deleted object that is still selected goes on drawing, since dc_ holds its own copy.
        case kEmrDeleteObject: objects_.erase(f.u32(8)); break;
        case kEmrSelectObject: {
            const std::uint32_t index = f.u32(8);
            std::optional<EmfObject> object;
            if (is_stock_object(index)) {
                object = stock_object(stock_object_number(index));
            } else if (auto it = objects_.find(index); it != objects_.end()) {
                object = it->second;
            }
            // An index with no object leaves the current selection in place.
            if (!object) break;
            if (auto* pen = std::get_if<EmfPen>(&*object)) dc_.pen = *pen;
            if (auto* brush = std::get_if<EmfBrush>(&*object)) dc_.brush = *brush;
            if (auto* font = std::get_if<EmfFont>(&*object)) dc_.font = *font;
            break;
        }
        default: break;
    }
}

// The pen's width in output units, rounded to whole pixels and at least one; 0 means a cosmetic
// pen or one without width. The square root of the determinant averages unequal axes: scales 2 and
// 8 count as 4. For width 5, scale 2 and 4 units per pixel, 10 / 4 = 2.5 pixels rounds to 3, which
// gives 12.
double Converter::pen_width() const {
    const EmfPen& p = dc_.pen;
    if (p.cosmetic || !(p.width > 0)) return 0;
    const double pixels = p.width * std::sqrt(std::abs(transform_.determinant())) / std::max(units_per_pixel_, 1e-9);
    return std::max(1.0, std::round(pixels)) * units_per_pixel_;
}

bool Converter::patterned_pen() const {
    const EmfPen& p = dc_.pen;
    if ((p.style & kPsStyleMask) == kPsNull || (p.brush.style != kBsHatched && !p.brush.dib)) return false;
    // A pen of a pixel draws one-pixel lines in its colour, whatever its brush.
    return pen_width() >= 2 * units_per_pixel_;
}

// True for a visible pen of two or more pixels while the axes scale unequally. wide_dashes then
// leaves out its allowance for the caps.
bool Converter::stretched_pen() const {
    const EmfPen& p = dc_.pen;
    return unequal_scaling_ && (p.style & kPsStyleMask) != kPsNull && pen_width() >= 2 * units_per_pixel_;
}

// Lengths in output units, taking turns as dash, gap, dash, gap. An empty result means there are
// no wide dashes to cut: the pen is solid, null, not geometric or at most a pixel wide.
std::vector<double> Converter::wide_dashes() const {
    const EmfPen& p = dc_.pen;
    if (p.cosmetic || !(p.style & kPsGeometric) || (p.style & kPsStyleMask) == kPsSolid) return {};
    // This compares the unrounded width, and pixel_dashes makes the opposite test, so a geometric
    // user-style or alternate pen is handled by one of the two and not both.
    if (p.width * std::sqrt(std::abs(transform_.determinant())) <= units_per_pixel_) return {};
    // Dashes and gaps in pen widths for the predefined styles, as the EMF's player draws them:
    // the pen's width is whole pixels.
    const double w = pen_width();
    std::vector<double> pattern;
    switch (p.style & kPsStyleMask) {
        // With w = 4 a dash is 12 and its gap 4. Round or square caps make that 8 and 8, since
        // each dash gives up one width and each gap gains one. A dot becomes 0 and 8: its caps
        // alone draw it.
        case kPsDash: pattern = {3 * w, w}; break;
        case kPsDot:
        case kPsAlternate: pattern = {w, w}; break;
        case 3: pattern = {3 * w, w, w, w}; break;
        case 4: pattern = {3 * w, w, w, w, w, w}; break;
        case kPsUserStyle: {
            // Logical units, each on whole pixels; the caps lie past the dashes.
            if (p.dashes.empty() || p.dashes.size() % 2) return {};
            // With scale 1 and 2 units per pixel, an entry of 7 is 3.5 pixels, rounds to 4 and
            // yields 8. The lower bound of a tenth of the width keeps a zero entry from making an
            // empty piece. This case returns directly and so skips the cap correction below.
            const double pixels_per_unit =
                std::sqrt(std::abs(transform_.determinant())) / std::max(units_per_pixel_, 1e-9);
            for (double d : p.dashes)
                pattern.push_back(std::max(0.1 * w, std::round(d * pixels_per_unit) * units_per_pixel_));
            return pattern;
        }
        default: return {};
    }
    // Round and square caps reach half the pen's width past each piece's ends, into the gaps
    // (the player measures the dashes of a hatched, pattern or stretched pen without them).
    if ((p.style & kPsEndcapMask) != kPsEndcapFlat && !patterned_pen() && !stretched_pen())
        for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] += i % 2 ? w : -std::min(w, pattern[i]);
    return pattern;
}

// The counterpart of wide_dashes for cosmetic pens and those no wider than a pixel. It covers the
// user and alternate styles; other kinds return empty and keep their style in wmf_pen.
std::vector<double> Converter::pixel_dashes() const {
    const EmfPen& p = dc_.pen;
    const std::uint32_t kind = p.style & 0xF;
    if (kind != kPsUserStyle && kind != kPsAlternate) return {};
    if (!p.cosmetic && p.width * std::sqrt(std::abs(transform_.determinant())) > units_per_pixel_) return {};
    if (kind == kPsAlternate) return {units_per_pixel_, units_per_pixel_};  // every other pixel
    // A cosmetic pen's user style counts in units of three pixels, a geometric one's in logical
    // units, each on whole pixels; an odd list of entries repeats once more so that dashes and gaps
    // keep taking turns.
    constexpr double kPixelsPerStyleUnit = 3;
    const double pixels_per_unit = std::sqrt(std::abs(transform_.determinant())) / std::max(units_per_pixel_, 1e-9);
    std::vector<double> pattern;
    double period = 0;
    for (int round = 0; round < (p.dashes.size() % 2 ? 2 : 1); ++round)
        for (double d : p.dashes) {
            // Cosmetic entries {1, 2, 3} become 3, 6, 9, 3, 6, 9 pixels, so the second round
            // starts with a gap. A positive geometric entry gets at least one pixel, while a zero
            // entry stays zero.
            const double pixels = p.cosmetic ? d * kPixelsPerStyleUnit
                                  : d > 0    ? std::max(1.0, std::round(d * pixels_per_unit))
                                             : 0;
            pattern.push_back(pixels * units_per_pixel_);
            period += d;
        }
    // An empty or all-zero list has no length to advance by along a line, so it counts as no
    // pattern.
    if (!(period > 0)) return {};
    return pattern;
}

// Describes the current pen in WMF terms. The style keeps its low 16 bits, which hold line style,
// caps and joins but not the geometric flag. User and alternate styles without a usable dash list
// fall back to the nearest predefined style.
WmfPen Converter::wmf_pen() const {
    const EmfPen& p = dc_.pen;
    std::uint16_t style = std::uint16_t(p.style & 0xFFFF);
    const std::uint16_t kind = style & 0xF;
    if (!wide_dashes().empty() || !pixel_dashes().empty())
        style = std::uint16_t(style & ~0xF);  // the dashes are drawn as pieces
    else if (kind == kPsUserStyle) style = std::uint16_t((style & ~0xF) | kPsDash);
    else if (kind == kPsAlternate) style = std::uint16_t((style & ~0xF) | kPsDot);
    std::int16_t width = 0;
    if (!p.cosmetic && p.width > 0) {
        const double w = p.width * std::sqrt(std::abs(transform_.determinant()));
        // The field is a signed 16-bit number, hence the upper limit. The lower limit keeps a thin
        // geometric pen from becoming 0, the value used for cosmetic pens.
        width = std::int16_t(std::clamp(rounded<int>(w), 1, 32767));
    }
    return {style, width, p.color};
}

// Monochrome patterns get their colours from dc_ here, so the result holds for the DC's present
// colours and has to be worked out again once they change. Their usage is 0 because the new table
// holds RGB values, not palette indices. A pattern style without a bitmap falls back to the
// brush's colour.
WmfBrush Converter::wmf_brush(const EmfBrush& b) const {
    switch (b.style) {
        case kBsNull: return {std::uint16_t(kBsNull), 0, 0, nullptr, 0};
        case kBsHatched: return {std::uint16_t(kBsHatched), b.color, std::uint16_t(b.hatch), nullptr, 0};
        case kBsPattern:
        case kBsDibPattern:
        case kBsDibPatternPt:
            if (b.dib && b.monochrome) return {std::uint16_t(kBsDibPatternPt), 0, 0, coloured_monochrome(b), 0};
            if (b.dib) return {std::uint16_t(kBsDibPatternPt), 0, 0, b.dib, b.usage};
            return {std::uint16_t(kBsSolid), b.color, 0, nullptr, 0};
        default: return {std::uint16_t(kBsSolid), b.color, 0, nullptr, 0};
    }
}

// Fills the 16-bit LOGFONT layout: five words for height, width, escapement, orientation and
// weight, the flag bytes from offset 10 and the face name from 18. The output starts zeroed, so
// unused face bytes are already terminators.
WmfFont Converter::wmf_font(bool advanced, std::optional<std::uint8_t> charset) const {
    const EmfFont& f = dc_.font;
    WmfFont out{};
    auto scaled = [](double v) { return std::clamp(rounded<std::int32_t>(v), -32767, 32767); };
    // In the compatible graphics mode text is drawn upright whatever the axes' directions; in the
    // advanced mode a rotation of the axes turns it.
    const double turn = advanced ? -std::atan2(transform_.b, transform_.a) * 1800 / 3.14159265358979323846 : 0;
    const double sx = scale_x(), sy = scale_y();
    put16(&out[0], scaled(f.height * sy));
    put16(&out[2], scaled(f.width * sx));
    // The remainder brings the sum into -1800 to 1800: 3000 with a turn of -900 is 2100, written
    // as -1500.
    put16(&out[4], scaled(std::remainder(f.escapement + turn, 3600)));
    put16(&out[6], scaled(std::remainder(f.orientation + turn, 3600)));
    put16(&out[8], std::clamp(f.weight, 0, 1000));
    std::copy(f.flags.begin(), f.flags.end(), out.begin() + 10);
    // Offset 13 is the charset byte. It must be replaced after the flags are copied and before the
    // face is encoded, because the face's code page is taken from it.
    if (charset) out[13] = *charset;
    std::vector<std::uint16_t> face(f.face.begin(), f.face.end());
    const auto bytes = encode_text(face, code_page_of_charset(out[13]));
    // Copies at most 31 bytes, so a long name is cut and the last byte remains zero.
    std::copy_n(bytes.begin(), std::min(bytes.size(), kFaceBytes - 1), out.begin() + 18);
    return out;
}

// Gives up one use of the slot's object and empties the slot. The delete record is written when
// the last use goes; an object that a saved DC will bring back still has a use and survives.
void Converter::release(std::optional<std::uint16_t>& slot) {
    if (!slot) return;
    if (--slot_uses_[*slot] <= 0) {
        slot_uses_.erase(*slot);
        out_.delete_object(*slot);
    }
    slot.reset();
}

void Converter::select_made(std::optional<std::uint16_t>& slot, std::uint16_t made) {
    // The new object is selected before the old one is released, so a delete record never names
    // the object that is still selected.
    out_.record(kMetaSelectObject, {made});
    slot_uses_[made] = 1;
    release(slot);
    slot = made;
}

// Parameters are style, width as a point whose y is unused, and the colour as low word then high
// word. wmf_.pen is updated last to match what was written, which lets a repeated request return
// at once.
void Converter::use_pen(const WmfPen& pen) {
    if (wmf_.pen == pen) return;
    std::uint8_t p[10];
    put16(p, pen.style);
    put16(p + 2, pen.width);
    put16(p + 4, 0);
    put16(p + 6, std::int32_t(pen.color & 0xFFFF));
    put16(p + 8, std::int32_t(pen.color >> 16));
    select_made(wmf_.pen_slot, out_.create_object(kMetaCreatePenIndirect, p));
    wmf_.pen = pen;
}

void Converter::use_brush(const WmfBrush& brush) {
    if (wmf_.brush == brush) return;
    // A pattern brush record is the style, the colour usage and then the whole packed DIB. Other
    // brushes are a fixed eight bytes of style, colour and hatch.
    if (brush.dib) {
        std::vector<std::uint8_t> p(4);
        put16(p.data(), brush.style);
        put16(p.data() + 2, brush.usage);
        p.insert(p.end(), brush.dib->begin(), brush.dib->end());
        select_made(wmf_.brush_slot, out_.create_object(kMetaDibCreatePatternBrush, p));
    } else {
        std::uint8_t p[8];
        put16(p, brush.style);
        put16(p + 2, std::int32_t(brush.color & 0xFFFF));
        put16(p + 4, std::int32_t(brush.color >> 16));
        put16(p + 6, brush.hatch);
        select_made(wmf_.brush_slot, out_.create_object(kMetaCreateBrushIndirect, p));
    }
    wmf_.brush = brush;
}

void Converter::use_font(const WmfFont& font) {
    if (wmf_.font == font) return;
    select_made(wmf_.font_slot, out_.create_object(kMetaCreateFontIndirect, font));
    wmf_.font = font;
}

void Converter::set_value(int& held, int wanted, WmfFunction function) {
    if (held == wanted) return;
    out_.record(function, {wanted});
    held = wanted;
}

// The colour goes out as two words, low one first: 0x123456 is written as 0x3456, 0x12.
void Converter::set_color(std::uint32_t& held, std::uint32_t wanted, WmfFunction function) {
    if (held == wanted) return;
    out_.record(function, {std::int32_t(wanted & 0xFFFF), std::int32_t(wanted >> 16)});
    held = wanted;
}

// A clip rectangle can only narrow the clip already in force, so any change first restores the DC
// saved before the old clip and then builds the new one from scratch.
void Converter::sync_clip() {
    const Clip wanted = effective_clip();
    if (wanted == wmf_clip_) return;
    if (wmf_saved_) {
        // After the restore record the player has its earlier objects selected again, so those
        // chosen under the clip can be released. wmf_ then takes the saved copy, values as well as
        // slots, to agree with the player.
        out_.record(kMetaRestoreDc, {-1});
        release(wmf_.pen_slot);
        release(wmf_.brush_slot);
        release(wmf_.font_slot);
        wmf_ = *wmf_saved_;
        wmf_saved_.reset();
        wmf_clip_ = Clip{};
    }
    // With no clip wanted, the restored state is already right and no SaveDC is left open.
    if (!wanted.region && !wanted.box && wanted.excluded.empty()) return;
    // The clip lives under a SaveDC of its own so that a later, wider clip can drop it.
    out_.record(kMetaSaveDc, {});
    wmf_saved_ = wmf_;
    // The saved copy now holds the same objects as wmf_, so each gets a second use. Without it,
    // choosing another pen under the clip would delete the one that RestoreDC selects again.
    for (auto slot : {wmf_.pen_slot, wmf_.brush_slot, wmf_.font_slot})
        if (slot) ++slot_uses_[*slot];
    // [MS-WMF] clip rectangles list bottom, right, top, left.
    if (wanted.region) {
        // A region is written as its bounds less its holes: clip rectangles are in logical units
        // in every player, where a region record's units are not settled.
        const Region r = with_holes_at_most(region_of(wanted), kMostClipHoles);
        const Box b = bounds_of(r);
        out_.record(kMetaIntersectClipRect, {to16(b.bottom), to16(b.right), to16(b.top), to16(b.left)});
        for (const Box& h : holes_of(r))
            out_.record(kMetaExcludeClipRect, {to16(h.bottom), to16(h.right), to16(h.top), to16(h.left)});
        // Remembers the clip asked for, not the version with limited holes, so that the same
        // request compares equal next time.
        wmf_clip_ = wanted;
        return;
    }
    // The box and the exclusions are independent: either may be present without the other.
    if (wanted.box) {
        const RectD& r = *wanted.box;
        out_.record(kMetaIntersectClipRect, {to16(r.bottom), to16(r.right), to16(r.top), to16(r.left)});
    }
    for (const RectD& r : wanted.excluded)
        out_.record(kMetaExcludeClipRect, {to16(r.bottom), to16(r.right), to16(r.top), to16(r.left)});
    wmf_clip_ = wanted;
}

// Brings the written state in line with dc_ for the kinds of state named by the bits in uses.
// State that isn't named may stay out of date until a later call needs it.
void Converter::sync(unsigned uses) {
    // Must come first: a restore inside it would undo any object or value written before it.
    sync_clip();
    if (uses & kUsesPen) use_pen(wmf_pen());
    if (uses & kUsesBrush) {
        use_brush(wmf_brush(dc_.brush));
        set_value(wmf_.fill_mode, dc_.fill_mode, kMetaSetPolyFillMode);
    }
    if (uses & (kUsesPen | kUsesBrush)) set_value(wmf_.rop2, dc_.rop2, kMetaSetRop2);
    // Pens and brushes need the background too, as it fills the gaps of styled lines and hatches.
    if (uses & (kUsesPen | kUsesBrush | kUsesText)) {
        set_value(wmf_.bk_mode, dc_.bk_mode, kMetaSetBkMode);
        set_color(wmf_.bk_color, dc_.bk_color, kMetaSetBkColor);
    }
    if (uses & kUsesText) {
        use_font(wmf_font(text_advanced_, text_charset_));
        set_color(wmf_.text_color, dc_.text_color, kMetaSetTextColor);
        set_value(wmf_.text_align, dc_.text_align, kMetaSetTextAlign);
    }
    if (uses & kUsesBitmap) {
        set_value(wmf_.stretch_mode, dc_.stretch_mode, kMetaSetStretchBltMode);
        // Text and background colours matter to bitmaps because GDI uses them when it converts
        // between monochrome and colour.
        set_color(wmf_.text_color, dc_.text_color, kMetaSetTextColor);
        set_color(wmf_.bk_color, dc_.bk_color, kMetaSetBkColor);
    }
}

}  // namespace gfx::emf_to_wmf
