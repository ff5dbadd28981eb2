#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/saturating.h"
#include "platform/metafile_playback/dc_state.h"
#include "platform/metafile_playback/font_faces.h"

namespace playback {

// Windows fills the pixels whose top-left corner (its integer coordinate) lies inside a figure,
// left and top edges included; QPainter the pixels whose centre does, a centre on the left edge
// excluded. Figures are drawn just under half a pixel (one step of the rasteriser's 1/64 grid)
// further right and down so that the two agree; clipping regions (whole pixels) and text are
// placed without it.
inline constexpr double kSampleOffset = 0.5 - 1.0 / 64;
// Coordinates beyond this many output pixels are clamped before they reach the rasteriser, which
// otherwise spends its time on what cannot be seen.
inline constexpr double kFarAway = 1 << 22;

// A figure's points land on whole device pixels before it is filled or stroked: a point of an
// output position (which carries the sample offset) moved to the nearest pixel corner.
inline double nearest_corner(double v) {
    if (!std::isfinite(v) || std::abs(v) > kFarAway) return v;
    return std::floor(v - kSampleOffset + 0.5) + kSampleOffset;
}
inline QPointF on_pixel_grid(QPointF p) { return QPointF(nearest_corner(p.x()), nearest_corner(p.y())); }

// The whole pixels a rectangle of output coordinates touches, its corners held to kFarAway (a
// figure's points beyond it are left as they are) and NaN as 0.
inline QRect pixels_touched(const QRectF& r) {
    auto held = [](double v) { return std::isfinite(v) ? std::clamp(v, -kFarAway, kFarAway) : 0.0; };
    const int left = gfx::floored<int>(held(r.left())), top = gfx::floored<int>(held(r.top()));
    const int right = gfx::saturated<int>(std::ceil(held(r.right()))),
              bottom = gfx::saturated<int>(std::ceil(held(r.bottom())));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// One ExtTextOut / TextOut call, coordinates in logical units.
struct TextRun {
    QPointF reference;
    QString text;
    std::vector<double> dx;  // advance of each character; empty: the font's own advances
    std::vector<double> dy;  // ETO_PDY: vertical advance of each character
    std::uint32_t options = 0;
    std::optional<QRectF> rect;  // ETO_OPAQUE / ETO_CLIPPED rectangle, left/top/right/bottom corners
    bool advanced = false;       // recorded in the advanced graphics mode: text follows the world transform
};

// How the picture's own coordinate space (the reference device of an enhanced metafile, or the
// output itself for a Windows metafile) lies on the output image.
struct DeviceSetup {
    QTransform device_to_output;
    // The fixed mapping modes (MM_LOMETRIC .. MM_TWIPS) measure with the resolution of the device
    // played on, a 96 dpi display, not with the reference device of the recording.
    double pixels_per_mm = 96 / 25.4;
    // The whole picture's size in output pixels when only a part of it is played onto the image;
    // clip regions are kept this far around the image so that offsetting them stays exact.
    QSize picture;
};

struct RunLayout;

// A device context playing onto an image: the state the records change and the drawing calls they
// make, in the Windows drawing model, rendered with QPainter.
class Device {
public:
    Device(QImage& target, const DeviceSetup& setup);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DcState& state() { return state_; }
    void state_changed() { transform_dirty_ = true; }
    void clip_changed() { clip_dirty_ = true; }

    // SaveDC / RestoreDC (negative: relative to the latest save; positive: absolute level).
    void save();
    void restore(int which);

    // Mapping.
    void set_map_mode(int mode);
    void set_window_org(QPointF p);
    void set_window_ext(QPointF e);
    void set_viewport_org(QPointF p);
    void set_viewport_ext(QPointF e);
    void set_world(const QTransform& t);
    const QTransform& logical_to_output();
    // Device units of the picture (reference device pixels) to output pixels.
    const QTransform& device_to_output() const { return setup_.device_to_output; }

    // Lines and shapes, logical units.
    void move_to(QPointF p);
    void line_to(QPointF p);
    void polyline(const QPolygonF& points);
    void polyline_to(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void poly_polygon(const std::vector<QPolygonF>& polygons);
    void poly_polyline(const std::vector<QPolygonF>& lines);
    void poly_bezier(const QPolygonF& points);
    void poly_bezier_to(const QPolygonF& points);
    void poly_draw(const QPolygonF& points, std::span<const std::uint8_t> types);
    void rectangle(const QRectF& box);
    void round_rect(const QRectF& box, QSizeF corner);
    void ellipse(const QRectF& box);
    enum class ArcKind { arc, arc_to, chord, pie };
    void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    void angle_arc(QPointF center, double radius, double start_deg, double sweep_deg);
    void set_pixel(QPointF p, const QColor& color);

    // Paths.
    void begin_path();
    void end_path();
    void abort_path();
    void close_figure();
    void fill_path();
    void stroke_path();
    void stroke_and_fill_path();
    void flatten_path();
    void widen_path();
    void select_clip_path(int mode);

    // Clipping and regions; a QRegion here is in output pixels.
    void intersect_clip_rect(const QRectF& box);
    void exclude_clip_rect(const QRectF& box);
    void offset_clip(QPointF logical_offset);
    void select_clip_region(const std::optional<QRegion>& region, int mode);
    void fill_region(const QRegion& region, const LogBrush& brush);
    void frame_region(const QRegion& region, const LogBrush& brush, QPointF logical_size);
    void invert_region(const QRegion& region);
    QRegion region_from_device(const std::vector<QRect>& rects) const;
    QRegion region_from_logical(const std::vector<QRect>& rects);

    // Text.
    void text_out(const TextRun& run);

    // Bitmaps: `dest` in logical units (x, y, width, height; negative sizes mirror); `source`
    // may be null for operations without a source; `source_rect` in source pixels.
    void blit(const QRectF& dest, const QImage* source, const QRectF& source_rect, std::uint32_t rop);
    void alpha_blend(const QRectF& dest, const QImage& source, const QRectF& source_rect, int constant_alpha,
                     bool per_pixel_alpha);
    void gradient_rect(const QRectF& box, const QColor& from, const QColor& to, bool vertical);
    void gradient_triangle(const QPolygonF& triangle, const QColor& color);

private:
    // Logical units to output pixels, each point on the nearest pixel corner (plus the sample
    // offset), as the platform rounds figures to device pixels.
    QPainterPath to_output(const QPainterPath& logical);
    QPolygonF to_output(const QPolygonF& logical);
    QPointF to_output(QPointF logical);
    QPainterPath arc_path(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    QRectF figure_box(const QRectF& box);
    // An upright ellipse with a one-pixel pen or none, traced pixel by pixel as the platform
    // traces it; false when it is drawn some other way.
    bool traced_ellipse(const QRectF& box);
    // A finished figure: added to the open path, or drawn.
    void shape(const QPainterPath& output, bool fill, bool stroke);
    void draw(const QPainterPath& output, bool fill, bool stroke);
    void draw_with_rop2(const QPainterPath& output, bool fill, bool stroke);
    // The pen as drawn on the output: width in output pixels (0: one-pixel lines), caps, joins and
    // dash pattern.
    QPen output_pen();
    // Strokes a path (output pixels) with the pen; `visible`: the pixels `painter` can reach, in
    // the path's coordinates.
    void stroke_figure(QPainter& painter, const QPainterPath& output, const QRect& visible);
    void stroke_pixels(QPainter& painter, const QPainterPath& output, const QRect& visible);
    QPainterPath wide_stroke_outline(const QPainterPath& output, const QPen& pen);
    // A figure's box (logical units) shrunk so that an inside-frame pen wider than a pixel strokes
    // within it; none for any other pen.
    std::optional<QRectF> inside_frame(const QRectF& box);
    // The brush for filling pixels of `area` (output pixels, what a fill can reach): a pattern
    // larger than the area is cut to it first.
    QBrush output_brush(const LogBrush& brush, const QRect& area);
    // The pixels a drawing can reach: the image, within the clip's bounds.
    QRect visible_area() const;
    double output_scale_x();
    void apply_clip();
    void add_clip(const QRegion& region, int mode);
    QRegion output_region(const QPainterPath& output) const;
    void line_segment_to(QPointF logical);
    // Refuses an open path grown past its limit.
    void path_grew() const;
    void continue_figure();
    // A text run's font at its size on the output, stretched to the font's width if it has one.
    QFont text_font(double sx, double sy);
    RunLayout lay_out_run(const TextRun& run, const QFont& font, double sx, double sy) const;
    void draw_run(const TextRun& run, const QFont& font, const RunLayout& layout, const QTransform& frame);

    QImage& target_;
    QPainter painter_;
    DeviceSetup setup_;
    QRect clip_window_;  // where clip regions are kept, output pixels
    DcState state_;
    std::vector<DcState> saved_;

    QTransform logical_to_output_;
    bool transform_dirty_ = true;
    bool clip_dirty_ = true;

    bool in_path_ = false;
    QPainterPath path_;  // output pixels
    FontResolver fonts_;
};

}  // namespace playback
