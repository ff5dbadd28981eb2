/*
 * Plays the records of an enhanced metafile onto an image. play_emf builds the mapping from the
 * picture's frame to output pixels, then hands the records one by one to a single EmfPlayer, which
 * offers each to its family handlers until one knows the type. The handlers read fields at fixed
 * byte offsets, cut declared counts down to what the record holds, and turn the result into calls
 * on the Device. The player keeps the table of created objects, while the selected pen, brush and
 * font, the modes and the transforms live in the Device's state, so records have to be played in
 * file order. A field that lies outside its record costs that record, and a broken record chain
 * ends playback with what was drawn so far.
 */
#include "platform/metafile_playback/emf_player.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "platform/graphics/work_budget.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/metafile_records.h"
#include "platform/graphics/metafiles/record_reader.h"
#include "platform/graphics/metafiles/stock_objects.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/emf_structures.h"
#include "platform/metafile_playback/device.h"
#include "platform/metafile_playback/drawing_work.h"
#include "platform/metafile_playback/dib_image.h"
#include "platform/metafile_playback/text_encoding.h"

namespace playback {
namespace {

using gfx::RecordReader;
using enum gfx::EmrType;

// A RGNDATAHEADER is 32 bytes, each rectangle 16.
constexpr std::uint64_t kRegionHeaderSize = 32;
constexpr std::uint64_t kRegionRectSize = 16;
// An object index beyond this is not kept (no writer makes that many handles).
constexpr std::uint32_t kLargestObjectIndex = 1u << 20;
// A pen's pattern brush larger than this on a side is painted in the pen's colour instead.
constexpr int kLargestPenPattern = 1024;

// The bitmap a record locates at `at` (offBmi, cbBmi, offBits, cbBits).
DibImage record_dib(const RecordReader& r, std::uint64_t at, bool with_alpha = false,
                    DibPixels pixels = DibPixels::widened) {
    // The two offsets are passed on together with the whole record's bytes, because they count
    // from the start of the record and not from `at`.
    const gfx::BitmapLocation b = gfx::read_bitmap_location(r, at);
    return dib_image(r.bytes(), b.info_offset, b.info_bytes, b.bits_offset, b.bits_bytes, with_alpha, pixels);
}

// Built from two corners, left-top and right-bottom, so a record with its corners swapped gives a
// negative width or height. Nothing is normalized here.
QRectF rectl(const RecordReader& r, std::uint64_t at) {
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}
// Also used for pairs that are not positions, such as window and viewport extents.
QPointF pointl(const RecordReader& r, std::uint64_t at) { return QPointF(r.i32(at), r.i32(at + 4)); }

// `count` points from `at`, 32-bit (8 bytes each) or 16-bit (4 bytes) pairs; no more than fit.
QPolygonF points(const RecordReader& r, std::uint64_t count, std::uint64_t at, bool small) {
    // A 16-bit pair takes 4 bytes and a 32-bit pair 8. With a 60-byte record and points from 28,
    // at most (60 - 28) / 4 = 8 small points are read, whatever count the record declares.
    const std::uint64_t each = small ? 4 : 8;
    // Must come before the subtraction below: the values are unsigned, so a start past the end
    // would wrap to a huge number of points. The cut count also bounds the memory reserved.
    if (at > r.size()) return {};
    count = std::min<std::uint64_t>(count, (r.size() - at) / each);
    QPolygonF out;
    out.reserve(qsizetype(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t p = at + i * each;
        if (small) out.append(QPointF(r.i16(p), r.i16(p + 2)));
        else out.append(QPointF(r.i32(p), r.i32(p + 4)));
    }
    return out;
}

// The six floats come in the order m11, m12, m21, m22, dx, dy. Qt uses the same row-vector
// convention as GDI, so nothing is transposed.
QTransform xform(const RecordReader& r, std::uint64_t at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20));
}

// Rejects NaN and infinity, which would otherwise spread through every later product with the
// world transform. A matrix that scales to zero still passes.
bool sane(const QTransform& t) {
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    return std::all_of(std::begin(v), std::end(v), [](double x) { return std::isfinite(x); });
}

// The rectangles of a RGNDATA at `at`, `size` bytes long.
std::vector<QRect> region_rects(const RecordReader& r, std::uint64_t at, std::uint64_t size) {
    std::vector<QRect> rects;
    // The header has to lie wholly inside the record, since the rectangle count is read from it.
    // The data after it may be cut short, and then the rectangles that fit are used.
    if (!r.has(at, std::min<std::uint64_t>(size, kRegionHeaderSize)) || size < kRegionHeaderSize) return rects;
    const std::uint64_t available = std::min<std::uint64_t>(size, r.size() - at);
    // The declared count is limited by the bytes present: a `size` of 64 leaves 64 - 32 = 32
    // bytes, so no more than 2 rectangles are read.
    const std::uint64_t count =
        std::min<std::uint64_t>(r.u32(at + 8), (available - kRegionHeaderSize) / kRegionRectSize);
    rects.reserve(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t p = at + kRegionHeaderSize + i * kRegionRectSize;
        const int l = r.i32(p), t = r.i32(p + 4), rr = r.i32(p + 8), b = r.i32(p + 12);
        // The record's right and bottom edges are exclusive, while QRect's corner constructor
        // takes inclusive ones: 0 to 10 becomes 0 to 9, still 10 pixels wide. Empty and reversed
        // rectangles are dropped, and that test also keeps `rr - 1` and `b - 1` from overflowing.
        if (rr > l && b > t) rects.emplace_back(QPoint(l, t), QPoint(rr - 1, b - 1));
    }
    return rects;
}

// Carries what must last from one record to the next: the objects created so far, by index.
// Selecting copies an object into the Device's state, so replacing or deleting it later does not
// disturb the current selection. The Device is held by reference and must outlive the player.
class EmfPlayer {
public:
    EmfPlayer(Device& device) : dc_(device) {}

    void play(const RecordReader& r, std::uint32_t type);

private:
    // Each plays one family of records; false for a record of another family.
    bool play_drawing_record(const RecordReader& r, std::uint32_t type);
    bool play_state_record(const RecordReader& r, std::uint32_t type);
    bool play_object_record(const RecordReader& r, std::uint32_t type);
    bool play_path_record(const RecordReader& r, std::uint32_t type);
    bool play_clip_and_region_record(const RecordReader& r, std::uint32_t type);
    bool play_bitmap_record(const RecordReader& r, std::uint32_t type);
    bool play_text_record(const RecordReader& r, std::uint32_t type);

    void select(std::uint32_t index);
    // Null for a stock index, an unknown index or an object that is not a brush. The pointer leads
    // into objects_ and is good until that entry is replaced or removed.
    const LogBrush* brush(std::uint32_t index);
    LogBrush region_brush(std::uint32_t index);
    void create_font(const RecordReader& r);
    void create_ext_pen(const RecordReader& r);
    void create_pattern_brush(const RecordReader& r, bool mono);
    void text(const RecordReader& r, std::uint64_t emrtext, bool wide, bool advanced);
    void small_text(const RecordReader& r);
    void bit_blt(const RecordReader& r, std::uint32_t type);
    void stretch_dibits(const RecordReader& r);
    void set_dibits_to_device(const RecordReader& r);
    void alpha_blend(const RecordReader& r);
    void transparent_blt(const RecordReader& r);
    void gradient_fill(const RecordReader& r);
    void poly_poly(const RecordReader& r, bool small, bool closed);

    void store(std::uint32_t index, GdiObject object);
    void remove(std::uint32_t index);

    Device& dc_;
    std::unordered_map<std::uint32_t, GdiObject> objects_;
    // Equals the sum of held_bytes over the table. store and remove are the two places that change
    // either one, and they must change both together.
    std::uint64_t held_bytes_ = 0;  // of the images in objects_
};

// An index that is too large is ignored quietly; later records naming it then find nothing.
void EmfPlayer::store(std::uint32_t index, GdiObject object) {
    if (index >= kLargestObjectIndex) return;
    // The old object goes first, so that reusing an index does not count both the old and the new
    // image towards the limit.
    remove(index);
    held_bytes_ += held_bytes(object);
    // Bounds the memory a file can tie up by creating objects without deleting them. This is not
    // the exception that the per-record handler in play_emf catches, so playback stops here
    // instead of skipping the record.
    if (held_bytes_ > kMostHeldObjectBytes) throw std::bad_alloc();
    objects_[index] = std::move(object);
}

void EmfPlayer::remove(std::uint32_t index) {
    auto found = objects_.find(index);
    // Deleting an index that was not stored, including a stock one, does nothing.
    if (found == objects_.end()) return;
    held_bytes_ -= held_bytes(found->second);
    objects_.erase(found);
}

void EmfPlayer::select(std::uint32_t index) {
    GdiObject object;
    // Stock objects are made on demand from their number and do not occupy the table, so a file
    // can select them without creating them.
    if (gfx::is_stock_object(index)) {
        object = stock_object(gfx::stock_object_number(index));
    } else {
        auto found = objects_.find(index);
        // An unknown index leaves the current pen, brush and font as they were.
        if (found == objects_.end()) return;
        object = found->second;
    }
    DcState& s = dc_.state();
    // The kind of object held decides which of the three selections changes; the other two stay.
    if (auto* pen = std::get_if<LogPen>(&object)) s.pen = *pen;
    else if (auto* b = std::get_if<LogBrush>(&object)) s.brush = *b;
    else if (auto* f = std::get_if<LogFont>(&object)) s.font = *f;
}

const LogBrush* EmfPlayer::brush(std::uint32_t index) {
    static_assert(std::is_same_v<decltype(objects_)::key_type, std::uint32_t>);
    // There is no table entry to point at for a stock brush; region_brush makes that one by value.
    if (gfx::is_stock_object(index)) return nullptr;
    auto found = objects_.find(index);
    if (found == objects_.end()) return nullptr;
    return std::get_if<LogBrush>(&found->second);
}

// Region records name their brush by index, a stock brush with the high bit set.
LogBrush EmfPlayer::region_brush(std::uint32_t index) {
    // Returns a copy, so the caller does not depend on the table entry staying in place. If the
    // fallback yields an object that is not a brush, the result is a default LogBrush.
    if (const LogBrush* b = brush(index)) return *b;
    LogBrush stock;
    const GdiObject o = stock_object(gfx::stock_object_number(index));
    if (auto* sb = std::get_if<LogBrush>(&o)) stock = *sb;
    return stock;
}

void EmfPlayer::create_font(const RecordReader& r) {
    const gfx::EmfCreateFont font = gfx::read_create_font(r);
    LogFont f;
    f.height = font.height;
    f.width = font.width;
    f.escapement = font.escapement;
    f.orientation = font.orientation;
    f.weight = font.weight;
    // The flag bytes follow the order of GDI's LOGFONT: italic, underline, strike-out, character
    // set, output precision, clip precision, quality, pitch and family. Bytes 4 and 5, the two
    // precisions, are not carried over.
    f.italic = font.flags[0] != 0;
    f.underline = font.flags[1] != 0;
    f.strike_out = font.flags[2] != 0;
    // Matters beyond choosing a face: narrow text is decoded with the character set of the font
    // selected when the text record is played.
    f.charset = font.flags[3];
    f.quality = font.flags[6];
    f.pitch_and_family = font.flags[7];
    QString face;
    for (const char16_t c : font.face) face.append(QChar(c));
    f.face = face;
    store(font.index, std::move(f));
}

void EmfPlayer::create_ext_pen(const RecordReader& r) {
    const gfx::EmfExtCreatePen pen = gfx::read_ext_create_pen(r);
    const std::uint32_t index = pen.index;
    LogPen p;
    // Set before the width is looked at, because whether the pen is geometric is asked of `p`
    // itself.
    p.style = pen.style;
    p.color = colorref(pen.color);
    p.brush.style = pen.brush_style;
    p.brush.color = p.color;
    p.brush.hatch = pen.hatch;
    if (p.geometric()) p.width = pen.width;  // a cosmetic pen is one pixel wide whatever it records
    if ((p.style & gfx::kPsStyleMask) == gfx::kPsUserStyle) {
        // A custom dash style without entries describes no pattern. Throwing here drops the record
        // before anything is stored, so an earlier object under the same index stays.
        if (!pen.entry_count) throw gfx::FieldOutsideRecord{};
        for (const std::uint32_t entry : pen.style_entries) p.dashes.push_back(entry);
    }
    switch (p.brush.style) {
        // A pen with a null brush paints nothing, so it becomes a null pen. Only the style bits
        // under the mask are replaced; the other bits of the style are kept.
        case gfx::kBsNull: p.style = (p.style & ~gfx::kPsStyleMask) | gfx::kPsNull; break;
        case gfx::kBsHatched: break;
        case gfx::kBsPattern:
        case gfx::kBsDibPattern:
        case gfx::kBsDibPatternPt: {
            // The bitmap's location starts at byte 12, right after the index at byte 8.
            const DibImage dib = record_dib(r, 12);
            const bool fits = dib.image.width() <= kLargestPenPattern && dib.image.height() <= kLargestPenPattern;
            // Without a usable bitmap the pen falls back to a solid brush, which already has the
            // pen's colour from above. The null test is needed as well as the size test, because a
            // null image measures 0 by 0 and would pass as fitting.
            if (dib.image.isNull() || !fits) {
                p.brush.style = gfx::kBsSolid;
            } else {
                // The three pattern styles are folded into one, so that code using the pen has a
                // single case to handle.
                p.brush.style = gfx::kBsDibPatternPt;
                p.brush.pattern = dib.image;
            }
            break;
        }
        // Takes solid brushes as well as styles not listed above.
        default: p.brush.style = gfx::kBsSolid; break;
    }
    store(index, std::move(p));
}

void EmfPlayer::create_pattern_brush(const RecordReader& r, bool mono) {
    const std::uint32_t index = r.u32(8);
    LogBrush b;
    b.style = gfx::kBsDibPatternPt;
    // The location starts at byte 16, after the index and one more 32-bit field. Unlike the other
    // bitmaps in these records, this one is asked for with indexed pixels.
    const DibImage dib = record_dib(r, 16, false, DibPixels::indexed);
    b.pattern = dib.image;
    // Together with the next line this leaves the flag set for a mono brush record and clears it
    // for a 1-bit bitmap from the other record type once that bitmap has decoded.
    b.monochrome = mono || dib.bits_per_pixel == 1;
    if (b.monochrome && !mono && !b.pattern.isNull()) b.monochrome = false;  // a 1-bit DIB keeps its own colours
    b.color = Qt::black;
    // Stored even if the bitmap could not be decoded, so the index does not go on naming an older
    // object.
    store(index, std::move(b));
}

void EmfPlayer::text(const RecordReader& r, std::uint64_t at, bool wide, bool advanced) {
    TextRun run;
    run.advanced = advanced;
    // The rectangle is left out of the result when the record's options say it has none.
    const gfx::EmrText t = gfx::read_emr_text(r, at, gfx::EmrTextRect::unless_no_rect);
    run.reference = QPointF(t.x, t.y);
    run.options = t.options;
    if (t.rect) {
        run.rect = QRectF(QPointF(t.rect->left, t.rect->top), QPointF(t.rect->right, t.rect->bottom));
        // A rectangle with neither width nor height, say from (5, 7) to (5, 7), counts as not
        // given. One that is flat in a single direction is kept.
        if (run.rect->isEmpty() && run.rect->width() == 0 && run.rect->height() == 0) run.rect.reset();
    }
    // What the record cuts off of the characters and advances is left out; the rest is drawn.
    const std::uint64_t char_size = wide ? 2 : 1;
    const auto bytes = gfx::emr_text_chars(r, t, t.count, char_size, gfx::CutArray::keep_what_fits);
    // Counts the characters really present, not those declared: 10 wide characters with 14 bytes
    // left in the record give n = 7, and the advances below are read for 7 as well.
    const std::uint64_t n = bytes.size() / char_size;
    std::vector<int> byte_counts;
    if (n > 0) run.text = wide ? decode_utf16(bytes) : decode_ansi(bytes, dc_.state().font.charset, &byte_counts);
    // With this option the codes are glyph numbers of a font, not characters, so showing them as
    // text would give wrong letters. The run still goes on to the Device with its rectangle and
    // advances.
    if (run.options & gfx::kEtoGlyphIndex) run.text.clear();
    // A zero offset means the record has no advances. That case, and an offset past the end,
    // leaves `dx` empty.
    if (t.dx_offset != 0 && t.dx_offset < r.size()) {
        const gfx::EmrTextAdvances advances = gfx::emr_text_advances(r, t, n, gfx::CutArray::keep_what_fits);
        run.dx.assign(advances.dx.begin(), advances.dx.end());
        run.dy.assign(advances.dy.begin(), advances.dy.end());
        // Narrow text spaces each byte; a double-byte character takes the advances of both.
        if (!wide) {
            // Brings the advances in line with the decoded text: byte counts of 1 and 2 with
            // advances 5, 6, 6 become 5 and 12. byte_counts is filled by decode_ansi above, so the
            // decoding has to come first.
            run.dx = advances_per_character(run.dx, byte_counts);
            if (t.options & gfx::kEtoPdy) run.dy = advances_per_character(run.dy, byte_counts);
        }
    }
    dc_.text_out(run);
}

// The compact text record has no advance array, so `dx` stays empty. Its optional rectangle shifts
// the characters: they start at byte 36 without one and at 52 with one.
void EmfPlayer::small_text(const RecordReader& r) {
    TextRun run;
    run.reference = QPointF(r.i32(8), r.i32(12));
    const std::uint32_t count = r.u32(16);
    run.options = r.u32(20);
    run.advanced = gfx::text_in_advanced_mode(r);
    std::uint64_t at = 36;
    if (!(run.options & gfx::kEtoNoRect)) {
        run.rect = rectl(r, at);
        at += 16;
    }
    const bool narrow = run.options & gfx::kEtoSmallChars;
    const std::uint64_t char_size = narrow ? 1 : 2;
    // Testing `at` against the size first keeps the unsigned subtraction from wrapping. A 60-byte
    // record without a rectangle holds at most 24 narrow or 12 wide characters.
    const std::uint64_t n = std::min<std::uint64_t>(count, at < r.size() ? (r.size() - at) / char_size : 0);
    const auto bytes = r.bytes(at, n * char_size);
    run.text = narrow ? decode_ansi(bytes, dc_.state().font.charset) : decode_utf16(bytes);
    dc_.text_out(run);
}

// Shared by three record types whose fields agree up to byte 100.
void EmfPlayer::bit_blt(const RecordReader& r, std::uint32_t type) {
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    const std::uint32_t rop = r.u32(40);
    const QPointF src(r.i32(44), r.i32(48));
    const gfx::BitmapLocation bitmap = gfx::read_bitmap_location(r, 84);
    QSizeF src_size = dest.size();
    // Only the stretching record has a source size of its own. In a plain BitBlt record the fixed
    // fields end at byte 100, so reading there would pick up bitmap data; the source is taken as
    // large as the destination.
    if (type == kEmrStretchBlt) src_size = QSizeF(r.i32(100), r.i32(104));
    // No bitmap is a normal case: the raster operation then works on the brush and the destination
    // alone, as in a pattern fill.
    if (bitmap.info_bytes == 0) {
        dc_.blit(dest, nullptr, QRectF(), rop);
        return;
    }
    const DibImage dib =
        dib_image(r.bytes(), bitmap.info_offset, bitmap.info_bytes, bitmap.bits_offset, bitmap.bits_bytes);
    // A bitmap that is present but cannot be decoded draws nothing. Passing null instead would run
    // the raster operation as if the record had no source.
    if (dib.image.isNull()) return;
    dc_.blit(dest, &dib.image, QRectF(src, src_size), rop);
}

// The rows of a DIB source rectangle counted from the top of the image.
static QRectF dib_source_rect(const DibImage& dib, double x, double y, double w, double h) {
    // In a bottom-up DIB the record counts y from the lowest row. For an image 100 rows high, y =
    // 10 and h = 20 become 100 - 10 - 20 = 70 from the top.
    if (dib.bottom_up) y = dib.image.height() - y - h;
    return QRectF(x, y, w, h);
}

void EmfPlayer::stretch_dibits(const RecordReader& r) {
    const QPointF dest(r.i32(24), r.i32(28));
    const double xs = r.i32(32), ys = r.i32(36), cxs = r.i32(40), cys = r.i32(44);
    const gfx::BitmapLocation bitmap = gfx::read_bitmap_location(r, 48);
    const std::uint32_t rop = r.u32(68);
    // The destination size stands apart from its origin in this record: the origin is at byte 24,
    // the size at 72, behind the raster operation.
    const QRectF dest_rect(dest, QSizeF(r.i32(72), r.i32(76)));
    if (bitmap.info_bytes == 0) {
        dc_.blit(dest_rect, nullptr, QRectF(), rop);
        return;
    }
    const DibImage dib =
        dib_image(r.bytes(), bitmap.info_offset, bitmap.info_bytes, bitmap.bits_offset, bitmap.bits_bytes);
    if (dib.image.isNull()) return;
    // The source rectangle can be worked out only after decoding, since it needs the image's
    // height and row order.
    dc_.blit(dest_rect, &dib.image, dib_source_rect(dib, xs, ys, cxs, cys), rop);
}

void EmfPlayer::set_dibits_to_device(const RecordReader& r) {
    const QPointF dest(r.i32(24), r.i32(28));
    const double xs = r.i32(32), ys = r.i32(36), cxs = r.i32(40), cys = r.i32(44);
    const gfx::BitmapLocation bitmap = gfx::read_bitmap_location(r, 48);
    const DibImage dib =
        dib_image(r.bytes(), bitmap.info_offset, bitmap.info_bytes, bitmap.bits_offset, bitmap.bits_bytes);
    if (dib.image.isNull()) return;
    // This record does not scale, so the source size serves as the destination size too. It has no
    // raster operation field, hence the fixed plain copy.
    dc_.blit(QRectF(dest, QSizeF(cxs, cys)), &dib.image, dib_source_rect(dib, xs, ys, cxs, cys), gfx::kRopSrcCopy);
}

void EmfPlayer::alpha_blend(const RecordReader& r) {
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    // Four bytes packed in one value: bits 16 to 23 are the constant alpha and bits 24 to 31 the
    // alpha format. 0x01800000 gives a constant alpha of 128 with per-pixel alpha on.
    const std::uint32_t blend = r.u32(40);
    const int constant_alpha = int((blend >> 16) & 0xFF);
    const bool per_pixel = ((blend >> 24) & 0xFF) != 0;  // AC_SRC_ALPHA
    const QPointF src(r.i32(44), r.i32(48));
    const gfx::BitmapLocation bitmap = gfx::read_bitmap_location(r, 84);
    const QSizeF src_size(r.i32(100), r.i32(104));
    // The last argument asks for the bitmap's own alpha, which is wanted only when the record says
    // the source has one.
    const DibImage dib =
        dib_image(r.bytes(), bitmap.info_offset, bitmap.info_bytes, bitmap.bits_offset, bitmap.bits_bytes, per_pixel);
    if (dib.image.isNull()) return;
    dc_.alpha_blend(dest, dib.image, QRectF(src, src_size), constant_alpha, per_pixel);
}

void EmfPlayer::transparent_blt(const RecordReader& r) {
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    const QColor transparent = colorref(r.u32(40));
    const QPointF src(r.i32(44), r.i32(48));
    const gfx::BitmapLocation bitmap = gfx::read_bitmap_location(r, 84);
    const QSizeF src_size(r.i32(100), r.i32(104));
    const DibImage dib =
        dib_image(r.bytes(), bitmap.info_offset, bitmap.info_bytes, bitmap.bits_offset, bitmap.bits_bytes);
    if (dib.image.isNull()) return;
    // A fixed 32-bit format lets each pixel be compared as one QRgb, whatever depth the bitmap
    // had. The key has its alpha bits masked off, and so does each pixel in the comparison.
    QImage keyed = dib.image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
    // Pixels matching the key are now fully transparent and leave the destination as it is. A
    // constant alpha of 255 does not weaken the others.
    dc_.alpha_blend(dest, keyed, QRectF(src, src_size), 255, true);
}

void EmfPlayer::gradient_fill(const RecordReader& r) {
    const std::uint64_t vertices = r.u32(24);
    const std::uint64_t shapes = r.u32(28);
    const std::uint32_t mode = r.u32(32);
    constexpr std::uint64_t kVertexSize = 16;
    constexpr std::uint64_t kFirstVertex = 36;
    // The inner minimum keeps the subtraction from wrapping when the record ends before the first
    // vertex.
    const std::uint64_t nv =
        std::min<std::uint64_t>(vertices, (r.size() - std::min<std::uint64_t>(r.size(), kFirstVertex)) / kVertexSize);
    auto vertex = [&](std::uint64_t i) {
        const std::uint64_t p = kFirstVertex + i * kVertexSize;
        // Colour channels are 16 bits wide and the high byte is used, so 0xFF00 becomes 255. The
        // fourth channel, at byte 14 of the vertex, is not read.
        return std::pair{QPointF(r.i32(p), r.i32(p + 4)),
                         QColor(r.u16(p + 8) >> 8, r.u16(p + 10) >> 8, r.u16(p + 12) >> 8)};
    };
    // Uses the declared vertex count, since that is what places the shapes. If this position is
    // inside the record the whole vertex table is too, so `nv` equals `vertices` for the shapes
    // drawn below.
    const std::uint64_t shapes_at = kFirstVertex + vertices * kVertexSize;
    // A triangle is three 32-bit vertex indexes, a rectangle two.
    const std::uint64_t shape_size = mode == gfx::kGradientFillTriangle ? 12 : 8;
    if (shapes_at > r.size()) return;
    const std::uint64_t ns = std::min<std::uint64_t>(shapes, (r.size() - shapes_at) / shape_size);
    for (std::uint64_t i = 0; i < ns; ++i) {
        const std::uint64_t p = shapes_at + i * shape_size;
        if (mode == gfx::kGradientFillTriangle) {
            const std::uint32_t a = r.u32(p), b = r.u32(p + 4), c = r.u32(p + 8);
            // A shape naming a vertex that does not exist is skipped, and the ones after it are
            // still drawn.
            if (a >= nv || b >= nv || c >= nv) continue;
            const auto [pa, ca] = vertex(a);
            const auto [pb, cb] = vertex(b);
            const auto [pc, cc] = vertex(c);
            // The triangle gets one flat colour, the average of its corners: reds of 255, 0 and 0
            // give 85.
            QColor mean((ca.red() + cb.red() + cc.red()) / 3, (ca.green() + cb.green() + cc.green()) / 3,
                        (ca.blue() + cb.blue() + cc.blue()) / 3);
            dc_.gradient_triangle(QPolygonF({pa, pb, pc}), mean);
        } else {
            const std::uint32_t a = r.u32(p), b = r.u32(p + 4);
            if (a >= nv || b >= nv) continue;
            const auto [pa, ca] = vertex(a);
            const auto [pb, cb] = vertex(b);
            // The two vertices are opposite corners. Any mode other than triangle and vertical
            // rectangle is passed on as not vertical.
            dc_.gradient_rect(QRectF(pa, pb), ca, cb, mode == gfx::kGradientFillRectV);
        }
    }
}

// Layout: the number of parts at 24, the total of points at 28, one 32-bit count per part from 32,
// then the points of all parts in one run.
void EmfPlayer::poly_poly(const RecordReader& r, bool small, bool closed) {
    const std::uint64_t polys = r.u32(24);
    const std::uint64_t total = r.u32(28);
    constexpr std::uint64_t kCountsAt = 32;
    // The counts must fit in full, because the points begin after the last of them. If they do
    // not, nothing is drawn.
    if (polys > (r.size() - std::min<std::uint64_t>(r.size(), kCountsAt)) / 4) return;
    const std::uint64_t points_at = kCountsAt + polys * 4;
    const QPolygonF all = points(r, total, points_at, small);
    std::vector<QPolygonF> parts;
    qsizetype used = 0;
    for (std::uint64_t i = 0; i < polys; ++i) {
        const std::uint64_t n = r.u32(kCountsAt + 4 * i);
        // Stops at the first part that asks for more points than are left. With counts 3, 5, 2 and
        // 7 points, the first part is kept, the second wants 5 of the remaining 4, and the third
        // is not tried.
        if (n > std::uint64_t(all.size() - used)) break;
        parts.push_back(all.mid(used, qsizetype(n)));
        used += qsizetype(n);
    }
    if (closed) dc_.poly_polygon(parts);
    else dc_.poly_polyline(parts);
}

// The families share no record type, so the order of these calls does not change the result. A
// type that none of them knows is ignored.
void EmfPlayer::play(const RecordReader& r, std::uint32_t type) {
    if (play_drawing_record(r, type)) return;
    if (play_state_record(r, type)) return;
    if (play_object_record(r, type)) return;
    if (play_path_record(r, type)) return;
    if (play_clip_and_region_record(r, type)) return;
    if (play_bitmap_record(r, type)) return;
    play_text_record(r, type);
}

bool EmfPlayer::play_drawing_record(const RecordReader& r, std::uint32_t type) {
    switch (type) {
        // These point records share one layout: bounds at byte 8, the count at 24 and the points
        // from 28. The types ending in 16 differ in the size of a point, not in the offsets.
        case kEmrPolyBezier: dc_.poly_bezier(points(r, r.u32(24), 28, false)); break;
        case kEmrPolyBezier16: dc_.poly_bezier(points(r, r.u32(24), 28, true)); break;
        case kEmrPolygon: dc_.polygon(points(r, r.u32(24), 28, false)); break;
        case kEmrPolygon16: dc_.polygon(points(r, r.u32(24), 28, true)); break;
        case kEmrPolyline: dc_.polyline(points(r, r.u32(24), 28, false)); break;
        case kEmrPolyline16: dc_.polyline(points(r, r.u32(24), 28, true)); break;
        case kEmrPolyBezierTo: dc_.poly_bezier_to(points(r, r.u32(24), 28, false)); break;
        case kEmrPolyBezierTo16: dc_.poly_bezier_to(points(r, r.u32(24), 28, true)); break;
        case kEmrPolylineTo: dc_.polyline_to(points(r, r.u32(24), 28, false)); break;
        case kEmrPolylineTo16: dc_.polyline_to(points(r, r.u32(24), 28, true)); break;
        case kEmrPolyPolyline: poly_poly(r, false, false); break;
        case kEmrPolyPolyline16: poly_poly(r, true, false); break;
        case kEmrPolyPolygon: poly_poly(r, false, true); break;
        case kEmrPolyPolygon16: poly_poly(r, true, true); break;
        case kEmrPolyDraw:
        case kEmrPolyDraw16: {
            const bool small = type == kEmrPolyDraw16;
            const QPolygonF pts = points(r, r.u32(24), 28, small);
            // One type byte per point follows the points, so the position depends on the point
            // size: 5 small points put it at 28 + 5 * 4 = 48.
            const std::uint64_t types_at = 28 + std::uint64_t(pts.size()) * (small ? 4 : 8);
            const auto types = r.bytes(types_at, std::uint64_t(pts.size()));
            dc_.poly_draw(pts, types);
            break;
        }
        case kEmrSetPixelV: dc_.set_pixel(pointl(r, 8), colorref(r.u32(16))); break;
        case kEmrMoveToEx: dc_.move_to(pointl(r, 8)); break;
        case kEmrLineTo: dc_.line_to(pointl(r, 8)); break;
        case kEmrAngleArc: dc_.angle_arc(pointl(r, 8), r.u32(16), r.f32(20), r.f32(24)); break;
        case kEmrEllipse: dc_.ellipse(rectl(r, 8)); break;
        case kEmrRectangle: dc_.rectangle(rectl(r, 8)); break;
        case kEmrRoundRect: dc_.round_rect(rectl(r, 8), QSizeF(r.i32(24), r.i32(28))); break;
        // The arc records give the bounding box and then two points, at 24 and 32, for where the
        // arc starts and ends. The kind tells the Device which of the four figures to make.
        case kEmrArc: dc_.arc(Device::ArcKind::arc, rectl(r, 8), pointl(r, 24), pointl(r, 32)); break;
        case kEmrArcTo: dc_.arc(Device::ArcKind::arc_to, rectl(r, 8), pointl(r, 24), pointl(r, 32)); break;
        case kEmrChord: dc_.arc(Device::ArcKind::chord, rectl(r, 8), pointl(r, 24), pointl(r, 32)); break;
        case kEmrPie: dc_.arc(Device::ArcKind::pie, rectl(r, 8), pointl(r, 24), pointl(r, 32)); break;
        default: return false;
    }
    return true;
}

bool EmfPlayer::play_state_record(const RecordReader& r, std::uint32_t type) {
    DcState& s = dc_.state();
    switch (type) {
        case kEmrSetWindowExtEx: dc_.set_window_ext(pointl(r, 8)); break;
        case kEmrSetWindowOrgEx: dc_.set_window_org(pointl(r, 8)); break;
        case kEmrSetViewportExtEx: dc_.set_viewport_ext(pointl(r, 8)); break;
        case kEmrSetViewportOrgEx: dc_.set_viewport_org(pointl(r, 8)); break;
        case kEmrScaleViewportExtEx:
        case kEmrScaleWindowExtEx: {
            // Read as doubles so that the products below cannot overflow an integer and fractions
            // are kept: an extent of 1000 scaled by 1/3 is not rounded.
            const double xn = r.i32(8), xd = r.i32(12), yn = r.i32(16), yd = r.i32(20);
            // A zero in either denominator drops the whole record, including the axis that could
            // have been scaled.
            if (xd == 0 || yd == 0) break;
            if (type == kEmrScaleWindowExtEx)
                dc_.set_window_ext(QPointF(s.window_ext.x() * xn / xd, s.window_ext.y() * yn / yd));
            else dc_.set_viewport_ext(QPointF(s.viewport_ext.x() * xn / xd, s.viewport_ext.y() * yn / yd));
            break;
        }
        case kEmrSetMapMode: dc_.set_map_mode(int(r.u32(8))); break;
        case kEmrSetBkMode: s.bk_mode = int(r.u32(8)); break;
        case kEmrSetPolyFillMode: s.fill_mode = int(r.u32(8)); break;
        case kEmrSetStretchBltMode: s.stretch_mode = int(r.u32(8)); break;
        case kEmrSetRop2: {
            const std::uint32_t rop2 = r.u32(8);
            // The 16 binary raster operations are numbered from 1. Any other number leaves the
            // current one in force.
            if (rop2 >= 1 && rop2 <= 16) s.rop2 = int(rop2);
            break;
        }
        case kEmrSetTextAlign: s.text_align = r.u32(8); break;
        case kEmrSetTextColor: s.text_color = colorref(r.u32(8)); break;
        case kEmrSetBkColor: s.bk_color = colorref(r.u32(8)); break;
        case kEmrSetTextCharExtra: s.text_char_extra = r.i32(8); break;
        case kEmrSaveDc: dc_.save(); break;
        // Read as signed: a negative number counts back from the latest save, so -1 restores that
        // one.
        case kEmrRestoreDc: dc_.restore(r.i32(8)); break;
        case kEmrSetWorldTransform: {
            const QTransform t = xform(r, 8);
            // A matrix with NaN or infinity is ignored and the previous transform stays.
            if (sane(t)) dc_.set_world(t);
            break;
        }
        case kEmrModifyWorldTransform: {
            const QTransform t = xform(r, 8);
            if (!sane(t)) break;
            // The mode follows the six floats: 8 + 6 * 4 = 32.
            switch (r.u32(32)) {
                case gfx::kMwtIdentity: dc_.set_world(QTransform()); break;
                // The order matters, since Qt applies the left factor first. With a world that
                // doubles and a `t` that shifts by 10, x = 0 goes to 20 here, and to 10 in the
                // right multiply below.
                case gfx::kMwtLeftMultiply: dc_.set_world(t * s.world); break;
                case gfx::kMwtRightMultiply: dc_.set_world(s.world * t); break;
                case gfx::kMwtSet: dc_.set_world(t); break;
                default: break;
            }
            break;
        }
        // Any value but clockwise selects the counter-clockwise direction.
        case kEmrSetArcDirection: s.arc_clockwise = r.u32(8) == gfx::kClockwise; break;
        case kEmrSetMiterLimit: {
            const std::uint32_t v = r.u32(8);
            // Some writers store the limit as a float.
            const double limit = v < 0x10000 ? double(v) : double(r.f32(8));
            // NaN, infinity and limits under 1 are ignored; large ones are capped at 1000.
            if (std::isfinite(limit) && limit >= 1) s.miter_limit = std::min(limit, 1000.0);
            break;
        }
        default: return false;
    }
    return true;
}

bool EmfPlayer::play_object_record(const RecordReader& r, std::uint32_t type) {
    switch (type) {
        case kEmrSelectObject: select(r.u32(8)); break;
        case kEmrCreatePen: {
            const gfx::EmfCreatePen pen = gfx::read_create_pen(r);
            LogPen p;
            p.style = pen.style;
            p.width = pen.width;
            p.color = colorref(pen.color);
            store(pen.index, std::move(p));
            break;
        }
        case kEmrExtCreatePen: create_ext_pen(r); break;
        case kEmrCreateBrushIndirect: {
            const gfx::EmfCreateBrush brush = gfx::read_create_brush(r);
            LogBrush b;
            b.style = brush.style;
            b.color = colorref(brush.color);
            b.hatch = brush.hatch;
            // This record has no bitmap, so a pattern style could not be painted. It becomes a
            // solid brush of the recorded colour.
            if (b.style != gfx::kBsSolid && b.style != gfx::kBsNull && b.style != gfx::kBsHatched)
                b.style = gfx::kBsSolid;
            store(brush.index, std::move(b));
            break;
        }
        case kEmrCreateMonoBrush: create_pattern_brush(r, true); break;
        case kEmrCreateDibPatternBrushPt: create_pattern_brush(r, false); break;
        case kEmrExtCreateFontIndirectW: create_font(r); break;
        case kEmrDeleteObject: remove(r.u32(8)); break;
        default: return false;
    }
    return true;
}

// The drawing records make the same Device calls whether or not a path is open, so telling a
// figure for the path from one for the image is left to the Device.
bool EmfPlayer::play_path_record(const RecordReader& r, std::uint32_t type) {
    switch (type) {
        case kEmrBeginPath: dc_.begin_path(); break;
        case kEmrEndPath: dc_.end_path(); break;
        case kEmrCloseFigure: dc_.close_figure(); break;
        case kEmrFillPath: dc_.fill_path(); break;
        case kEmrStrokeAndFillPath: dc_.stroke_and_fill_path(); break;
        case kEmrStrokePath: dc_.stroke_path(); break;
        case kEmrFlattenPath: dc_.flatten_path(); break;
        case kEmrWidenPath: dc_.widen_path(); break;
        case kEmrSelectClipPath: dc_.select_clip_path(int(r.u32(8))); break;
        case kEmrAbortPath: dc_.abort_path(); break;
        default: return false;
    }
    return true;
}

bool EmfPlayer::play_clip_and_region_record(const RecordReader& r, std::uint32_t type) {
    switch (type) {
        case kEmrOffsetClipRgn: dc_.offset_clip(pointl(r, 8)); break;
        case kEmrExcludeClipRect: dc_.exclude_clip_rect(rectl(r, 8)); break;
        case kEmrIntersectClipRect: dc_.intersect_clip_rect(rectl(r, 8)); break;
        case kEmrExtSelectClipRgn: {
            const std::uint32_t size = r.u32(8);
            const int mode = int(r.u32(12));
            // Too few bytes for a region header means no region at all, passed as nullopt. That
            // differs from a header with no usable rectangles, which gives an empty region.
            if (size < kRegionHeaderSize) dc_.select_clip_region(std::nullopt, mode);
            else dc_.select_clip_region(dc_.region_from_device(region_rects(r, 16, size)), mode);
            break;
        }
        // The region data starts where the fixed fields of each record end: byte 32 here, after
        // the size and the brush index.
        case kEmrFillRgn: {
            const LogBrush b = region_brush(r.u32(28));
            dc_.fill_region(dc_.region_from_device(region_rects(r, 32, r.u32(24))), b);
            break;
        }
        case kEmrFrameRgn: {
            const LogBrush b = region_brush(r.u32(28));
            // The frame's width and height take bytes 32 and 36, which pushes the region data to
            // 40.
            dc_.frame_region(dc_.region_from_device(region_rects(r, 40, r.u32(24))), b, QPointF(r.i32(32), r.i32(36)));
            break;
        }
        // This record and the next name no brush, so their region data starts at 28. Painting uses
        // the brush selected at this moment.
        case kEmrInvertRgn: dc_.invert_region(dc_.region_from_device(region_rects(r, 28, r.u32(24)))); break;
        case kEmrPaintRgn:
            dc_.fill_region(dc_.region_from_device(region_rects(r, 28, r.u32(24))), dc_.state().brush);
            break;
        default: return false;
    }
    return true;
}

bool EmfPlayer::play_bitmap_record(const RecordReader& r, std::uint32_t type) {
    switch (type) {
        case kEmrBitBlt:
        case kEmrStretchBlt:
        case kEmrMaskBlt: bit_blt(r, type); break;
        case kEmrStretchDiBits: stretch_dibits(r); break;
        case kEmrSetDiBitsToDevice: set_dibits_to_device(r); break;
        case kEmrAlphaBlend: alpha_blend(r); break;
        case kEmrTransparentBlt: transparent_blt(r); break;
        case kEmrGradientFill: gradient_fill(r); break;
        default: return false;
    }
    return true;
}

bool EmfPlayer::play_text_record(const RecordReader& r, std::uint32_t type) {
    switch (type) {
        case kEmrExtTextOutA:
        // The string's description begins at byte 36 here. In the poly records below, that place
        // holds the number of strings and the descriptions start at 40.
        case kEmrExtTextOutW: text(r, 36, type == kEmrExtTextOutW, gfx::text_in_advanced_mode(r)); break;
        case kEmrPolyTextOutA:
        case kEmrPolyTextOutW: {
            const std::uint64_t strings = r.u32(36);
            const bool advanced = gfx::text_in_advanced_mode(r);
            // The declared number of strings is not trusted alone: the loop also ends at the first
            // description that does not fit in the record.
            for (std::uint64_t i = 0; i < strings && r.has(40 + i * gfx::kEmrTextBytes, gfx::kEmrTextBytes); ++i)
                text(r, 40 + i * gfx::kEmrTextBytes, type == kEmrPolyTextOutW, advanced);
            break;
        }
        case kEmrSmallTextOut: small_text(r); break;
        default: return false;
    }
    return true;
}

}  // namespace

// `shown` is the size of the whole picture, while `target` holds its rows from `first_row` on, so
// a tall picture can be drawn in bands.
void play_emf(const gfx::TMetafile& metafile, QImage& target, QSize shown, int first_row) {
    const gfx::EmfHeader& h = metafile.emf;
    DeviceSetup setup;
    double per_mm_x = setup.pixels_per_mm, per_mm_y = setup.pixels_per_mm;
    // The header's device size gives the resolution, for example 1920 pixels over 480 mm is 4 per
    // mm. If any of the four numbers is not positive, the setup's default serves for both axes.
    if (h.device_width_px > 0 && h.device_height_px > 0 && h.device_width_mm > 0 && h.device_height_mm > 0) {
        per_mm_x = double(h.device_width_px) / h.device_width_mm;
        per_mm_y = double(h.device_height_px) / h.device_height_mm;
    }
    // The frame (0.01 mm) in reference-device pixels is stretched over the whole picture.
    const double fx0 = h.frame.left * per_mm_x / 100;
    const double fy0 = h.frame.top * per_mm_y / 100;
    // Converted to double before subtracting, so extreme frame edges cannot overflow.
    const double fw = (double(h.frame.right) - h.frame.left) * per_mm_x / 100;
    const double fh = (double(h.frame.bottom) - h.frame.top) * per_mm_y / 100;
    // A frame 100 mm wide at 4 pixels per mm is 400 pixels; shown at 800, it gives a scale of 2.
    // An empty or reversed frame is not stretched, which also avoids dividing by zero.
    const double sx = fw > 0 ? shown.width() / fw : 1;
    const double sy = fh > 0 ? shown.height() / fh : 1;
    // Scales and then moves the frame's top left corner to the origin: with fx0 = 50 and sx = 2, x
    // = 50 lands on 100 - 100 = 0. `first_row` is subtracted unscaled because it counts output
    // rows.
    setup.device_to_output = QTransform(sx, 0, 0, sy, -fx0 * sx, -fy0 * sy - first_row);
    setup.picture = shown;

    Device dc(target, setup);
    // One player serves the whole file, since later records refer to objects and state set up by
    // earlier ones.
    EmfPlayer player(dc);
    try {
        gfx::walk_emf_records(gfx::record_stream(metafile), [&](const gfx::EmfRecord& record) {
            // Charged before the record is played, so records that are ignored or fail count
            // towards the budget too.
            gfx::charge_work(kRecordWork);
            // Inside the callback, so that a record with a missing field is given up and the walk
            // goes on to the next. Whatever it had already drawn or changed stays.
            try {
                // The bytes include the record's type and size, 8 bytes together, which is why the
                // handlers find their first field at offset 8.
                player.play(RecordReader(record.bytes), record.type);
            } catch (const gfx::FieldOutsideRecord&) {
            }
        });
    } catch (const gfx::DecodeError&) {
        // A damaged record chain ends playback where it breaks.
    }
}

}  // namespace playback
