#include "platform/graphics/emf_to_wmf/emf_to_wmf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/saturating.h"
#include "platform/graphics/work_budget.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/metafile_records.h"
#include "platform/graphics/metafiles/metafile_size.h"

namespace gfx {
namespace emf_to_wmf {
namespace {

// The WMF's coordinates are 16-bit: the picture spans at most this many units, which leaves
// room for drawing up to a picture's size beyond each edge.
constexpr int kPictureUnits = 16383;
constexpr int kLargestUnitsPerInch = 65535;
// Past this size the rest of the records are left out (a pattern brush selected over and over
// is written anew each time).
constexpr std::size_t kLargestWmfBytes = std::size_t(256) << 20;
// Work units (gfx::charge_work) of reading a record, beside one a byte written.
constexpr std::uint64_t kRecordWork = 64;

}  // namespace

bool Clip::operator==(const Clip& o) const {
    if (region != o.region && (!region || !o.region || *region != *o.region)) return false;
    auto same = [](const RectD& a, const RectD& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (box.has_value() != o.box.has_value() || (box && !same(*box, *o.box))) return false;
    if (excluded.size() != o.excluded.size()) return false;
    for (std::size_t i = 0; i < excluded.size(); ++i)
        if (!same(excluded[i], o.excluded[i])) return false;
    return true;
}

std::int16_t to16(double v) {
    if (!(v > -32768)) return -32768;  // NaN too
    return rounded<std::int16_t>(v);
}

Converter::Converter(const TMetafile& emf) : emf_(emf) {
    const EmfHeader& h = emf.emf;
    if (h.device_width_px > 0 && h.device_width_mm > 0)
        device_px_per_mm_x_ = double(h.device_width_px) / h.device_width_mm;
    if (h.device_height_px > 0 && h.device_height_mm > 0)
        device_px_per_mm_y_ = double(h.device_height_px) / h.device_height_mm;

    // Units per inch and box chosen so that the placeable metafile shows at the EMF's own size.
    const int w = std::max(emf.width, 0), h_px = std::max(emf.height, 0);
    const int larger = std::max({w, h_px, 1});
    int units_per_pixel = std::clamp(kPictureUnits / larger, 1, kLargestUnitsPerInch / kShownPixelsPerInch);
    std::int64_t box_w = std::int64_t(w) * units_per_pixel, box_h = std::int64_t(h_px) * units_per_pixel;
    units_per_inch_ = std::uint16_t(kShownPixelsPerInch * units_per_pixel);
    if (larger > 32767) {
        // Too large for 16-bit pixels even at one unit each: fewer units per inch, close to the
        // size.
        const int divisor = (larger + 32766) / 32767;
        units_per_inch_ = std::uint16_t(std::max(1, kShownPixelsPerInch / divisor));
        box_w = std::int64_t(w) * units_per_inch_ / kShownPixelsPerInch;
        box_h = std::int64_t(h_px) * units_per_inch_ / kShownPixelsPerInch;
    }
    box_ = {0, 0, std::int32_t(std::min<std::int64_t>(box_w, 32767)),
            std::int32_t(std::min<std::int64_t>(box_h, 32767))};

    // The frame (0.01 mm) in reference-device pixels is what fills the picture.
    const double fx0 = h.frame.left * device_px_per_mm_x_ / 100, fy0 = h.frame.top * device_px_per_mm_y_ / 100;
    const double fw = (double(h.frame.right) - h.frame.left) * device_px_per_mm_x_ / 100;
    const double fh = (double(h.frame.bottom) - h.frame.top) * device_px_per_mm_y_ / 100;
    const double sx = fw > 0 ? box_.right / fw : units_per_pixel;
    const double sy = fh > 0 ? box_.bottom / fh : units_per_pixel;
    device_to_wmf_ = {sx, 0, 0, sy, -fx0 * sx, -fy0 * sy};
    units_per_pixel_ = w > 0 ? double(box_.right) / w : units_per_pixel;
    update_transform();
}

std::vector<std::uint8_t> Converter::run() {
    out_.record(kMetaSetMapMode, {kMmAnisotropic});
    out_.record(kMetaSetWindowOrg, {0, 0});
    out_.record(kMetaSetWindowExt, {std::max(box_.bottom, 1), std::max(box_.right, 1)});

    walk_emf_records(record_stream(emf_), [&](const EmfRecord& r) {
        if (out_.size() > kLargestWmfBytes) return;
        const std::size_t written = out_.size();
        try {
            record(r.type, RecordReader(r.bytes));
        } catch (const FieldOutsideRecord&) {
            // A record whose fields do not fit is left out; the rest still converts.
        }
        // The work of a record: reading it, and each byte it wrote.
        charge_work(kRecordWork + (out_.size() - written));
    });
    if (wmf_saved_) out_.record(kMetaRestoreDc, {-1});
    return out_.finish(box_, units_per_inch_);
}

void Converter::record(std::uint32_t type, const RecordReader& f) {
    switch (type) {
        case kEmrSetWindowExtEx:
        case kEmrSetWindowOrgEx:
        case kEmrSetViewportExtEx:
        case kEmrSetViewportOrgEx:
        case kEmrSetMapMode:
        case kEmrSetBkMode:
        case kEmrSetPolyFillMode:
        case kEmrSetRop2:
        case kEmrSetStretchBltMode:
        case kEmrSetTextAlign:
        case kEmrSetTextColor:
        case kEmrSetBkColor:
        case kEmrMoveToEx:
        case kEmrScaleViewportExtEx:
        case kEmrScaleWindowExtEx:
        case kEmrSaveDc:
        case kEmrRestoreDc:
        case kEmrSetWorldTransform:
        case kEmrModifyWorldTransform:
        case kEmrSetArcDirection:
        case kEmrSetMiterLimit: return state_record(type, f);
        case kEmrSelectObject:
        case kEmrCreatePen:
        case kEmrCreateBrushIndirect:
        case kEmrDeleteObject:
        case kEmrCreatePalette:
        case kEmrExtCreateFontIndirectW:
        case kEmrCreateMonoBrush:
        case kEmrCreateDibPatternBrushPt:
        case kEmrExtCreatePen: return object_record(type, f);
        case kEmrOffsetClipRgn:
        case kEmrSetMetaRgn:
        case kEmrExcludeClipRect:
        case kEmrIntersectClipRect:
        case kEmrExtSelectClipRgn:
        case kEmrSelectClipPath: return clip_record(type, f);
        case kEmrBeginPath:
        case kEmrEndPath:
        case kEmrCloseFigure:
        case kEmrFillPath:
        case kEmrStrokeAndFillPath:
        case kEmrStrokePath:
        case kEmrFlattenPath:
        case kEmrWidenPath:
        case kEmrAbortPath: return path_record(type, f);
        case kEmrExtTextOutA:
        case kEmrExtTextOutW:
        case kEmrSmallTextOut: return text_record(type, f);
        case kEmrBitBlt:
        case kEmrStretchBlt:
        case kEmrSetDiBitsToDevice:
        case kEmrStretchDiBits: return bitmap_record(type, f);
        case kEmrFillRgn:
        case kEmrFrameRgn:
        case kEmrInvertRgn:
        case kEmrPaintRgn:
        case kEmrGradientFill:
        case kEmrExtFloodFill: return region_record(type, f);
        default: return shape_record(type, f);
    }
}

}  // namespace emf_to_wmf

std::vector<std::uint8_t> emf_to_placeable_wmf(const TMetafile& emf) { return emf_to_wmf::Converter(emf).run(); }

}  // namespace gfx
