#include <algorithm>
#include <cmath>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/bitmap_files/dib.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/emf_structures.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/saturating.h"

namespace gfx::emf_to_wmf {
namespace {

constexpr std::uint32_t kMostRegionRects = 10000;
constexpr int kMostGradientBands = 64;
constexpr std::size_t kInfoHeaderBytes = 40;
// A turned bitmap is drawn pixel row by pixel row over at most this many pixels of the picture.
constexpr double kMostTurnedPixels = 4'000'000;

void push16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void push32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    push16(out, v & 0xFFFF);
    push16(out, v >> 16);
}

}  // namespace

void Converter::emit_stretch_dib(const RectD& d, std::int32_t xs, std::int32_t ys, std::int32_t ws, std::int32_t hs,
                                 std::uint32_t rop, std::uint16_t usage, std::span<const std::uint8_t> bmi,
                                 std::span<const std::uint8_t> bits) {
    if (bmi.size() < 12) return;
    sync(kUsesBitmap);
    std::vector<std::uint8_t> dib(bmi.begin(), bmi.end());
    dib.insert(dib.end(), bits.begin(), bits.end());
    // [MS-WMF] META_STRETCHDIB: raster operation, colour usage, source height, width, y, x,
    // destination height, width, y, x, then the DIB.
    out_.record(kMetaStretchDib,
                {std::int32_t(rop & 0xFFFF), std::int32_t(rop >> 16), usage, to16(hs), to16(ws), to16(ys), to16(xs),
                 to16(d.bottom - d.top), to16(d.right - d.left), to16(d.top), to16(d.left)},
                dib);
}

// The destination of a bitmap record in WMF coordinates, keeping a mirroring's negative extent.
// Bitmaps land on whole pixels of the picture, as they do on a device; the masks of a
// transparent blit then line up with the picture they cut out.
RectD Converter::dest_to_wmf(double x, double y, double w, double h) const {
    RectD r;
    if (transform_.keeps_axes()) {
        const PointD a = to_wmf(x, y), b = to_wmf(x + w, y + h);
        r = {a.x, a.y, b.x, b.y};
    } else {
        r = box_to_wmf(x, y, x + w, y + h);
    }
    const double unit = std::max(units_per_pixel_, 1e-9);
    auto snap = [unit](double v) { return std::round(v / unit) * unit; };
    return {snap(r.left), snap(r.top), snap(r.right), snap(r.bottom)};
}

// A Windows metafile cannot turn a bitmap: the turned bitmap is resampled at the picture's
// pixels and written as one-row bitmaps, each covering the run of a pixel row it falls on.
void Converter::emit_turned_bitmap(const BitmapPlacement& b, std::span<const std::uint8_t> bmi,
                                   std::span<const std::uint8_t> bits) {
    std::vector<std::uint8_t> packed(bmi.begin(), bmi.end());
    packed.insert(packed.end(), bits.begin(), bits.end());
    TBitmap bitmap;
    try {
        MemorySource source(packed);
        bitmap = read_dib(source, DibLayout{0, std::nullopt, packed.size(), false}).bitmap;
    } catch (const DecodeError&) {
        return;
    }
    if (bitmap.empty() || b.ws == 0 || b.hs == 0 || b.w == 0 || b.h == 0) return;
    const auto back = inverse(transform_);
    if (!back) return;

    const double unit = std::max(units_per_pixel_, 1e-9);
    const RectD box = box_to_wmf(b.x, b.y, b.x + b.w, b.y + b.h);
    const double px0 = std::max(0.0, std::floor(box.left / unit)), py0 = std::max(0.0, std::floor(box.top / unit));
    const double px1 = std::min(double(box_.right) / unit, std::ceil(box.right / unit));
    const double py1 = std::min(double(box_.bottom) / unit, std::ceil(box.bottom / unit));
    if (px1 <= px0 || py1 <= py0 || (px1 - px0) * (py1 - py0) > kMostTurnedPixels) return;

    // ySrc counts from the bottom row of a bottom-up bitmap.
    const double top_row =
        bitmap.row_order() == RowOrder::bottom_up ? double(bitmap.height()) - b.ys - b.hs : double(b.ys);
    sync(kUsesBitmap);
    for (int py = saturated<int>(py0); py < saturated<int>(py1); ++py) {
        std::vector<std::uint32_t> run;
        int run_start = 0;
        auto flush = [&] {
            if (run.empty()) return;
            const std::uint32_t n = std::uint32_t(run.size());
            std::vector<std::uint8_t> dib;
            push32(dib, kInfoHeaderBytes);
            push32(dib, n);
            push32(dib, 1);
            push16(dib, 1);   // planes
            push16(dib, 24);  // bits per pixel
            for (int i = 0; i < 6; ++i) push32(dib, 0);
            for (std::uint32_t c : run) {
                dib.push_back(std::uint8_t(c));
                dib.push_back(std::uint8_t(c >> 8));
                dib.push_back(std::uint8_t(c >> 16));
            }
            while (dib.size() % 4) dib.push_back(0);
            out_.record(kMetaStretchDib,
                        {std::int32_t(b.rop & 0xFFFF), std::int32_t(b.rop >> 16), 0, 1, std::int32_t(n), 0, 0,
                         to16(unit), to16(n * unit), to16(py * unit), to16(run_start * unit)},
                        dib);
            run.clear();
        };
        for (int px = saturated<int>(px0); px < saturated<int>(px1); ++px) {
            const PointD l = back->apply({(px + 0.5) * unit, (py + 0.5) * unit});
            const double u = (l.x - b.x) / b.w, v = (l.y - b.y) / b.h;
            if (u < 0 || u >= 1 || v < 0 || v >= 1) {
                flush();
                continue;
            }
            const int sx = floored<int>(b.xs + u * b.ws), sy = floored<int>(top_row + v * b.hs);
            if (sx < 0 || sy < 0 || sx >= bitmap.width() || sy >= bitmap.height()) {
                flush();
                continue;
            }
            if (run.empty()) run_start = px;
            run.push_back(bitmap.pixel_color(sx, sy).rgb());
        }
        flush();
    }
}

void Converter::bitmap_record(std::uint32_t type, const RecordReader& f) {
    if (in_path_) return;
    switch (type) {
        case kEmrStretchDiBits: {
            const BitmapLocation b = read_bitmap_location(f, 48);
            if (!transform_.keeps_axes()) {
                emit_turned_bitmap({double(f.i32(24)), double(f.i32(28)), double(f.i32(72)), double(f.i32(76)),
                                    f.i32(32), f.i32(36), f.i32(40), f.i32(44), f.u32(68)},
                                   f.bytes(b.info_offset, b.info_bytes), f.bytes(b.bits_offset, b.bits_bytes));
                break;
            }
            const RectD d = dest_to_wmf(f.i32(24), f.i32(28), f.i32(72), f.i32(76));
            emit_stretch_dib(d, f.i32(32), f.i32(36), f.i32(40), f.i32(44), f.u32(68), std::uint16_t(f.u32(64)),
                             f.bytes(b.info_offset, b.info_bytes), f.bytes(b.bits_offset, b.bits_bytes));
            break;
        }
        case kEmrBitBlt:
        case kEmrStretchBlt: {
            const RectD d = dest_to_wmf(f.i32(24), f.i32(28), f.i32(32), f.i32(36));
            const std::uint32_t rop = f.u32(40);
            if (f.u32(88) == 0) {
                // No source bitmap: a pattern fill with the current brush.
                sync(kUsesBrush);
                out_.record(kMetaPatBlt, {std::int32_t(rop & 0xFFFF), std::int32_t(rop >> 16), to16(d.bottom - d.top),
                                          to16(d.right - d.left), to16(d.top), to16(d.left)});
                break;
            }
            const bool stretch = type == kEmrStretchBlt;
            const BitmapLocation b = read_bitmap_location(f, 84);
            if (!transform_.keeps_axes()) {
                emit_turned_bitmap(
                    {double(f.i32(24)), double(f.i32(28)), double(f.i32(32)), double(f.i32(36)), f.i32(44), f.i32(48),
                     stretch ? f.i32(100) : f.i32(32), stretch ? f.i32(104) : f.i32(36), rop},
                    f.bytes(b.info_offset, b.info_bytes), f.bytes(b.bits_offset, b.bits_bytes));
                break;
            }
            emit_stretch_dib(d, f.i32(44), f.i32(48), stretch ? f.i32(100) : f.i32(32),
                             stretch ? f.i32(104) : f.i32(36), rop, std::uint16_t(f.u32(80)),
                             f.bytes(b.info_offset, b.info_bytes), f.bytes(b.bits_offset, b.bits_bytes));
            break;
        }
        case kEmrSetDiBitsToDevice: {
            // Unscaled: the destination extent is the source's in device pixels.
            const std::int32_t w = f.i32(40), h = f.i32(44);
            const PointD a = to_wmf(f.i32(24), f.i32(28));
            const PointD size = device_to_wmf_.apply_vector({double(w), double(h)});
            const BitmapLocation b = read_bitmap_location(f, 48);
            auto bmi = f.bytes(b.info_offset, b.info_bytes);
            std::vector<std::uint8_t> header(bmi.begin(), bmi.end());
            std::int32_t ys = f.i32(36);
            const std::uint32_t first_scan = f.u32(68), scans = f.u32(72);
            // The bits hold only `scans` rows from `first_scan`: describe just those.
            if (header.size() >= kInfoHeaderBytes && scans > 0 && scans <= 0x7FFFFFFF) {
                const std::int32_t height = le32s(header.data() + 8);
                const std::int32_t rows = height < 0 ? -std::int32_t(scans) : std::int32_t(scans);
                for (int i = 0; i < 4; ++i) header[8 + i] = std::uint8_t(std::uint32_t(rows) >> (8 * i));
                if (height > 0) ys -= std::int32_t(first_scan);
            }
            emit_stretch_dib({a.x, a.y, a.x + size.x, a.y + size.y}, f.i32(32), ys, w, h, 0x00CC0020,
                             std::uint16_t(f.u32(64)), header, f.bytes(b.bits_offset, b.bits_bytes));
            break;
        }
        default: break;
    }
}

std::vector<RectD> Converter::region_boxes(const RecordReader& f, std::size_t data_at) const {
    // RGNDATA: its 32-byte header, then the rectangles.
    const std::uint32_t count = std::min(f.u32(data_at + 8), kMostRegionRects);
    const RecordReader r(f.bytes(data_at + 32, count, 16));
    std::vector<RectD> boxes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const PointD a = device_to_wmf_.apply({double(r.i32(16 * i)), double(r.i32(16 * i + 4))});
        const PointD b = device_to_wmf_.apply({double(r.i32(16 * i + 8)), double(r.i32(16 * i + 12))});
        boxes.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return boxes;
}

void Converter::region_record(std::uint32_t type, const RecordReader& f) {
    if (in_path_) return;
    switch (type) {
        case kEmrFillRgn:
        case kEmrPaintRgn: {
            WmfBrush brush = wmf_brush(dc_.brush);
            if (type == kEmrFillRgn) {
                const auto chosen = brush_at(f.u32(28));
                if (!chosen) return;
                brush = wmf_brush(*chosen);
            }
            for (const RectD& box : region_boxes(f, type == kEmrFillRgn ? 32 : 28)) fill_box(box, brush);
            break;
        }
        case kEmrFrameRgn: {
            // The frame lies inside each rectangle, its sides the given logical width and height
            // in whole pixels.
            const auto chosen = brush_at(f.u32(28));
            if (!chosen) return;
            const WmfBrush brush = wmf_brush(*chosen);
            const double unit = std::max(units_per_pixel_, 1e-9);
            auto side = [&](double logical, double scale) {
                return std::max(1.0, std::round(std::abs(logical * scale) / unit)) * unit;
            };
            const double w = side(f.i32(32), transform_.a), h = side(f.i32(36), transform_.d);
            for (const RectD& b : region_boxes(f, 40)) {
                const double across = std::min(w, (b.right - b.left) / 2), down = std::min(h, (b.bottom - b.top) / 2);
                fill_box({b.left, b.top, b.right, b.top + down}, brush);
                fill_box({b.left, b.bottom - down, b.right, b.bottom}, brush);
                fill_box({b.left, b.top + down, b.left + across, b.bottom - down}, brush);
                fill_box({b.right - across, b.top + down, b.right, b.bottom - down}, brush);
            }
            break;
        }
        case kEmrInvertRgn:
            sync_clip();
            for (const RectD& b : region_boxes(f, 28))
                out_.record(kMetaPatBlt, {std::int32_t(kRopDstInvert & 0xFFFF), std::int32_t(kRopDstInvert >> 16),
                                          to16(b.bottom - b.top), to16(b.right - b.left), to16(b.top), to16(b.left)});
            break;
        case kEmrGradientFill: {
            const std::uint32_t vertices = f.u32(24), shapes = f.u32(28), mode = f.u32(32);
            const RecordReader v(f.bytes(36, vertices, 16));
            const RecordReader s(
                f.bytes(36 + std::size_t(vertices) * 16, shapes, mode == kGradientFillTriangle ? 12 : 8));
            auto color = [&](std::uint32_t i, double t, std::uint32_t j) {
                std::uint32_t c = 0;
                for (int k = 0; k < 3; ++k) {
                    const double a = v.u16(16 * i + 8 + 2 * k) >> 8, b = v.u16(16 * j + 8 + 2 * k) >> 8;
                    c |= rounded<std::uint32_t>(a + (b - a) * t) << (8 * k);
                }
                return c;
            };
            for (std::uint32_t k = 0; k < shapes; ++k) {
                if (mode == kGradientFillTriangle) {
                    const std::uint32_t i = s.u32(12 * k), j = s.u32(12 * k + 4), m = s.u32(12 * k + 8);
                    if (i >= vertices || j >= vertices || m >= vertices) continue;
                    std::vector<PointD> tri;
                    for (std::uint32_t n : {i, j, m}) tri.push_back(to_wmf(v.i32(16 * n), v.i32(16 * n + 4)));
                    const EmfBrush brush = dc_.brush;
                    const EmfPen pen = dc_.pen;
                    dc_.brush = {0, color(i, 0.5, j), 0, nullptr, 0};
                    dc_.pen = {5, 0, true, 0, {}, {}};
                    draw_polygons({tri}, kUsesPen | kUsesBrush);
                    dc_.brush = brush;
                    dc_.pen = pen;
                    continue;
                }
                const std::uint32_t i = s.u32(8 * k), j = s.u32(8 * k + 4);
                if (i >= vertices || j >= vertices) continue;
                const RectD box = box_to_wmf(v.i32(16 * i), v.i32(16 * i + 4), v.i32(16 * j), v.i32(16 * j + 4));
                const bool vertical = mode == kGradientFillRectV;
                const double extent = vertical ? box.bottom - box.top : box.right - box.left;
                const int bands = std::clamp(saturated<int>(extent / std::max(units_per_pixel_, 1e-9)), 1, kMostGradientBands);
                for (int b = 0; b < bands; ++b) {
                    RectD band = box;
                    const double from = double(b) / bands, to = double(b + 1) / bands;
                    if (vertical) {
                        band.top = box.top + extent * from;
                        band.bottom = box.top + extent * to;
                    } else {
                        band.left = box.left + extent * from;
                        band.right = box.left + extent * to;
                    }
                    fill_box(band, {0, color(i, (from + to) / 2, j), 0, nullptr, 0});
                }
            }
            break;
        }
        case kEmrExtFloodFill: {
            sync(kUsesBrush);
            const PointD p = to_wmf(f.i32(8), f.i32(12));
            const std::uint32_t color = f.u32(16) & 0xFFFFFF;
            out_.record(kMetaExtFloodFill, {std::int32_t(f.u32(20)), std::int32_t(color & 0xFFFF),
                                            std::int32_t(color >> 16), to16(p.y), to16(p.x)});
            break;
        }
        default: break;
    }
}

}  // namespace gfx::emf_to_wmf
