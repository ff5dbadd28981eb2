/*
 * Replays a Windows metafile onto an image. play_wmf maps the picture's bounding box onto the
 * shown size, then hands the records one by one to a player that decodes their 16-bit parameters
 * and turns them into calls on a Device. The drawing state lives in the Device, while the player
 * keeps a table of created objects that later records name by slot number. A record with a field
 * missing is given up alone; a broken record chain ends playback with what has been drawn so far.
 */
#include "platform/metafile_playback/wmf_player.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "platform/graphics/work_budget.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/metafile_records.h"
#include "platform/graphics/metafiles/record_reader.h"
#include "platform/graphics/metafiles/wmf_record_types.h"
#include "platform/metafile_playback/device.h"
#include "platform/metafile_playback/drawing_work.h"
#include "platform/metafile_playback/dib_image.h"
#include "platform/metafile_playback/text_encoding.h"

namespace playback {
namespace {

using gfx::RecordReader;
using enum gfx::WmfFunction;

// Parameters start after the record's size and function fields.
constexpr std::uint64_t kParams = 6;
// Object slots kept; a metafile that creates more without deleting any loses the newest.
constexpr std::size_t kMostObjects = 1 << 16;

// Must see the records of one metafile in order, as their object indexes depend on earlier
// creations and deletions. The Device is held by reference and has to outlive the player.
class WmfPlayer {
public:
    explicit WmfPlayer(Device& device) : dc_(device) {}
    void play(const RecordReader& r, std::uint16_t function);

private:
    // Each plays one family of records; false for a record of another family.
    bool play_drawing_record(const RecordReader& r, std::uint16_t function);
    bool play_state_record(const RecordReader& r, std::uint16_t function);
    bool play_object_record(const RecordReader& r, std::uint16_t function);
    bool play_clip_and_region_record(const RecordReader& r, std::uint16_t function);
    bool play_bitmap_record(const RecordReader& r, std::uint16_t function);
    bool play_text_record(const RecordReader& r, std::uint16_t function);

    // Word `i` of the parameters, signed or unsigned.
    static std::int16_t s(const RecordReader& r, std::uint64_t i) { return r.i16(kParams + 2 * i); }
    static std::uint16_t w(const RecordReader& r, std::uint64_t i) { return r.u16(kParams + 2 * i); }
    static std::uint32_t dw(const RecordReader& r, std::uint64_t i) { return r.u32(kParams + 2 * i); }
    // Records store y before x, so the later word becomes the x coordinate.
    static QPointF yx(const RecordReader& r, std::uint64_t i) { return QPointF(s(r, i + 1), s(r, i)); }
    static QRectF box(const RecordReader& r, std::uint64_t i) {  // bottom, right, top, left
        return QRectF(QPointF(s(r, i + 3), s(r, i + 2)), QPointF(s(r, i + 1), s(r, i)));
    }

    void create(GdiObject object);
    const GdiObject* object(std::uint16_t index) const;
    const LogRegion* region(std::uint16_t index) const;
    const LogBrush* brush(std::uint16_t index) const;
    QPolygonF points(const RecordReader& r, std::uint64_t count, std::uint64_t first_word) const;
    void text_out(const RecordReader& r);
    void ext_text_out(const RecordReader& r);
    void create_font(const RecordReader& r);
    void create_region(const RecordReader& r);
    void create_pattern_brush(const RecordReader& r);
    void dib_blit(const RecordReader& r, std::uint16_t function);

    Device& dc_;
    // A record's object index is a position here, so a deleted object leaves an empty slot;
    // erasing it would shift the indexes of those after it.
    std::vector<std::optional<GdiObject>> objects_;
    std::size_t free_slots_ = 0;    // empty slots in objects_
    std::uint64_t held_bytes_ = 0;  // of the images in objects_
};

void WmfPlayer::create(GdiObject object) {
    const std::uint64_t bytes = held_bytes(object);
    // Checked before anything is stored, so the table and its byte count still agree when this
    // throws. The handlers in play_wmf are for decoding errors and do not take this exception.
    if (held_bytes_ + bytes > kMostHeldObjectBytes) throw std::bad_alloc();
    // A new object takes the lowest free slot.
    if (free_slots_ > 0) {
        // With slots 0, 1 and 2 filled and 1 deleted, the next object goes to 1 and the one after
        // it to 3. The metafile counts on this numbering, as its records never state which index a
        // new object gets.
        for (auto& slot : objects_) {
            if (!slot) {
                slot = std::move(object);
                --free_slots_;
                held_bytes_ += bytes;
                return;
            }
        }
    }
    // Past the limit the object is dropped without an error, and its bytes are not counted.
    if (objects_.size() < kMostObjects) {
        objects_.push_back(std::move(object));
        held_bytes_ += bytes;
    }
}

// Null for an index past the table or an emptied slot. The pointer leads into objects_, so it must
// not be kept across a create, which may move the table, or a deletion.
const GdiObject* WmfPlayer::object(std::uint16_t index) const {
    if (index >= objects_.size() || !objects_[index]) return nullptr;
    return &*objects_[index];
}
const LogRegion* WmfPlayer::region(std::uint16_t index) const {
    const GdiObject* o = object(index);
    return o ? std::get_if<LogRegion>(o) : nullptr;
}
const LogBrush* WmfPlayer::brush(std::uint16_t index) const {
    const GdiObject* o = object(index);
    return o ? std::get_if<LogBrush>(o) : nullptr;
}

QPolygonF WmfPlayer::points(const RecordReader& r, std::uint64_t count, std::uint64_t first_word) const {
    const std::uint64_t at = kParams + 2 * first_word;
    // Without this test the unsigned subtraction below would wrap round for a start past the end
    // of the record.
    if (at > r.size()) return {};
    // A count larger than the record can hold is cut to the whole points present, at 4 bytes each;
    // callers that need every point compare the size of the result.
    count = std::min<std::uint64_t>(count, (r.size() - at) / 4);
    QPolygonF out;
    out.reserve(qsizetype(count));
    // Point arrays hold x before y, the reverse of the single points that yx reads.
    for (std::uint64_t i = 0; i < count; ++i) out.append(QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2)));
    return out;
}

void WmfPlayer::text_out(const RecordReader& r) {
    // A negative length counts as an empty string.
    const std::uint64_t length = std::max<std::int16_t>(0, s(r, 0));
    // The string fills whole words: 5 characters take 6 bytes, so the reference point follows at
    // word 1 + 3 = 4, y first.
    const std::uint64_t padded = (length + 1) & ~std::uint64_t(1);
    TextRun run;
    run.text = decode_ansi(r.bytes(kParams + 2, length), dc_.state().font.charset);
    const std::uint64_t after = 1 + padded / 2;
    run.reference = yx(r, after);
    dc_.text_out(run);
}

void WmfPlayer::ext_text_out(const RecordReader& r) {
    TextRun run;
    run.reference = yx(r, 0);
    const std::uint64_t length = std::max<std::int16_t>(0, s(r, 2));
    run.options = w(r, 3);
    std::uint64_t at = kParams + 8;
    // The rectangle is present only when one of these options is set; otherwise the string starts
    // right after the four leading words. Its fields run left, top, right, bottom, unlike those
    // read by box.
    if (run.options & (gfx::kEtoOpaque | gfx::kEtoClipped)) {
        run.rect = QRectF(QPointF(r.i16(at), r.i16(at + 2)), QPointF(r.i16(at + 4), r.i16(at + 6)));
        at += 8;
    }
    // The text is cut to the bytes left in the record, and to none when it would start past the
    // end, where the subtraction would wrap round.
    const std::uint64_t n = std::min<std::uint64_t>(length, at < r.size() ? r.size() - at : 0);
    std::vector<int> byte_counts;
    run.text = decode_ansi(r.bytes(at, n), dc_.state().font.charset, &byte_counts);
    at += (n + 1) & ~std::uint64_t(1);
    // The advances are optional: one word for each byte of text, after the padding. If they are
    // not all there, run.dx stays as it was made and the text is still drawn.
    if (r.has(at, 2 * n)) {
        std::vector<double> per_byte;
        for (std::uint64_t i = 0; i < n; ++i) per_byte.push_back(r.i16(at + 2 * i));
        run.dx = advances_per_character(per_byte, byte_counts);
    }
    dc_.text_out(run);
}

void WmfPlayer::create_font(const RecordReader& r) {
    LogFont f;
    f.height = s(r, 0);
    f.width = s(r, 1);
    f.escapement = s(r, 2);
    f.orientation = s(r, 3);
    f.weight = s(r, 4);
    // The five words of sizes, angles and weight take 10 bytes; single-byte fields follow, with
    // the face name 8 bytes further on.
    const std::uint64_t b = kParams + 10;
    f.italic = r.u8(b) != 0;
    f.underline = r.u8(b + 1) != 0;
    f.strike_out = r.u8(b + 2) != 0;
    f.charset = r.u8(b + 3);
    f.quality = r.u8(b + 6);
    f.pitch_and_family = r.u8(b + 7);
    constexpr std::uint64_t kFaceBytes = 32;
    std::vector<std::uint8_t> face;
    // The name ends at a zero byte, after 32 bytes or with the record, so a record cut short
    // within its name still gives a font.
    for (std::uint64_t i = 0; i < kFaceBytes && r.has(b + 8 + i, 1); ++i) {
        const std::uint8_t c = r.u8(b + 8 + i);
        if (c == 0) break;
        face.push_back(c);
    }
    // The face name is written in the code page of the font's own character set.
    f.face = decode_ansi(face, f.charset);
    create(f);
}

void WmfPlayer::create_region(const RecordReader& r) {
    LogRegion region;
    // Eleven words of header come before the scans. Each scan is a count, a top and a bottom, then
    // that many x values in left and right pairs, then one more word: a count of 4 makes two pairs
    // and 6 + 8 + 2 = 16 bytes.
    const std::uint64_t scans = w(r, 5);
    std::uint64_t at = kParams + 22;
    for (std::uint64_t i = 0; i < scans && r.has(at, 6); ++i) {
        const std::uint64_t count = r.u16(at);
        const int top = r.i16(at + 2), bottom = r.i16(at + 4);
        const std::uint64_t pairs = count / 2;
        // A scan running past the record ends the reading, but the region is still created from
        // the scans before it.
        if (!r.has(at + 6, pairs * 4 + 2)) break;
        for (std::uint64_t k = 0; k < pairs; ++k) {
            const int left = r.i16(at + 6 + 4 * k), right = r.i16(at + 8 + 4 * k);
            // Empty or reversed spans add nothing. The right and bottom edges are exclusive while
            // this QRect constructor takes the last pixel inside, hence the 1 taken off: a span
            // from 10 to 20 covers columns 10 to 19.
            if (right > left && bottom > top)
                region.rects.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
        }
        at += 6 + pairs * 4 + 2;
    }
    create(region);
}

void WmfPlayer::create_pattern_brush(const RecordReader& r) {
    // A Bitmap16 header, 18 reserved bytes, then the pattern's rows (16-bit aligned).
    LogBrush b;
    b.style = gfx::kBsPattern;
    b.color = Qt::gray;
    const int width = s(r, 1), height = s(r, 2), width_bytes = s(r, 3);
    const int bits = r.u8(kParams + 9);
    constexpr std::uint64_t kPatternAt = kParams + 28;
    constexpr int kLargestPattern = 64;
    // A row must have room for its pixels, which also makes width_bytes positive before it is cast
    // to unsigned. Testing the whole pattern's size here means that the loops below read only
    // bytes inside the record.
    if (bits == 1 && width > 0 && height > 0 && width <= kLargestPattern && height <= kLargestPattern &&
        width_bytes * 8 >= width && r.has(kPatternAt, std::uint64_t(width_bytes) * std::uint64_t(height))) {
        QImage pattern(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1 of
                // the row, shifted right by 7 - 2 = 5.
                const bool set =
                    (r.u8(kPatternAt + std::uint64_t(y) * std::uint64_t(width_bytes) + std::uint64_t(x / 8)) >>
                     (7 - x % 8)) &
                    1;
                pattern.setPixel(x, y, set ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
        b.pattern = pattern;
        b.monochrome = true;
    }
    // A brush is created even when its pattern was not accepted, so that the objects after it get
    // the indexes the metafile expects.
    create(b);
}

// The DIB blits; DIBBITBLT and DIBSTRETCHBLT may come without a bitmap (a pattern operation),
// which their size tells.
void WmfPlayer::dib_blit(const RecordReader& r, std::uint16_t function) {
    const std::uint32_t rop = dw(r, 0);
    const std::uint64_t size_words = r.size() / 2;
    // The high byte of a function code is its count of parameter words, and the size and function
    // fields take 3 more: DIBBITBLT, 0x0940, has 9 + 3 = 12 words when no bitmap follows.
    const bool no_bitmap = size_words == std::uint64_t((function >> 8) + 3);
    QRectF dest, source;
    std::uint64_t dib_at = 0;
    bool bottom_up_source = false;
    switch (function) {
        case kMetaDibBitBlt:
            if (no_bitmap) {
                // A reserved word comes between the source position and the size.
                dest = QRectF(s(r, 8), s(r, 7), s(r, 6), s(r, 5));
            } else {
                // The record holds a single size, in words 4 and 5, which serves both rectangles,
                // so this blit does not scale.
                source = QRectF(s(r, 3), s(r, 2), s(r, 5), s(r, 4));
                dest = QRectF(s(r, 7), s(r, 6), s(r, 5), s(r, 4));
                dib_at = kParams + 16;
            }
            break;
        case kMetaDibStretchBlt:
            if (no_bitmap) {
                // Word 6 is skipped here, so the destination lies one word further on than in the
                // form with a bitmap.
                dest = QRectF(s(r, 10), s(r, 9), s(r, 8), s(r, 7));
            } else {
                source = QRectF(s(r, 5), s(r, 4), s(r, 3), s(r, 2));
                dest = QRectF(s(r, 9), s(r, 8), s(r, 7), s(r, 6));
                dib_at = kParams + 20;
            }
            break;
        case kMetaStretchDib:
            source = QRectF(s(r, 6), s(r, 5), s(r, 4), s(r, 3));
            dest = QRectF(s(r, 10), s(r, 9), s(r, 8), s(r, 7));
            dib_at = kParams + 22;
            bottom_up_source = true;
            break;
        case kMetaSetDibToDev:
            source = QRectF(s(r, 4), s(r, 3), s(r, 6), s(r, 5));
            dest = QRectF(s(r, 8), s(r, 7), s(r, 6), s(r, 5));
            dib_at = kParams + 18;
            bottom_up_source = true;
            break;
        default: return;
    }
    // This record has no raster operation: its first two words are other fields, so rop must not
    // be used and the pixels are copied.
    if (function == kMetaSetDibToDev) {
        const DibImage dib = packed_dib_image(r.bytes(), dib_at);
        if (dib.image.isNull()) return;
        dc_.blit(dest, &dib.image, source, gfx::kRopSrcCopy);
        return;
    }
    // Only the forms without a bitmap leave dib_at at 0, since a bitmap starts after the
    // parameters.
    if (dib_at == 0) {
        dc_.blit(dest, nullptr, QRectF(), rop);
        return;
    }
    const DibImage dib = packed_dib_image(r.bytes(), dib_at);
    if (dib.image.isNull()) return;
    // The record counts source rows from the bottom of a bottom-up bitmap, the image from its top:
    // 30 rows from row 10 of a bitmap 100 high start at 100 - 10 - 30 = 60.
    if (bottom_up_source && dib.bottom_up) source.moveTop(dib.image.height() - source.y() - source.height());
    dc_.blit(dest, &dib.image, source, rop);
}

// The families are tried in turn until one claims the function. A family also claims a record that
// it knows but leaves undrawn, and a function that none of them knows is ignored.
void WmfPlayer::play(const RecordReader& r, std::uint16_t function) {
    if (play_drawing_record(r, function)) return;
    if (play_state_record(r, function)) return;
    if (play_object_record(r, function)) return;
    if (play_clip_and_region_record(r, function)) return;
    if (play_bitmap_record(r, function)) return;
    play_text_record(r, function);
}

bool WmfPlayer::play_drawing_record(const RecordReader& r, std::uint16_t function) {
    switch (function) {
        case kMetaLineTo: dc_.line_to(yx(r, 0)); break;
        case kMetaMoveTo: dc_.move_to(yx(r, 0)); break;
        // Parameters are stored last one first: words 0 and 1 are the end point of the arc, 2 and
        // 3 its start, and 4 to 7 the bounding box. The pie and the chord are laid out alike.
        case kMetaArc: dc_.arc(Device::ArcKind::arc, box(r, 4), yx(r, 2), yx(r, 0)); break;
        case kMetaPie: dc_.arc(Device::ArcKind::pie, box(r, 4), yx(r, 2), yx(r, 0)); break;
        case kMetaChord: dc_.arc(Device::ArcKind::chord, box(r, 4), yx(r, 2), yx(r, 0)); break;
        case kMetaEllipse: dc_.ellipse(box(r, 0)); break;
        case kMetaRectangle: dc_.rectangle(box(r, 0)); break;
        // The size of the corner ellipse comes first, height before width, then the box.
        case kMetaRoundRect: dc_.round_rect(box(r, 2), QSizeF(s(r, 1), s(r, 0))); break;
        case kMetaSetPixel: dc_.set_pixel(yx(r, 2), colorref(dw(r, 0))); break;
        case kMetaPolygon: dc_.polygon(points(r, std::uint64_t(std::max<std::int16_t>(0, s(r, 0))), 1)); break;
        case kMetaPolyline: dc_.polyline(points(r, std::uint64_t(std::max<std::int16_t>(0, s(r, 0))), 1)); break;
        case kMetaPolyPolygon: {
            const std::uint64_t polys = w(r, 0);
            // The table of point counts must be there in full, or nothing is drawn.
            if (!r.has(kParams + 2, polys * 2)) break;
            std::vector<QPolygonF> parts;
            // Points start right after the counts and take two words each: for polygons of 3 and 4
            // points they start at words 1 + 2 = 3 and 3 + 6 = 9.
            std::uint64_t word = 1 + polys;
            for (std::uint64_t i = 0; i < polys; ++i) {
                const std::uint64_t n = w(r, 1 + i);
                QPolygonF part = points(r, n, word);
                // A polygon cut short ends the list, as the start of the next one can no longer be
                // relied on; the complete ones before it are still drawn.
                if (std::uint64_t(part.size()) < n) break;
                parts.push_back(std::move(part));
                word += 2 * n;
            }
            dc_.poly_polygon(parts);
            break;
        }
        default: return false;
    }
    return true;
}

bool WmfPlayer::play_state_record(const RecordReader& r, std::uint16_t function) {
    DcState& st = dc_.state();
    switch (function) {
        case kMetaSetBkColor: st.bk_color = colorref(dw(r, 0)); break;
        case kMetaSetBkMode: st.bk_mode = w(r, 0); break;
        case kMetaSetMapMode: dc_.set_map_mode(w(r, 0)); break;
        case kMetaSetRop2: {
            const int rop2 = w(r, 0);
            // A mode outside the 16 binary operations leaves the current one in force.
            if (rop2 >= 1 && rop2 <= 16) st.rop2 = rop2;
            break;
        }
        case kMetaSetPolyFillMode: st.fill_mode = w(r, 0); break;
        case kMetaSetStretchBltMode: st.stretch_mode = w(r, 0); break;
        case kMetaSetTextCharExtra: st.text_char_extra = s(r, 0); break;
        case kMetaSetTextColor: st.text_color = colorref(dw(r, 0)); break;
        case kMetaSetTextAlign: st.text_align = w(r, 0); break;
        case kMetaSetWindowOrg: dc_.set_window_org(yx(r, 0)); break;
        case kMetaSetWindowExt: dc_.set_window_ext(yx(r, 0)); break;
        case kMetaSetViewportOrg: dc_.set_viewport_org(yx(r, 0)); break;
        case kMetaSetViewportExt: dc_.set_viewport_ext(yx(r, 0)); break;
        case kMetaOffsetWindowOrg: dc_.set_window_org(st.window_org + yx(r, 0)); break;
        case kMetaOffsetViewportOrg: dc_.set_viewport_org(st.viewport_org + yx(r, 0)); break;
        case kMetaScaleWindowExt:
        case kMetaScaleViewportExt: {
            // Each axis is multiplied by its numerator and divided by its denominator, as doubles,
            // so no fraction is lost: an extent of 5 scaled by 1/2 becomes 2.5. A zero denominator
            // on either axis leaves both extents alone.
            const double yd = s(r, 0), yn = s(r, 1), xd = s(r, 2), xn = s(r, 3);
            if (xd == 0 || yd == 0) break;
            if (function == kMetaScaleWindowExt)
                dc_.set_window_ext(QPointF(st.window_ext.x() * xn / xd, st.window_ext.y() * yn / yd));
            else dc_.set_viewport_ext(QPointF(st.viewport_ext.x() * xn / xd, st.viewport_ext.y() * yn / yd));
            break;
        }
        case kMetaSaveDc: dc_.save(); break;
        case kMetaRestoreDc: dc_.restore(s(r, 0)); break;
        default: return false;
    }
    return true;
}

bool WmfPlayer::play_object_record(const RecordReader& r, std::uint16_t function) {
    DcState& st = dc_.state();
    switch (function) {
        case kMetaSelectObject: {
            const GdiObject* o = object(w(r, 0));
            if (!o) break;
            // Selecting copies the object into the state, so deleting or replacing its slot later
            // does not change what is drawn with it. A region becomes the clip instead, and a
            // palette matches no branch and has no effect.
            if (auto* p = std::get_if<LogPen>(o)) st.pen = *p;
            else if (auto* b = std::get_if<LogBrush>(o)) st.brush = *b;
            else if (auto* f = std::get_if<LogFont>(o)) st.font = *f;
            else if (auto* g = std::get_if<LogRegion>(o))
                dc_.select_clip_region(dc_.region_from_logical(g->rects), gfx::kRgnCopy);
            break;
        }
        case kMetaDeleteObject: {
            const std::uint16_t index = w(r, 0);
            if (index < objects_.size() && objects_[index]) {
                // The size has to be taken while the object is still there. The slot is then
                // emptied and counted as free for create to fill; deleting an empty slot changes
                // nothing, so neither count can drop twice.
                held_bytes_ -= held_bytes(*objects_[index]);
                objects_[index].reset();
                ++free_slots_;
            }
            break;
        }
        case kMetaCreatePenIndirect: {
            LogPen p;
            p.style = w(r, 0);
            p.width = s(r, 1);
            // The width is stored as a point in words 1 and 2, of which only x is used, so the
            // colour starts at word 3.
            p.color = colorref(dw(r, 3));
            create(p);
            break;
        }
        case kMetaCreateBrushIndirect: {
            LogBrush b;
            b.style = w(r, 0);
            b.color = colorref(dw(r, 1));
            b.hatch = w(r, 3);
            // Styles that would need more than this record carries are turned into a solid brush
            // of the same colour.
            if (b.style != gfx::kBsSolid && b.style != gfx::kBsNull && b.style != gfx::kBsHatched)
                b.style = gfx::kBsSolid;
            create(b);
            break;
        }
        case kMetaCreateFontIndirect: create_font(r); break;
        case kMetaCreateRegion: create_region(r); break;
        // Palettes are not used for drawing, but each must fill a slot, or the objects created
        // after it would get indexes that are too low.
        case kMetaCreatePalette: create(Palette{}); break;
        case kMetaCreatePatternBrush: create_pattern_brush(r); break;
        case kMetaDibCreatePatternBrush: {
            LogBrush b;
            b.style = gfx::kBsDibPatternPt;
            // Two words come before the bitmap. The brush is created whether or not an image could
            // be read, which keeps the slot numbering.
            b.pattern = packed_dib_image(r.bytes(), kParams + 4, DibPixels::indexed).image;
            b.color = Qt::black;
            create(b);
            break;
        }
        default: return false;
    }
    return true;
}

bool WmfPlayer::play_clip_and_region_record(const RecordReader& r, std::uint16_t function) {
    switch (function) {
        case kMetaExcludeClipRect: dc_.exclude_clip_rect(box(r, 0)); break;
        case kMetaIntersectClipRect: dc_.intersect_clip_rect(box(r, 0)); break;
        case kMetaOffsetClipRgn: dc_.offset_clip(yx(r, 0)); break;
        case kMetaSelectClipRegion: {
            const LogRegion* g = region(w(r, 0));
            // An index that names no region, such as that of an empty slot, passes no region at
            // all in place of a shape.
            if (g) dc_.select_clip_region(dc_.region_from_logical(g->rects), gfx::kRgnCopy);
            else dc_.select_clip_region(std::nullopt, gfx::kRgnCopy);
            break;
        }
        case kMetaFillRegion: {
            const LogRegion* g = region(w(r, 0));
            const LogBrush* b = brush(w(r, 1));
            if (g && b) dc_.fill_region(dc_.region_from_logical(g->rects), *b);
            break;
        }
        case kMetaFrameRegion: {
            const LogRegion* g = region(w(r, 0));
            const LogBrush* b = brush(w(r, 1));
            // The frame's height is in word 2 and its width in word 3, so they are swapped to pass
            // the width as x.
            if (g && b) dc_.frame_region(dc_.region_from_logical(g->rects), *b, QPointF(s(r, 3), s(r, 2)));
            break;
        }
        case kMetaInvertRegion:
            if (const LogRegion* g = region(w(r, 0))) dc_.invert_region(dc_.region_from_logical(g->rects));
            break;
        case kMetaPaintRegion:
            if (const LogRegion* g = region(w(r, 0)))
                dc_.fill_region(dc_.region_from_logical(g->rects), dc_.state().brush);
            break;
        default: return false;
    }
    return true;
}

bool WmfPlayer::play_bitmap_record(const RecordReader& r, std::uint16_t function) {
    switch (function) {
        // After the raster operation come height, width, y and x, so reading backwards from word 5
        // gives the rectangle in Qt's order. No image is passed, as for the other blits without a
        // bitmap.
        case kMetaPatBlt: dc_.blit(QRectF(s(r, 5), s(r, 4), s(r, 3), s(r, 2)), nullptr, QRectF(), dw(r, 0)); break;
        case kMetaDibBitBlt:
        case kMetaDibStretchBlt:
        case kMetaStretchDib:
        case kMetaSetDibToDev: dib_blit(r, function); break;
        case kMetaBitBlt:
        case kMetaStretchBlt: {
            // Only the forms without a bitmap: the device-dependent bitmap forms are not drawn.
            const std::uint64_t size_words = r.size() / 2;
            if (size_words != std::uint64_t((function >> 8) + 3)) break;
            // A reserved word comes between the source position and the size.
            if (function == kMetaBitBlt)
                dc_.blit(QRectF(s(r, 8), s(r, 7), s(r, 6), s(r, 5)), nullptr, QRectF(), dw(r, 0));
            else dc_.blit(QRectF(s(r, 10), s(r, 9), s(r, 8), s(r, 7)), nullptr, QRectF(), dw(r, 0));
            break;
        }
        default: return false;
    }
    return true;
}

bool WmfPlayer::play_text_record(const RecordReader& r, std::uint16_t function) {
    switch (function) {
        case kMetaTextOut: text_out(r); break;
        case kMetaExtTextOut: ext_text_out(r); break;
        default: return false;
    }
    return true;
}

}  // namespace

namespace {

// The platform plays a placeable metafile as an enhanced one whose frame is its bounding box in
// whole 0.01 mm and whose drawing fills that frame in whole pixels of a 96 dpi reference device;
// the frame is then stretched over the picture. The drawing ends up wider or taller than the
// picture by the ratio of those whole pixels to the frame's exact size in pixels.
double whole_pixel_stretch(double extent, std::uint16_t units_per_inch) {
    constexpr double kHundredthsMmPerInch = 2540, kReferenceDpi = 96;
    // Without a scale or an extent there is nothing to round, so the drawing keeps its size.
    if (units_per_inch == 0 || extent == 0) return 1;
    // At 1440 units per inch an extent of 1000 is 1763.9 hundredths of a millimetre, rounded to
    // 1764; that is 66.67 pixels, rounded to 67, so the result is 67 / 66.67, about 1.005. The
    // sign is dropped, as only the ratio matters.
    const double frame = std::round(std::abs(extent) * kHundredthsMmPerInch / units_per_inch);
    const double exact = frame * kReferenceDpi / kHundredthsMmPerInch;
    const double whole = std::round(exact);
    // An extent that rounds to no pixels at all gets 1, as a ratio of 0 would collapse the
    // drawing.
    return exact > 0 && whole > 0 ? whole / exact : 1;
}

}  // namespace

// Draws the part of the picture that falls on `target`, whose top row is row `first_row` of the
// picture at its full size `shown`. The mapping set up here is only a starting point, since the
// metafile's own mapping records act on the same Device.
void play_wmf(const gfx::TMetafile& metafile, QImage& target, QSize shown, int first_row) {
    DeviceSetup setup;
    setup.picture = shown;
    Device dc(target, setup);
    const gfx::MetafileRect& bbox = metafile.wmf.bounding_box;
    // Set before the extents, because GDI ignores extents given under a mapping mode of fixed
    // scale.
    dc.set_map_mode(gfx::kMmAnisotropic);
    dc.set_window_org(QPointF(bbox.left, bbox.top));
    dc.set_window_ext(QPointF(double(bbox.right) - bbox.left, double(bbox.bottom) - bbox.top));
    // Moves the picture up so that its row first_row lands on row 0 of the target: with first_row
    // 200, picture row 250 is drawn on target row 50.
    dc.set_viewport_org(QPointF(0, -first_row));
    const std::uint16_t inch = metafile.wmf.units_per_inch;
    dc.set_viewport_ext(QPointF(shown.width() * whole_pixel_stretch(bbox.right - double(bbox.left), inch),
                                shown.height() * whole_pixel_stretch(bbox.bottom - double(bbox.top), inch)));

    WmfPlayer player(dc);
    try {
        gfx::walk_wmf_records(gfx::record_stream(metafile), [&](const gfx::WmfRecord& record) {
            // Charged before the record is played, so that records which draw nothing or fail
            // count towards the work as well.
            gfx::charge_work(kRecordWork);
            // A field read past the end of a record gives up the rest of that record only. What it
            // had already changed stays, and playback goes on with the next one.
            try {
                player.play(RecordReader(record.bytes), record.function);
            } catch (const gfx::FieldOutsideRecord&) {
            }
        });
    } catch (const gfx::DecodeError&) {
        // A damaged record chain ends playback where it breaks.
    }
}

}  // namespace playback
