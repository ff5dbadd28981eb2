/*
 * Draws metafile calls into an image. Logical coordinates go through a cached transform to output
 * pixels and are snapped to a grid; the figure then joins the open path or reaches draw, which
 * skips what cannot be seen, charges the work and paints directly or through a layer for raster
 * operations. State changes only mark the transform or the painter's clip as stale, and each is
 * renewed when next needed. The open path is kept in output pixels, but the current position in
 * logical units, so a mapping change affects later points and not those already gathered.
 */
#include "platform/metafile_playback/device.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/raster_ellipse.h"
#include "platform/graphics/drawing/raster_span.h"
#include "platform/graphics/work_budget.h"
#include "platform/metafile_playback/clip_region.h"
#include "platform/metafile_playback/drawing_work.h"
#include "platform/metafile_playback/rop_codes.h"

namespace playback {
namespace {

constexpr double kMmPerInch = 25.4;
// Logical units of the fixed mapping modes, in millimetres.
constexpr double kLoMetricMm = 0.1;
constexpr double kHiMetricMm = 0.01;
constexpr double kLoEnglishMm = kMmPerInch / 100;
constexpr double kHiEnglishMm = kMmPerInch / 1000;
// There are 1440 twips to the inch, which makes one about 0.0176 mm.
constexpr double kTwipMm = kMmPerInch / 1440;

// Elements an open path may gather (a figure's points and curve controls); a path growing past
// this fails the picture as a failed allocation would.
constexpr int kMostPathElements = 1 << 22;
// SaveDC levels kept; deeper saves are counted but not stored.
constexpr std::size_t kMostSavedStates = 4096;

// PolyDraw point types.
constexpr std::uint8_t PT_CLOSEFIGURE = 0x01;
constexpr std::uint8_t PT_LINETO = 0x02;
constexpr std::uint8_t PT_BEZIERTO = 0x04;
// This value has the bits of both PT_LINETO and PT_BEZIERTO, so a type must be compared whole once
// the close bit is masked off; testing single bits would take a move for a line.
constexpr std::uint8_t PT_MOVETO = 0x06;

double vector_length(QPointF v) { return std::hypot(v.x(), v.y()); }

// Angle of a point seen from a centre, in Qt's arc convention (degrees, counter-clockwise with y
// pointing down as on screen).
double arc_angle(QPointF center, QPointF p, double rx, double ry) {
    // Dividing by the radii turns the ellipse into a unit circle, which is how Qt measures arc
    // angles. With radii 2 and 1, a point 2 to the right of the centre and 1 above it gives 45
    // degrees. A zero radius divides by 1 instead, and the centre itself gives 0.
    const double dx = (p.x() - center.x()) / (rx != 0 ? rx : 1);
    const double dy = (p.y() - center.y()) / (ry != 0 ? ry : 1);
    if (dx == 0 && dy == 0) return 0;
    return std::atan2(-dy, dx) * 180 / M_PI;
}

// Appends a path's lines and curves after its first point to `to`, as one figure.
void append_elements(QPainterPath& to, const QPainterPath& from) {
    // Element 0 is the start of the path, which the callers have already reached with a line of
    // their own.
    for (int i = 1; i < from.elementCount(); ++i) {
        const QPainterPath::Element e = from.elementAt(i);
        // A cubic takes three elements in a row, the end point last. The test keeps the two
        // look-ahead reads in range, and i then skips them.
        if (e.isCurveTo() && i + 2 < from.elementCount()) {
            to.cubicTo(e, from.elementAt(i + 1), from.elementAt(i + 2));
            i += 2;
        } else {
            to.lineTo(e);
        }
    }
}

bool finite_point(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// A rectangle of a region record as doubles: its width in ints may not fit one.
QRectF exact_rect(const QRect& r) {
    // The right and bottom of a QRect are its last pixels, so the edge lies one further: pixels 0
    // to 9 become 0.0 to 10.0. The addition is done in double because the largest int has no
    // successor.
    return QRectF(QPointF(r.left(), r.top()), QPointF(double(r.right()) + 1, double(r.bottom()) + 1));
}

// A path of many lines reaching far left or right of the pixels it can fill is made cheaper to
// fill without changing a pixel there: the rasteriser walks every edge crossing a row, and keeps
// those of a row in order. Within each run of points beyond one side (and its margin), the points
// between the run's first and last move onto the margin's vertical line and become one segment of
// it: a vertical path beyond every visible pixel crosses each row as often, modulo two and by
// direction, as the one segment from its start to its end, and the lines into and out of the run
// are left as they were.
constexpr int kFewestEdgesCut = 256;
constexpr int kCutMargin = 16;

QPolygonF gathered(const QPolygonF& figure, double left, double right) {
    const qsizetype n = figure.size();
    auto side = [&](qsizetype i) {
        // The index wraps both ways, since i - 2 can be negative. A run that passes the end of the
        // point list is thus still seen as one run.
        const double x = figure[(i % n + n) % n].x();
        return x < left ? -1 : x > right ? 1 : 0;
    };
    QPolygonF out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const int s = side(i);
        if (s == 0 || side(i - 1) != s || side(i + 1) != s) {
            out.append(figure[i]);
            continue;
        }
        // Inside a run: on the line, and only its first and last stay.
        const QPointF on_line(s < 0 ? left : right, figure[i].y());
        // In a run of five points the first and fifth were kept above, the second is first here,
        // the fourth is last, and the third is dropped. In a run of three the middle point is both
        // and is added once.
        const bool first = side(i - 2) != s, last = side(i + 2) != s;
        if (first || last) out.append(on_line);
    }
    return out;
}

// Gives a path for filling only: every figure of a rebuilt path is closed, so a stroke of it would
// show lines that the figure does not have. Short paths, paths within the margins and paths with
// any curve come back unchanged.
QPainterPath cut_to(const QPainterPath& output, const QRect& reached) {
    const int n = output.elementCount();
    if (n < kFewestEdgesCut) return output;
    // For reached columns 0 to 99 the two lines stand at x = -16 and x = 116.
    const double left = reached.left() - kCutMargin, right = reached.right() + 1.0 + kCutMargin;
    const QRectF bounds = output.controlPointRect();
    if (bounds.left() >= left && bounds.right() <= right) return output;
    QPainterPath cut;
    cut.setFillRule(output.fillRule());
    QPolygonF figure;
    auto flush = [&] {
        if (figure.size() > 1) {
            cut.addPolygon(gathered(figure, left, right));
            cut.closeSubpath();
        }
        figure.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = output.elementAt(i);
        if (e.isCurveTo()) return output;  // curves are flattened by the rasteriser's own measure
        if (e.isMoveTo()) flush();
        figure.append(QPointF(e.x, e.y));
    }
    flush();
    return cut;
}

}  // namespace

Device::Device(QImage& target, const DeviceSetup& setup) : target_(target), setup_(setup) {
    // The clip window extends past the image by the longest side of image or picture, so clip
    // parts just outside remain available if the clip is moved later. An 800 by 600 image of a
    // 1000 by 500 picture gets a margin of 1000 on each side.
    const int margin = std::max({target.width(), target.height(), setup.picture.width(), setup.picture.height()});
    clip_window_ = target.rect().adjusted(-margin, -margin, margin, margin);
    painter_.begin(&target_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

Device::~Device() { painter_.end(); }

void Device::save() {
    gfx::charge_work(kCallWork);
    // The whole state is copied, clip region included; the open path is not part of it.
    if (saved_.size() < kMostSavedStates) saved_.push_back(state_);
}

// A negative number counts back from the newest saved state and a positive one counts from the
// oldest, starting at 1. With three saved, -1 picks index 2 and 1 picks index 0; 0 and -4 both
// give a target of -1 and are ignored.
void Device::restore(int which) {
    const auto count = std::int64_t(saved_.size());
    const std::int64_t target = which < 0 ? count + which : std::int64_t(which) - 1;
    if (target < 0 || target >= count) return;
    // The painter's clip is set again only when the restored one differs: a region of many
    // rectangles costs as much to set as to make.
    const DcState& restored = saved_[std::size_t(target)];
    // The flag is only raised here and never lowered, because an earlier clip change may still be
    // waiting to reach the painter.
    if (restored.clipped != state_.clipped || restored.clip != state_.clip) clip_dirty_ = true;
    state_ = restored;
    // Drops the restored state and all saved after it. This must follow the copy, since restored
    // refers to an element that is removed here.
    saved_.resize(std::size_t(target));
    transform_dirty_ = true;
}

// --- mapping ---

void Device::set_map_mode(int mode) {
    if (mode < gfx::kMmText || mode > gfx::kMmAnisotropic) return;
    state_.map_mode = mode;
    transform_dirty_ = true;
}
void Device::set_window_org(QPointF p) {
    state_.window_org = p;
    transform_dirty_ = true;
}
void Device::set_window_ext(QPointF e) {
    // Zero is refused because logical_to_output divides by the window extent. The extents are
    // stored in every mapping mode but used only by the isotropic and anisotropic ones.
    if (e.x() == 0 || e.y() == 0) return;
    state_.window_ext = e;
    transform_dirty_ = true;
}
void Device::set_viewport_org(QPointF p) {
    state_.viewport_org = p;
    transform_dirty_ = true;
}
void Device::set_viewport_ext(QPointF e) {
    // A zero viewport extent would flatten the mapping, which figure_box needs to invert.
    if (e.x() == 0 || e.y() == 0) return;
    state_.viewport_ext = e;
    transform_dirty_ = true;
}
void Device::set_world(const QTransform& t) {
    // Keeps the world transform invertible, as figure_box maps output boxes back to logical units.
    if (!t.isInvertible()) return;
    state_.world = t;
    transform_dirty_ = true;
}

// Rebuilds the mapping only after a change of state. The reference is to the cached member, so a
// later rebuild changes what a caller holding it sees.
const QTransform& Device::logical_to_output() {
    if (!transform_dirty_) return logical_to_output_;
    const DcState& s = state_;
    double sx = 1, sy = 1;
    auto fixed = [&](double mm) {
        sx = mm * setup_.pixels_per_mm;
        // In the fixed modes y grows upwards, hence the minus sign. At 4 pixels per mm, a unit of
        // 0.1 mm gives scales of 0.4 and -0.4.
        sy = -mm * setup_.pixels_per_mm;
    };
    switch (s.map_mode) {
        case gfx::kMmLoMetric: fixed(kLoMetricMm); break;
        case gfx::kMmHiMetric: fixed(kHiMetricMm); break;
        case gfx::kMmLoEnglish: fixed(kLoEnglishMm); break;
        case gfx::kMmHiEnglish: fixed(kHiEnglishMm); break;
        case gfx::kMmTwips: fixed(kTwipMm); break;
        case gfx::kMmIsotropic: {
            sx = s.viewport_ext.x() / s.window_ext.x();
            sy = s.viewport_ext.y() / s.window_ext.y();
            // Both axes take the smaller scale, and each keeps its own sign so that a flipped axis
            // stays flipped. Scales of 2 and -1 become 1 and -1.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
            break;
        }
        case gfx::kMmAnisotropic:
            sx = s.viewport_ext.x() / s.window_ext.x();
            sy = s.viewport_ext.y() / s.window_ext.y();
            break;
        default: break;
    }
    // Written out, x becomes (x - window_org.x) * sx + viewport_org.x, and y likewise, so the
    // window origin always lands on the viewport origin.
    const QTransform page(sx, 0, 0, sy, s.viewport_org.x() - s.window_org.x() * sx,
                          s.viewport_org.y() - s.window_org.y() * sy);
    // QTransform products apply the left factor first: world, then page, then device to output,
    // and last the sample offset, which output_region takes off again.
    logical_to_output_ =
        s.world * page * setup_.device_to_output * QTransform::fromTranslate(kSampleOffset, kSampleOffset);
    transform_dirty_ = false;
    return logical_to_output_;
}

double Device::output_scale_x() {
    const QTransform& m = logical_to_output();
    // The length of a logical unit step along x after mapping, which stays right under rotation,
    // where m11 alone would shrink.
    return vector_length(QPointF(m.m11(), m.m12()));
}

QPointF Device::to_output(QPointF logical) { return on_pixel_grid(logical_to_output().map(logical)); }

QPainterPath Device::to_output(const QPainterPath& logical) {
    QPainterPath p = logical_to_output().map(logical);
    // Curve control points are snapped along with the end points, as each is an element of its
    // own.
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPointF q = on_pixel_grid(p.elementAt(i));
        p.setElementPositionAt(i, q.x(), q.y());
    }
    return p;
}

QPolygonF Device::to_output(const QPolygonF& logical) {
    QPolygonF p = logical_to_output().map(logical);
    for (QPointF& q : p) q = on_pixel_grid(q);
    return p;
}

// --- pens, brushes, clipping ---

QBrush Device::output_brush(const LogBrush& b, const QRect& area) {
    switch (b.style) {
        case gfx::kBsSolid: return QBrush(b.color);
        case gfx::kBsHatched:
            return QBrush(hatch_image(b.hatch, b.color, state_.bk_mode == gfx::kOpaque, state_.bk_color));
        case gfx::kBsPattern:
        case gfx::kBsDibPattern:
        case gfx::kBsDibPatternPt: {
            if (b.pattern.isNull()) return QBrush(b.color);
            // A pattern with more pixels than the area to paint is first reduced to that area:
            // 1000 by 1000 over 50 by 20 is cut, since 1,000,000 is more than 1,000. The products
            // are 64-bit because two int sides can overflow an int.
            const bool cut = std::int64_t(b.pattern.width()) * b.pattern.height() >
                             std::int64_t(std::max(area.width(), 1)) * std::max(area.height(), 1);
            QImage pattern = cut ? pattern_over(b.pattern, area) : b.pattern;
            gfx::charge_work(std::uint64_t(pattern.width()) * std::uint64_t(pattern.height()));
            // Colouring comes after the cut, so only the pixels in use are converted, and it takes
            // the text and background colours current at drawing time.
            if (b.monochrome) pattern = colour_monochrome(pattern, state_.text_color, state_.bk_color);
            QBrush brush(pattern);
            // A texture starts at the origin by default; the cut image stands for the area, so it
            // has to start at the area's corner.
            if (cut) brush.setTransform(QTransform::fromTranslate(area.left(), area.top()));
            return brush;
        }
        default: return Qt::NoBrush;
    }
}

QRect Device::visible_area() const {
    // This is only the bounding box of the clip. It serves to skip work and size layers; the exact
    // clip is left to the painter.
    return state_.clipped ? target_.rect() & state_.clip.boundingRect() : target_.rect();
}

// Has to run before each drawing on painter_, because clip changes only set the flag. Repeated
// figures under one clip then pay for setting it once.
void Device::apply_clip() {
    if (!clip_dirty_) return;
    if (state_.clipped) gfx::charge_work(region_work(state_.clip));
    // The painter reads a clip region in its current coordinates, and the stored clip is in output
    // pixels.
    painter_.resetTransform();
    // Without clipping the clip is the whole image: a clip region set after setClipping(false) is
    // not always honoured by Qt's raster engine (thin fills went through a region of many rectangles).
    painter_.setClipRegion(state_.clipped ? state_.clip : QRegion(target_.rect()));
    clip_dirty_ = false;
}

QRegion Device::output_region(const QPainterPath& output) const {
    // Taking off the sample offset puts the corners back on whole pixels, as region_of_polygons
    // expects.
    const QPainterPath pixels = output.translated(-kSampleOffset, -kSampleOffset);
    return region_of_polygons(pixels.toFillPolygons(), pixels.fillRule(), clip_window_);
}

void Device::add_clip(const QRegion& region, int mode) {
    // With no clip set, combining starts from the whole clip window and not just the image, so
    // excluding a rectangle leaves the surroundings available to a later offset_clip.
    const QRegion current = state_.clipped ? state_.clip : QRegion(clip_window_);
    switch (mode) {
        case gfx::kRgnAnd: state_.clip = intersected_regions(current, region); break;
        case gfx::kRgnOr: state_.clip = united_regions(current, region); break;
        case gfx::kRgnXor: state_.clip = xored_regions(current, region); break;
        case gfx::kRgnDiff: state_.clip = subtracted_regions(current, region); break;
        case gfx::kRgnCopy: state_.clip = region; break;
        default: return;
    }
    state_.clipped = true;
    clip_dirty_ = true;
}

// The box is mapped as a polygon and not as a rectangle, so a rotating world transform clips to
// the turned shape.
void Device::intersect_clip_rect(const QRectF& box) {
    QPainterPath p;
    p.addPolygon(to_output(QPolygonF(box.normalized())));
    p.closeSubpath();
    add_clip(output_region(p), gfx::kRgnAnd);
}

void Device::exclude_clip_rect(const QRectF& box) {
    QPainterPath p;
    p.addPolygon(to_output(QPolygonF(box.normalized())));
    p.closeSubpath();
    add_clip(output_region(p), gfx::kRgnDiff);
}

void Device::offset_clip(QPointF logical_offset) {
    if (!state_.clipped) return;
    const QTransform& m = logical_to_output();
    // Subtracting the mapped origin removes the translation and leaves only the scaled offset: at
    // a scale of 2, an offset of (5, 0) moves the clip by 10 pixels.
    const QPointF d = m.map(logical_offset) - m.map(QPointF(0, 0));
    if (!finite_point(d)) return;
    const double dx = std::clamp(d.x(), -kFarAway, kFarAway), dy = std::clamp(d.y(), -kFarAway, kFarAway);
    // Moving can push parts out of the clip window, so the result is cut to it again. The clamp
    // above keeps the rounded shifts within int range.
    state_.clip = state_.clip.translated(gfx::rounded<int>(dx), gfx::rounded<int>(dy)).intersected(clip_window_);
    clip_dirty_ = true;
}

void Device::select_clip_region(const std::optional<QRegion>& region, int mode) {
    if (!region) {
        // No region with the copy mode removes the clip altogether; with any other mode the call
        // changes nothing.
        if (mode == gfx::kRgnCopy) {
            state_.clipped = false;
            state_.clip = QRegion();
            clip_dirty_ = true;
        }
        return;
    }
    add_clip(*region, mode);
}

// The rectangles are in device units, so only the device transform applies, without the world and
// page mapping that region_from_logical uses.
QRegion Device::region_from_device(const std::vector<QRect>& rects) const {
    std::vector<QRect> out;
    out.reserve(rects.size());
    auto whole = [](double v) { return gfx::rounded<int>(std::clamp(v, -kFarAway, kFarAway)); };
    for (const QRect& rect : rects) {
        const QRectF o = setup_.device_to_output.mapRect(exact_rect(rect));
        // The mapped right and bottom are edges, and one less gives the last pixel: pixels 0 to 9
        // at half scale span 0 to 5 and become 0 to 4. A rectangle that shrinks to nothing comes
        // out empty and is dropped by region_of_rects.
        out.emplace_back(QPoint(whole(o.left()), whole(o.top())), QPoint(whole(o.right()) - 1, whole(o.bottom()) - 1));
    }
    return region_of_rects(out, clip_window_);
}

QRegion Device::region_from_logical(const std::vector<QRect>& rects) {
    QRegion r;
    for (const QRect& rect : rects) {
        QPainterPath p;
        // Each rectangle goes through the full mapping on its own, as rotation can turn it into a
        // polygon that no single QRect could hold.
        p.addPolygon(to_output(QPolygonF(exact_rect(rect))));
        p.closeSubpath();
        r = united_regions(r, output_region(p));
    }
    return r;
}

void Device::fill_region(const QRegion& region, const LogBrush& brush) {
    // The region is already in output pixels. Its box within the visible area bounds both the
    // charged work and the size of the pattern made for the brush.
    const QRect area = visible_area() & region.boundingRect();
    gfx::charge_work(kCallWork + region_work(region) + area_work(area, area));
    if (area.isEmpty()) return;
    apply_clip();
    QPainterPath p;
    p.addRegion(region);
    painter_.fillPath(p, output_brush(brush, area));
}

void Device::frame_region(const QRegion& region, const LogBrush& brush, QPointF logical_size) {
    const QTransform& m = logical_to_output();
    auto side = [](double v) {
        // A frame side is at least one pixel wide, even for a zero or tiny size. The finite test
        // comes first because clamping would let NaN through.
        return std::isfinite(v) ? gfx::rounded<int>(std::clamp(std::abs(v), 1.0, kFarAway)) : 1;
    };
    const int w = side(logical_size.x() * m.m11()), h = side(logical_size.y() * m.m22());
    // A pixel is inner when the pixels w to its left and right and h above and below are all in
    // the region too. For a 10 by 10 square with sides of 2 this leaves the middle 6 by 6, so the
    // frame is the other 64 pixels.
    QRegion inner = region.translated(w, 0) & region.translated(-w, 0) & region.translated(0, h) &
                    region.translated(0, -h) & region;
    fill_region(subtracted_regions(region, inner), brush);
}

void Device::invert_region(const QRegion& region) {
    const QRect area = region.boundingRect() & visible_area();
    gfx::charge_work(kCallWork + region_work(region) + 2 * area_work(area, area));
    if (area.isEmpty()) return;
    QPainterPath p;
    p.addRegion(region);
    // The layer marks which pixels to invert, and combine_rop3 then works on the image itself. The
    // inner block ends the layer's painter before the layer is read.
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.translate(-area.topLeft());
        // The clip of painter_ does not reach this layer, so it is set here, after the translation
        // that lets both clip and path keep their output coordinates.
        if (state_.clipped) lp.setClipRegion(state_.clip);
        lp.fillPath(p, Qt::black);
    }
    combine_rop3(target_, area, layer, nullptr, QColor(), kDstInvert);
}

// --- figures ---

void Device::shape(const QPainterPath& output, bool fill, bool stroke) {
    // While a path is open the figure is only gathered, and the fill and stroke flags are dropped;
    // the call that later uses the path decides how it is painted.
    if (in_path_) {
        path_.addPath(output);
        path_grew();
        return;
    }
    draw(output, fill, stroke);
}

// Takes a figure in output pixels. Every figure that is not a traced ellipse is painted here,
// finished paths included.
void Device::draw(const QPainterPath& output_in, bool fill, bool stroke) {
    if (output_in.elementCount() == 0) return;
    const QRectF bounds = output_in.controlPointRect();
    // Large coordinates under a large scale can overflow to infinity, and such bounds cannot be
    // turned into pixels.
    if (!finite_point(bounds.topLeft()) || !finite_point(bounds.bottomRight())) return;
    // A figure that cannot reach a visible pixel (its pen's width around it) is not drawn.
    const QRect visible = visible_area();
    const QPen pen = stroke ? output_pen() : QPen(Qt::NoPen);
    // The full pen width is allowed on each side, though the pen is centred on the line, plus two
    // pixels of slack. The width is capped so the grown bounds stay within reach of the pixel
    // conversion.
    const double reach = pen.style() == Qt::NoPen ? 1 : std::min(pen.widthF(), kFarAway) + 2;
    const QRect reached = pixels_touched(bounds.adjusted(-reach, -reach, reach, reach)) & visible;
    if (reached.isEmpty()) {
        gfx::charge_work(kCallWork);
        return;
    }
    const bool filled = fill && state_.brush.style != gfx::kBsNull;
    // Only the fill uses the shortened path. The stroke further down takes the full outline, since
    // cut_to closes figures.
    const QPainterPath filled_path = filled ? cut_to(output_in, reached) : QPainterPath();
    if (filled) gfx::charge_work(output_in.elementCount() + fill_work(filled_path, visible));
    if (pen.style() != Qt::NoPen) gfx::charge_work(stroke_work(output_in, visible, pen.widthF()));
    QPainterPath output = output_in;
    output.setFillRule(state_.fill_mode == gfx::kWinding ? Qt::WindingFill : Qt::OddEvenFill);
    // Any mode but a plain copy depends on the pixels already there and goes through layers. The
    // charge counts two passes over the reached pixels.
    if (state_.rop2 != gfx::kR2CopyPen) {
        gfx::charge_work(2 * area_work(reached, reached));
        draw_with_rop2(output, fill, stroke);
        return;
    }
    apply_clip();
    if (filled) {
        QPainterPath shape = filled_path;
        // The path was cut before the fill rule was chosen, so the rule is copied over here.
        shape.setFillRule(output.fillRule());
        painter_.fillPath(shape, output_brush(state_.brush, reached));
    }
    if (stroke) {
        stroke_figure(painter_, output, target_.rect());
    }
}

void Device::draw_with_rop2(const QPainterPath& output, bool fill, bool stroke) {
    const QPen pen = stroke ? output_pen() : QPen(Qt::NoPen);
    const double margin = pen.style() == Qt::NoPen ? 1 : pen.widthF() + 2;
    // Unlike in draw, the clip does not narrow this area; the painter of each layer applies it
    // instead.
    const QRect area =
        pixels_touched(output.controlPointRect().adjusted(-margin, -margin, margin, margin)) & target_.rect();
    if (area.isEmpty()) return;
    const std::uint8_t code = rop3_of_rop2(state_.rop2);
    // The figure is drawn into a layer that holds the pen or brush colour where it covers; the
    // operation then combines that colour with what is there.
    auto combine = [&](bool as_fill) {
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.translate(-area.topLeft());
            if (state_.clipped) lp.setClipRegion(state_.clip);
            if (as_fill) lp.fillPath(output, output_brush(state_.brush, area));
            else stroke_figure(lp, output, area);
        }
        combine_pattern_layer(target_, area, layer, code);
    };
    // Fill and outline are combined one after the other, so where they overlap the outline's
    // operation works on the result of the fill.
    if (fill && state_.brush.style != gfx::kBsNull) combine(true);
    if (stroke && pen.style() != Qt::NoPen) combine(false);
}

void Device::path_grew() const {
    if (path_.elementCount() > kMostPathElements) throw std::bad_alloc();
}

void Device::move_to(QPointF p) {
    state_.position = p;
    // The position is kept in logical units and the path in output pixels, hence the mapping on
    // the way in.
    if (in_path_) path_.moveTo(to_output(p));
}

void Device::continue_figure() {
    // The "...To" calls extend the open figure from the current position; a figure that ended
    // elsewhere (or none) gets a new start there.
    const QPointF at = to_output(state_.position);
    // Both points are compared in output pixels. If the mapping has changed since the last point
    // was added, the same logical position can land elsewhere, and a new figure starts there.
    if (path_.elementCount() == 0 || path_.currentPosition() != at) path_.moveTo(at);
}

void Device::line_segment_to(QPointF p) {
    if (in_path_) {
        continue_figure();
        path_.lineTo(to_output(p));
        path_grew();
    }
    // Updating the position after each point lets the next continue_figure find the figure's end
    // and go on from it.
    state_.position = p;
}

void Device::line_to(QPointF p) {
    if (in_path_) {
        line_segment_to(p);
        return;
    }
    QPainterPath line;
    line.moveTo(state_.position);
    line.lineTo(p);
    state_.position = p;
    draw(to_output(line), false, true);
}

void Device::polyline(const QPolygonF& points) {
    if (points.size() < 2) return;
    QPainterPath p;
    // The points form a figure of their own, and the current position is neither used nor moved,
    // unlike in polyline_to.
    p.addPolygon(points);
    if (in_path_) {
        path_.addPath(to_output(p));
        path_grew();
        return;
    }
    draw(to_output(p), false, true);
}

void Device::polyline_to(const QPolygonF& points) {
    if (points.isEmpty()) return;
    if (in_path_) {
        for (const QPointF& pt : points) line_segment_to(pt);
        return;
    }
    QPainterPath p;
    p.moveTo(state_.position);
    for (const QPointF& pt : points) p.lineTo(pt);
    state_.position = points.back();
    draw(to_output(p), false, true);
}

void Device::polygon(const QPolygonF& points) {
    // Two points are enough: closing them gives a line there and back.
    if (points.size() < 2) return;
    QPainterPath p;
    p.addPolygon(points);
    p.closeSubpath();
    shape(to_output(p), true, true);
}

void Device::poly_polygon(const std::vector<QPolygonF>& polygons) {
    // All polygons share one path so that the fill rule sees them together. Under the alternate
    // rule a square within another square is then a hole.
    QPainterPath p;
    for (const QPolygonF& poly : polygons) {
        if (poly.size() < 2) continue;
        p.addPolygon(poly);
        p.closeSubpath();
    }
    shape(to_output(p), true, true);
}

void Device::poly_polyline(const std::vector<QPolygonF>& lines) {
    QPainterPath p;
    for (const QPolygonF& line : lines)
        if (line.size() >= 2) p.addPolygon(line);
    if (in_path_) {
        path_.addPath(to_output(p));
        path_grew();
        return;
    }
    draw(to_output(p), false, true);
}

void Device::poly_bezier(const QPolygonF& points) {
    if (points.size() < 4) return;
    QPainterPath p;
    p.moveTo(points[0]);
    // After the start point each curve takes three points, and a remainder is left out: nine
    // points give two curves, and the last two are unused.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3) p.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (in_path_) {
        path_.addPath(to_output(p));
        path_grew();
        return;
    }
    draw(to_output(p), false, true);
}

void Device::poly_bezier_to(const QPolygonF& points) {
    if (points.size() < 3) return;
    QPainterPath own;
    // The curves are written straight into the open path or into a local one. Both are in output
    // pixels, so points are mapped one at a time.
    QPainterPath& p = in_path_ ? path_ : own;
    if (in_path_) continue_figure();
    else p.moveTo(to_output(state_.position));
    for (qsizetype i = 0; i + 2 < points.size(); i += 3)
        p.cubicTo(to_output(points[i]), to_output(points[i + 1]), to_output(points[i + 2]));
    // The new position is the end of the last whole curve: with seven points two curves use
    // indices 0 to 5, and 7 - 1 - 1 gives index 5.
    state_.position = points[points.size() - 1 - (points.size() % 3)];
    if (!in_path_) draw(p, false, true);
}

void Device::poly_draw(const QPolygonF& points, std::span<const std::uint8_t> types) {
    QPainterPath own;
    QPainterPath& p = in_path_ ? path_ : own;
    if (in_path_) continue_figure();
    else p.moveTo(to_output(state_.position));
    // Points and types are separate lists, and the shorter one sets the count so that neither is
    // read past its end.
    const qsizetype n = std::min<qsizetype>(points.size(), qsizetype(types.size()));
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint8_t t = types[std::size_t(i)];
        const QPointF pt = to_output(points[i]);
        switch (t & ~PT_CLOSEFIGURE) {
            case PT_MOVETO: p.moveTo(pt); break;
            case PT_LINETO: p.lineTo(pt); break;
            case PT_BEZIERTO:
                if (i + 2 < n) {
                    p.cubicTo(pt, to_output(points[i + 1]), to_output(points[i + 2]));
                    i += 2;
                }
                break;
            default: break;
        }
        if (t & PT_CLOSEFIGURE) p.closeSubpath();
        state_.position = points[std::min(i, n - 1)];
    }
    if (!in_path_) draw(p, false, true);
}

QRectF Device::figure_box(const QRectF& box) {
    const QRectF r = box.normalized();
    if (const auto inside = inside_frame(r)) return *inside;
    const QTransform& m = logical_to_output();
    // The trimming below assumes edges parallel to the axes, so a rotated or sheared box is
    // returned whole.
    if (state_.graphics_mode != gfx::kGmCompatible || m.m12() != 0 || m.m21() != 0) return r;
    // In the compatible graphics mode a figure's right and bottom edges are not drawn, unless its
    // outline is a pen wider than a pixel centred on them.
    const QRectF out = m.mapRect(r);
    // A box under a pixel in either direction is left alone, as taking a pixel off would turn it
    // inside out.
    if (out.width() < 1 || out.height() < 1) return r;
    const QPen pen = output_pen();
    if (pen.style() != Qt::NoPen && pen.widthF() != 0 && (state_.pen.style & gfx::kPsStyleMask) != gfx::kPsInsideFrame)
        return r;
    // The pixel is taken off in output space, so it is the right and bottom as seen, even when the
    // logical y axis points up. At a scale of 2, a box from 0 to 10 maps to 0 to 20, is cut to 19
    // and comes back as 0 to 9.5.
    return m.inverted().mapRect(out.adjusted(0, 0, -1, -1));
}

void Device::rectangle(const QRectF& box) {
    QPainterPath p;
    p.addRect(figure_box(box));
    shape(to_output(p), true, true);
}

void Device::round_rect(const QRectF& box, QSizeF corner) {
    QPainterPath p;
    // The corner size is that of the whole corner ellipse, while Qt wants radii, and its sign does
    // not matter: 20 by -10 gives 10 and 5.
    p.addRoundedRect(figure_box(box), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    shape(to_output(p), true, true);
}

bool Device::traced_ellipse(const QRectF& box) {
    // Boxes wider or taller than this many pixels are drawn through Qt.
    constexpr int kLargestTracedSide = 4096;
    const QTransform& m = logical_to_output();
    // False sends the caller to Qt's own ellipse. An open path needs the outline as geometry, and
    // a raster operation or a rotated box is beyond what the tracer handles.
    if (in_path_ || state_.rop2 != gfx::kR2CopyPen || m.m12() != 0 || m.m21() != 0) return false;
    const QPen pen = output_pen();
    const bool outlined = pen.style() != Qt::NoPen;
    if (outlined && (pen.widthF() != 0 || pen.style() != Qt::SolidLine)) return false;
    const QPointF grid(kSampleOffset, kSampleOffset);
    const QPointF a = to_output(box.topLeft()) - grid, b = to_output(box.bottomRight()) - grid;
    if (!finite_point(a) || !finite_point(b)) return false;
    const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    if (right - left < 1 || bottom - top < 1 || right - left > kLargestTracedSide || bottom - top > kLargestTracedSide)
        return false;
    // The ellipse traced into a mask of the visible part of its box grown by a pixel on every
    // side: 1 inside, 2 on the outline.
    const int w = gfx::saturated<int>(right - left), h = gfx::saturated<int>(bottom - top);
    // With the left edge at 10 and a width of 20, x0 is 9 and the grown box covers columns 9 to
    // 30.
    const int x0 = gfx::saturated<int>(left) - 1, y0 = gfx::saturated<int>(top) - 1;
    const QRect seen = QRect(x0, y0, w + 2, h + 2) & visible_area();
    // Each pixel of the mask is written, read back into rows and filled.
    gfx::charge_work(kCallWork + 3 * area_work(seen, seen));
    // Nothing is visible, but the ellipse is dealt with, so the caller must not draw it again.
    if (seen.isEmpty()) return true;
    gfx::TBitmap mask(seen.width(), seen.height(), 32, {}, {}, gfx::RowOrder::top_down);
    std::fill(mask.pixels().begin(), mask.pixels().end(), std::uint8_t(0));
    {
        // The ellipse's corner in mask coordinates. For the box above this is 1 when it is wholly
        // visible; if the visible part starts at column 15 it is 1 + 9 - 15 = -5, left of the
        // mask.
        const std::int64_t l = 1 + x0 - seen.left(), t = 1 + y0 - seen.top();
        gfx::SpanPainter inside(mask, 1);
        gfx::fill_ellipse_box(inside, l, t, l + w, t + h, false);
        if (outlined) {
            gfx::SpanPainter outline(mask, 2);
            gfx::outline_ellipse_box(outline, l, t, l + w, t + h, 1);
        }
    }
    std::vector<QRect> fill_rows, edge_rows;
    for (int y = 0; y < seen.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(mask.row(y));
        for (int x = 0; x < seen.width();) {
            const std::uint32_t v = row[x];
            // Neighbouring pixels of equal value become one rectangle a pixel high, so the regions
            // hold runs and not single pixels.
            int end = x + 1;
            while (end < seen.width() && row[end] == v) ++end;
            if (v == 1) fill_rows.emplace_back(seen.left() + x, seen.top() + y, end - x, 1);
            if (v == 2) edge_rows.emplace_back(seen.left() + x, seen.top() + y, end - x, 1);
            x = end;
        }
    }
    // The runs come out row by row from left to right, and two runs of the same value in a row
    // always have a gap between them, so region_of_rects can take them without uniting.
    const QRegion fill = region_of_rects(fill_rows, seen), edge = region_of_rects(edge_rows, seen);
    // The mask was cut only to the clip's bounding box; the painter's clip still has to remove the
    // rest.
    apply_clip();
    if (state_.brush.style != gfx::kBsNull) {
        QPainterPath p;
        p.addRegion(fill);
        painter_.fillPath(p, output_brush(state_.brush, seen));
    }
    if (outlined) {
        QPainterPath p;
        p.addRegion(edge);
        painter_.fillPath(p, pen.color());
    }
    return true;
}

void Device::ellipse(const QRectF& box) {
    if (traced_ellipse(box)) return;
    QPainterPath p;
    p.addEllipse(figure_box(box));
    shape(to_output(p), true, true);
}

QPainterPath Device::arc_path(ArcKind kind, const QRectF& box_in, QPointF start, QPointF end) {
    const QRectF box = figure_box(box_in);
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // The start and end points need not lie on the ellipse; only their direction from the centre
    // counts.
    const double a0 = arc_angle(c, start, rx, ry);
    const double a1 = arc_angle(c, end, rx, ry);
    // Counter-clockwise in logical space unless the direction was set to clockwise; an arc whose
    // ends meet is a whole ellipse.
    double sweep;
    if (!state_.arc_clockwise) {
        // Adding 720 keeps the argument positive, as fmod keeps the sign. From 90 to 0 degrees
        // this gives 270, while the clockwise branch gives -90. Equal angles give 0, which becomes
        // a full turn.
        sweep = std::fmod(a1 - a0 + 720, 360);
        if (sweep <= 0) sweep += 360;
    } else {
        sweep = -std::fmod(a0 - a1 + 720, 360);
        if (sweep >= 0) sweep -= 360;
    }
    // Qt's angles run counter-clockwise on a y-down plane (as seen); the logical plane is y-down too
    // before the transform, so the arc direction follows the logical space.
    QPainterPath p;
    QPainterPath arc;
    arc.arcMoveTo(box, a0);
    arc.arcTo(box, a0, sweep);
    // A chord closes the arc with a straight line between its ends, while a pie starts at the
    // centre and so closes with two radii.
    switch (kind) {
        case ArcKind::arc: p = arc; break;
        case ArcKind::arc_to:
            p.moveTo(state_.position);
            p.lineTo(arc.elementAt(0));
            append_elements(p, arc);
            break;
        case ArcKind::chord:
            p = arc;
            p.closeSubpath();
            break;
        case ArcKind::pie:
            p.moveTo(c);
            p.lineTo(arc.elementAt(0));
            append_elements(p, arc);
            p.closeSubpath();
            break;
    }
    return p;
}

void Device::arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
    QPainterPath p = arc_path(kind, box, start, end);
    if (kind == ArcKind::arc_to) state_.position = p.currentPosition();
    const QPainterPath out = to_output(p);
    if (kind == ArcKind::arc || kind == ArcKind::arc_to) {
        if (in_path_) {
            if (kind == ArcKind::arc_to) {
                // The arc's own start follows on from the current position with a line.
                continue_figure();
                for (int i = 1; i < out.elementCount(); ++i) {
                    const QPainterPath::Element e = out.elementAt(i);
                    if (e.isLineTo()) {
                        path_.lineTo(e);
                    } else if (e.isCurveTo() && i + 2 < out.elementCount()) {
                        path_.cubicTo(e, out.elementAt(i + 1), out.elementAt(i + 2));
                        i += 2;
                    }
                }
            } else {
                path_.addPath(out);
                path_grew();
            }
            return;
        }
        draw(out, false, true);
        return;
    }
    // Chords and pies are closed figures and get a fill as well as an outline.
    shape(out, true, true);
}

void Device::angle_arc(QPointF center, double radius, double start_deg, double sweep_deg) {
    // Tested before the clamp, which would pass NaN on to Qt.
    if (!std::isfinite(start_deg) || !std::isfinite(sweep_deg)) return;
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath p;
    p.moveTo(state_.position);
    QPainterPath arc;
    arc.arcMoveTo(box, start_deg);
    // Ten turns either way is the most that is traced, which bounds the number of curves a single
    // call can add.
    arc.arcTo(box, start_deg, std::clamp(sweep_deg, -3600.0, 3600.0));
    p.lineTo(arc.elementAt(0));
    append_elements(p, arc);
    state_.position = p.currentPosition();
    const QPainterPath out = to_output(p);
    if (in_path_) {
        path_.addPath(out);
        path_grew();
        return;
    }
    draw(out, false, true);
}

void Device::set_pixel(QPointF p, const QColor& color) {
    const QPointF out = logical_to_output().map(p);
    // The range test must come before the conversion to int. The point is floored to the pixel
    // that contains it and not snapped to the grid as figures are.
    if (!finite_point(out) || std::abs(out.x()) > kFarAway || std::abs(out.y()) > kFarAway) return;
    apply_clip();
    painter_.fillRect(QRect(gfx::floored<int>(out.x()), gfx::floored<int>(out.y()), 1, 1), color);
}

// --- paths ---

void Device::begin_path() {
    in_path_ = true;
    path_ = QPainterPath();
}
// The gathered path is kept for the fill, stroke, widen or clip call that follows; abort_path
// discards it.
void Device::end_path() { in_path_ = false; }
void Device::abort_path() {
    in_path_ = false;
    path_ = QPainterPath();
}
void Device::close_figure() {
    if (in_path_) path_.closeSubpath();
}

void Device::fill_path() {
    // The points were mapped as they were added, but the brush and fill mode are those in force
    // now. The path is used up by the call, as with the two calls below.
    draw(path_, true, false);
    path_ = QPainterPath();
}
void Device::stroke_path() {
    draw(path_, false, true);
    path_ = QPainterPath();
}
void Device::stroke_and_fill_path() {
    draw(path_, true, true);
    path_ = QPainterPath();
}
void Device::flatten_path() {
    QPainterPath flat;
    // Each figure becomes a polygon of its own, so separate figures are not joined.
    for (const QPolygonF& poly : path_.toSubpathPolygons()) flat.addPolygon(poly);
    path_ = flat;
}
void Device::widen_path() {
    QPainterPathStroker stroker(output_pen());
    // The stroker takes its style from the output pen, but the width is worked out anew and is at
    // least one pixel: a pen of 3 units at a scale of 2 gives 6, and a width of 0 gives 1.
    stroker.setWidth(std::max(1.0, state_.pen.width * output_scale_x()));
    path_ = stroker.createStroke(path_);
}
void Device::select_clip_path(int mode) {
    QPainterPath p = path_;
    // The fill mode decides which enclosed areas belong to the clip, just as it would for a fill.
    p.setFillRule(state_.fill_mode == gfx::kWinding ? Qt::WindingFill : Qt::OddEvenFill);
    add_clip(output_region(p), mode);
    path_ = QPainterPath();
    in_path_ = false;
}

}  // namespace playback
