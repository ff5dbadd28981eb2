/*
 * Draws bitmaps, raster operations and gradients onto the target image. Each drawing call works
 * out where it lands in output pixels, charges the work budget, and only then applies the clip and
 * paints. Bitmap calls map three corners of the destination and build one affine map from them, so
 * mirrored and slanted destinations need no special case. Copies and plain fills go straight
 * through the shared painter, whose transform, opacity and hints are put back afterwards; other
 * raster codes are combined through a layer.
 */
#include <QLinearGradient>
#include <algorithm>
#include <cmath>

#include "platform/graphics/saturating.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/work_budget.h"
#include "platform/metafile_playback/device.h"
#include "platform/metafile_playback/drawing_work.h"
#include "platform/metafile_playback/rop_codes.h"

namespace playback {
namespace {

// The affine map taking the source rectangle's top-left, top-right and bottom-left corners to
// `origin`, `right` and `down`.
QTransform source_to_corners(const QRectF& s, QPointF origin, QPointF right, QPointF down) {
    // A source rectangle without width or height divides by 1 instead of 0, which keeps the map
    // finite.
    const double w = s.width() != 0 ? s.width() : 1;
    const double h = s.height() != 0 ? s.height() : 1;
    const double m11 = (right.x() - origin.x()) / w, m12 = (right.y() - origin.y()) / w;
    const double m21 = (down.x() - origin.x()) / h, m22 = (down.y() - origin.y()) / h;
    // The translation cancels the source's own position: a source 20 wide starting at x 10, drawn
    // from 100 to 140, has m11 = 2 and dx = 100 - 20 = 80, so x 10 lands on 100.
    return QTransform(m11, m12, m21, m22, origin.x() - m11 * s.x() - m21 * s.y(),
                      origin.y() - m12 * s.x() - m22 * s.y());
}

}  // namespace

void Device::blit(const QRectF& dest, const QImage* source, const QRectF& source_rect, std::uint32_t rop) {
    const std::uint8_t code = std::uint8_t(rop >> 16);
    // Only a size of exactly zero stops here; negative sizes go on, since they mirror.
    if (code == kDstCopy || dest.width() == 0 || dest.height() == 0) return;
    // The destination's corners land on whole pixels; each destination pixel then shows the
    // source pixel under its centre.
    const QPointF grid(kSampleOffset, kSampleOffset);
    // Points from to_output carry the sample offset, so 12.484375 becomes 12 here.
    const QPointF origin = to_output(dest.topLeft()) - grid;
    const QPointF right = to_output(QPointF(dest.right(), dest.top())) - grid;
    const QPointF down = to_output(QPointF(dest.left(), dest.bottom())) - grid;
    const QPolygonF target_area({origin, right, right + down - origin, down});
    const QRect area = pixels_touched(target_area.boundingRect()) & target_.rect();
    // Each pixel is read from the source (or the pattern) and written, some through a layer.
    gfx::charge_work(kCallWork + 4 * area_work(area & visible_area(), area));
    // Tested after the charge, so a call wholly off the image still costs something.
    if (area.isEmpty()) return;
    const bool with_source = rop_uses_source(code) && source && !source->isNull();
    // Past this line a code that reads a source has a usable one, which the dereferences below
    // rely on.
    if (rop_uses_source(code) && !with_source) return;
    const QTransform image_to_output = with_source ? source_to_corners(source_rect, origin, right, down) : QTransform();

    apply_clip();
    // HALFTONE stretching blends neighbouring source pixels; the other modes take one each.
    const bool smooth = state_.stretch_mode == gfx::kHalftone;
    if (code == kSrcCopy) {
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter_.setTransform(image_to_output);
        painter_.drawImage(source_rect, *source, source_rect);
        painter_.resetTransform();
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        return;
    }
    QPainterPath dest_path;
    dest_path.addPolygon(target_area);
    dest_path.closeSubpath();
    if (code == kPatCopy) {
        painter_.fillPath(dest_path, output_brush(state_.brush, area));
        return;
    }
    if (code == kBlackness || code == kWhiteness) {
        painter_.fillPath(dest_path, code == kBlackness ? Qt::black : Qt::white);
        return;
    }

    // Everything else combines pixel by pixel: the source (or the destination area) drawn into a
    // layer marks the pixels the operation touches.
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.translate(-area.topLeft());
        // combine_rop3 writes to the image without painter_, so the clip has to act on the layer.
        // It is set after the translation because the region is in output pixels.
        if (state_.clipped) lp.setClipRegion(state_.clip);
        if (with_source) {
            lp.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            // setTransform replaces the translation above, so the shift is included again: with
            // the area at (30, 20), output pixel (35, 22) falls on layer pixel (5, 2).
            lp.setTransform(image_to_output * QTransform::fromTranslate(-area.left(), -area.top()));
            // RGB32 drops the source's alpha, so transparent source pixels still count as touched.
            lp.drawImage(source_rect, source->convertToFormat(QImage::Format_RGB32), source_rect);
        } else {
            lp.fillPath(dest_path, Qt::black);
        }
    }
    QImage pattern;
    const bool solid = state_.brush.style == gfx::kBsSolid || state_.brush.style == gfx::kBsNull;
    if (rop_uses_pattern(code) && !solid) {
        pattern = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        pattern.fill(Qt::white);
        QPainter pp(&pattern);
        // Filling in output coordinates keeps the pattern's alignment independent of where the
        // area begins.
        pp.translate(-area.topLeft());
        pp.fillRect(area, output_brush(state_.brush, area));
    }
    combine_rop3(target_, area, layer, pattern.isNull() ? nullptr : &pattern, state_.brush.color, code);
}

void Device::alpha_blend(const QRectF& dest, const QImage& source, const QRectF& source_rect, int constant_alpha,
                         bool per_pixel_alpha) {
    if (source.isNull() || dest.width() == 0 || dest.height() == 0) return;
    const QRect visible = visible_area();
    const QRectF area = QPolygonF({to_output(dest.topLeft()), to_output(QPointF(dest.right(), dest.top())),
                                   to_output(QPointF(dest.left(), dest.bottom())), to_output(dest.bottomRight())})
                            .boundingRect();
    // The whole source is charged because all of it is converted, however little is drawn;
    // widening before multiplying avoids int overflow.
    gfx::charge_work(kCallWork + 4 * area_work(area, visible) +
                     std::uint64_t(source.width()) * std::uint64_t(source.height()));
    if (pixels_touched(area).intersected(visible).isEmpty()) return;
    apply_clip();
    QImage image = per_pixel_alpha ? source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : source.convertToFormat(QImage::Format_RGB32);
    const QPointF grid(kSampleOffset, kSampleOffset);
    painter_.setTransform(source_to_corners(source_rect, to_output(dest.topLeft()) - grid,
                                            to_output(QPointF(dest.right(), dest.top())) - grid,
                                            to_output(QPointF(dest.left(), dest.bottom())) - grid));
    // Opacity multiplies any per-pixel alpha: a half-transparent pixel with constant 128 is drawn
    // at about a quarter.
    painter_.setOpacity(std::clamp(constant_alpha, 0, 255) / 255.0);
    painter_.drawImage(source_rect, image, source_rect);
    painter_.setOpacity(1);
    painter_.resetTransform();
}

void Device::gradient_rect(const QRectF& box, const QColor& from, const QColor& to, bool vertical) {
    const QRectF r = box;
    // The ends come from the box before it is normalized, so one with left 10 and right 2 still
    // starts with `from` at 10.
    QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    // A gradient's pixels each take several times a plain fill's.
    const QRectF area = logical_to_output().mapRect(r.normalized());
    gfx::charge_work(kCallWork + 4 * area_work(area, visible_area()));
    if (pixels_touched(area).intersected(visible_area()).isEmpty()) return;
    apply_clip();
    painter_.setTransform(logical_to_output());
    painter_.fillRect(r.normalized(), QBrush(g));
    painter_.resetTransform();
}

void Device::gradient_triangle(const QPolygonF& triangle, const QColor& color) {
    QPainterPath p;
    p.addPolygon(triangle);
    p.closeSubpath();
    // Corners are rounded to the pixel grid, so triangles sharing a corner still meet there.
    const QPainterPath output = to_output(p);
    gfx::charge_work(fill_work(output, visible_area()));
    apply_clip();
    painter_.fillPath(output, color);
}

}  // namespace playback
