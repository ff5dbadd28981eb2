#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/graphics/metafiles/metafile.h"

namespace gfx {

// Function numbers of the Windows metafile records written here ([MS-WMF] 2.1.1.1).
enum WmfFunction : std::uint16_t {
    kMetaSaveDc = 0x001E,
    kMetaSetBkMode = 0x0102,
    kMetaSetMapMode = 0x0103,
    kMetaSetRop2 = 0x0104,
    kMetaSetPolyFillMode = 0x0106,
    kMetaSetStretchBltMode = 0x0107,
    kMetaRestoreDc = 0x0127,
    kMetaSelectObject = 0x012D,
    kMetaSetTextAlign = 0x012E,
    kMetaDibCreatePatternBrush = 0x0142,
    kMetaDeleteObject = 0x01F0,
    kMetaSetBkColor = 0x0201,
    kMetaSetTextColor = 0x0209,
    kMetaSetWindowOrg = 0x020B,
    kMetaSetWindowExt = 0x020C,
    kMetaCreatePenIndirect = 0x02FA,
    kMetaCreateFontIndirect = 0x02FB,
    kMetaCreateBrushIndirect = 0x02FC,
    kMetaPolygon = 0x0324,
    kMetaPolyline = 0x0325,
    kMetaLineTo = 0x0213,
    kMetaMoveTo = 0x0214,
    kMetaExcludeClipRect = 0x0415,
    kMetaIntersectClipRect = 0x0416,
    kMetaEllipse = 0x0418,
    kMetaRectangle = 0x041B,
    kMetaSetPixel = 0x041F,
    kMetaPolyPolygon = 0x0538,
    kMetaExtFloodFill = 0x0548,
    kMetaRoundRect = 0x061C,
    kMetaPatBlt = 0x061D,
    kMetaArc = 0x0817,
    kMetaPie = 0x081A,
    kMetaChord = 0x0830,
    kMetaExtTextOut = 0x0A32,
    kMetaStretchDib = 0x0F43,
};

// Builds the records of a Windows metafile and its two headers. Objects take the lowest free
// slot of the object table, as a player fills it.
class WmfWriter {
public:
    // A record: function, then the 16-bit words of its parameters, then optional raw bytes
    // (padded to a whole word).
    void record(WmfFunction function, std::initializer_list<std::int32_t> words,
                std::span<const std::uint8_t> tail = {});
    void record(WmfFunction function, std::span<const std::int16_t> words,
                std::span<const std::uint8_t> tail = {});

    // Writes an object-creating record and returns its table slot.
    std::uint16_t create_object(WmfFunction function, std::span<const std::uint8_t> parameters);
    void delete_object(std::uint16_t slot);
    std::size_t size() const { return records_.size(); }

    // The placeable metafile: placeable header, META_HEADER, the records, META_EOF.
    std::vector<std::uint8_t> finish(const MetafileRect& bounding_box, std::uint16_t units_per_inch);

private:
    void begin(WmfFunction function, std::uint64_t parameter_bytes);
    void put16(std::uint16_t v);

    std::vector<std::uint8_t> records_;
    std::vector<bool> slot_used_;
    std::uint32_t max_record_words_ = 3;
};

}  // namespace gfx
