#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/metafiles/metafile.h"
#include "platform/graphics/metafiles/record_reader.h"

namespace gfx {

// The fixed structures of enhanced metafile records, each decoded here once for every user.
// A field outside the record throws FieldOutsideRecord.

// EMR_CREATEPEN: the object index and its LOGPEN.
struct EmfCreatePen {
    std::uint32_t index = 0;
    std::uint32_t style = 0;  // PS_*
    std::int32_t width = 0;   // the x of the width's POINTL; its y is not used
    std::uint32_t color = 0;  // COLORREF
};
EmfCreatePen read_create_pen(const RecordReader& r);

// EMR_CREATEBRUSHINDIRECT: the object index and its LOGBRUSH.
struct EmfCreateBrush {
    std::uint32_t index = 0;
    std::uint32_t style = 0;  // BS_*
    std::uint32_t color = 0;  // COLORREF
    std::uint32_t hatch = 0;  // HS_*
};
EmfCreateBrush read_create_brush(const RecordReader& r);

// EMR_EXTCREATEPEN: the object index and its LOGPEN_EX; the bitmap of a pattern pen is found
// with read_bitmap_location at 12.
struct EmfExtCreatePen {
    std::uint32_t index = 0;
    std::uint32_t style = 0;  // PS_* with end cap, join and PS_GEOMETRIC bits
    std::uint32_t width = 0;
    std::uint32_t brush_style = 0;             // BS_*
    std::uint32_t color = 0;                   // COLORREF
    std::uint32_t hatch = 0;                   // HS_*
    std::optional<std::uint32_t> entry_count;  // NumStyleEntries, none when the record ends before it
    std::vector<std::uint32_t> style_entries;  // as many as fit, at most kMostStyleEntries
};
inline constexpr std::uint32_t kMostStyleEntries = 16;  // ExtCreatePen takes no more
EmfExtCreatePen read_ext_create_pen(const RecordReader& r);

// EMR_EXTCREATEFONTINDIRECTW: the object index and its LOGFONT.
struct EmfCreateFont {
    std::uint32_t index = 0;
    std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    // Italic, underline, strike-out, charset, out precision, clip precision, quality, pitch and family.
    std::array<std::uint8_t, 8> flags{};
    std::u16string face;    // up to the first NUL of its 32 characters
    bool face_cut = false;  // the record ends before the face name's NUL or its 32 characters
};
EmfCreateFont read_create_font(const RecordReader& r);

// An EMRTEXT: reference point, character count, ETO_* options, the clip/opaque rectangle, and
// where its characters and advances lie, offsets from the start of the record.
struct EmrText {
    std::int32_t x = 0, y = 0;
    std::uint32_t count = 0;
    std::uint32_t string_offset = 0;
    std::uint32_t options = 0;
    std::optional<MetafileRect> rect;
    std::uint32_t dx_offset = 0;  // 0: the record has no advances
};
// Writers disagree on whether ETO_NO_RECT leaves the rectangle out of an EMRTEXT. Playback takes
// it as left out, the advances' offset coming right after the options; conversion reads the
// structure at its fixed places, rectangle and all.
enum class EmrTextRect { unless_no_rect, always };
EmrText read_emr_text(const RecordReader& r, std::uint64_t at, EmrTextRect rect);
// Bytes of an EMRTEXT with its rectangle, as EMR_POLYTEXTOUTA/W lay theirs out one after another.
inline constexpr std::uint64_t kEmrTextBytes = 40;

// What a reader makes of an array that runs past the end of its record.
enum class CutArray {
    keep_what_fits,  // the items that lie inside the record
    leave_out,       // none of them
    fail,            // throw FieldOutsideRecord
};

// The bytes of the first `count` characters of an EMRTEXT, `char_bytes` (1 or 2) each.
std::span<const std::uint8_t> emr_text_chars(const RecordReader& r, const EmrText& t, std::uint64_t count,
                                             std::uint64_t char_bytes, CutArray cut);

// The advances of the first `count` characters of an EMRTEXT: across the baseline, and with
// ETO_PDY also up it.
struct EmrTextAdvances {
    std::vector<std::int32_t> dx;
    std::vector<std::int32_t> dy;  // only with ETO_PDY
};
EmrTextAdvances emr_text_advances(const RecordReader& r, const EmrText& t, std::uint64_t count, CutArray cut);

// Whether a text record (EMR_EXTTEXTOUTA/W, EMR_POLYTEXTOUTA/W, EMR_SMALLTEXTOUT) is drawn in the
// advanced graphics mode, where a turn of the world transform turns the text (its iGraphicsMode).
bool text_in_advanced_mode(const RecordReader& r);

// Where a record keeps its bitmap: offBmi, cbBmi, offBits and cbBits, byte offsets from the
// start of the record. The numbers are as the file has them, not yet checked against the record.
struct BitmapLocation {
    std::uint32_t info_offset = 0;
    std::uint32_t info_bytes = 0;
    std::uint32_t bits_offset = 0;
    std::uint32_t bits_bytes = 0;
};
BitmapLocation read_bitmap_location(const RecordReader& r, std::uint64_t at);

}  // namespace gfx
