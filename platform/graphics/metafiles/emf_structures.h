#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The head of an EMRTEXT at `at`: reference point, character count, offset of the characters
// from the start of the record, and ETO_* options. What follows (the rectangle unless
// ETO_NO_RECT, the offset of the advances) each user reads by its own rules.
struct EmrTextHead {
    std::int32_t x = 0, y = 0;
    std::uint32_t count = 0;
    std::uint32_t string_offset = 0;
    std::uint32_t options = 0;
};
EmrTextHead read_emr_text_head(const RecordReader& r, std::uint64_t at);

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
