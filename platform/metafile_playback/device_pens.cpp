// Pens: how the selected pen strokes a figure. One-pixel pens (cosmetic pens, and pens whose width
// comes to a pixel or less) are drawn pixel by pixel with their dash style; wider pens as the
// outline of the stroke, filled with the pen's brush.

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "platform/graphics/saturating.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/work_budget.h"
#include "platform/metafile_playback/device.h"
#include "platform/metafile_playback/drawing_work.h"
#include "platform/metafile_playback/pixel_lines.h"
#include "platform/metafile_playback/wide_lines.h"

namespace playback {
namespace {

// The dash patterns of geometric pens, in pen widths.
const QList<qreal> kGeometricDash = {3, 1};
const QList<qreal> kGeometricDot = {1, 1};
const QList<qreal> kGeometricDashDot = {3, 1, 1, 1};
const QList<qreal> kGeometricDashDotDot = {3, 1, 1, 1, 1, 1};
// The styles of one-pixel pens in style units; a display's style unit is three pixels along the
// line's main direction. PS_ALTERNATE sets every other pixel.
const std::vector<std::int64_t> kCosmeticDash = {6, 2};
const std::vector<std::int64_t> kCosmeticDot = {1, 1};
const std::vector<std::int64_t> kCosmeticDashDot = {3, 2, 1, 2};
const std::vector<std::int64_t> kCosmeticDashDotDot = {3, 1, 1, 1, 1, 1};
constexpr std::int64_t kPixelsPerStyleUnit = 3;
// A dash shorter than this share of the pen's width is drawn this long.
constexpr double kShortestDash = 0.1;
// A stroke's edges are moved this far up and left (a fraction of the rasteriser's 1/64 grid).
constexpr double kEdgeNudge = 1.0 / 128;
// Dashes a wide stroke may be cut into; a finer pattern is drawn solid.
constexpr double kMostDashes = 100'000;

double vector_length(QPointF v) { return std::hypot(v.x(), v.y()); }

// A user style's entries as a whole number of dash-gap pairs: an odd list repeats once more, so
// that dashes and gaps keep taking turns.
std::vector<double> paired(const std::vector<double>& entries) {
    std::vector<double> out = entries;
    if (out.size() % 2) out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

// Whether a transform keeps angles and scales x and y alike (to within rounding of a picture's
// frame to whole units): a round pen stays round under it.
bool conformal(const QTransform& m) {
    constexpr double kTolerance = 0.01;
    const QPointF x(m.m11(), m.m12()), y(m.m21(), m.m22());
    const double lx = vector_length(x), ly = vector_length(y);
    const double dot = x.x() * y.x() + x.y() * y.y();
    return std::abs(lx - ly) <= kTolerance * std::max(lx, ly) && std::abs(dot) <= kTolerance * lx * ly;
}

// Whether a path is made of straight segments only.
bool straight(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement) return false;
    return true;
}

// The outline of every figure of a path of straight segments stroked with a wide pen, dashed as
// the pen is: the figures' points are whole output pixels (plus the sample offset). The pen is
// `width` across, its tip mapped by `shape`; each segment is moved `centring` across itself. With
// `caps_beyond_dashes` the caps lie past each dash of the pattern rather than within it.
QPainterPath widened_figures(const QPainterPath& path, const QPen& pen, double width, const QTransform& shape,
                             double centring, bool caps_beyond_dashes) {
    WidePen wide;
    wide.width = width;
    wide.shape = shape;
    wide.minor_shift = centring;
    // Near the diagonal the half pixel goes the other way round: a pen of even width is moved half
    // a pixel up or down there, one of odd width lies on the points.
    wide.diagonal_shift = centring == 0 ? 0.5 : 0;
    wide.cap = pen.capStyle() == Qt::FlatCap     ? LineCap::flat
               : pen.capStyle() == Qt::SquareCap ? LineCap::square
                                                 : LineCap::round;
    wide.join = pen.joinStyle() == Qt::BevelJoin   ? LineJoin::bevel
                : pen.joinStyle() == Qt::RoundJoin ? LineJoin::round
                                                   : LineJoin::miter;
    wide.miter_limit = pen.miterLimit() * 2;
    // The round tip of a pen of even width is a disc centred on the pixel corner its point names,
    // as many pixels on each side (not carried right and down with the figure's points).
    if (centring == 0) wide.tip_offset = QPointF(-kSampleOffset, -kSampleOffset);
    std::vector<double> pattern;
    if (pen.style() != Qt::SolidLine) {
        // A dash of a pen of odd width along a level or upright line, square caps and all, covers
        // a whole number of pixels along it: its caps reach half a pixel short of half the width.
        // Along a slanted line away from the diagonal such a dash ends half a pixel of the major axis
        // further on than its whole-pixel end (a flat-capped one starts so too), and its square caps
        // reach half the width along that axis (near the diagonal its start cap only); a flat-capped
        // one on a shallow line near the diagonal lies half a pixel back, start and end.
        if (centring != 0) {
            wide.square_cap_trim = 0.5;
            wide.square_cap_along_major_axis = true;
            wide.dash_end_shift = 0.5;
        }
        // Round and square caps reach half the pen's width past each dash's ends, into the gaps
        // around it; the pattern keeps its length. A user style's entries are the lengths between
        // the caps, as the files that give them mean; the predefined styles' dashes include their
        // caps, as the platform draws them, and one shorter than its caps is all caps.
        const double caps = wide.cap == LineCap::flat || caps_beyond_dashes ? 0 : wide.width;
        const QList<qreal> entries = pen.dashPattern();
        for (qsizetype i = 0; i + 1 < entries.size(); i += 2) {
            const double dash = entries[i] * wide.width, gap = entries[i + 1] * wide.width;
            const double drawn = std::max(0.0, dash - caps);
            pattern.push_back(drawn);
            pattern.push_back(gap + dash - drawn);
        }
    }
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        const bool closed = figure.size() > 2 && figure.isClosed();
        if (pattern.empty()) {
            add_wide_figure(outline, figure, closed, wide);
            continue;
        }
        // A dash is drawn as the figure's segment it lies along, centred, widened and ended square
        // to it; only its ends are moved to whole pixels.
        for (const Dash& dash : dash_figure(figure, closed, pattern, std::size_t(kMostDashes)))
            add_wide_figure(outline, dash.points, false, wide, dash.along);
    }
    return outline;
}

QPoint whole_pixel(QPointF p) {
    auto whole = [](double v) { return gfx::rounded<int>(std::clamp(v - kSampleOffset, -kFarAway, kFarAway)); };
    return QPoint(whole(p.x()), whole(p.y()));
}

}  // namespace

QPen Device::output_pen() {
    const LogPen& lp = state_.pen;
    const std::uint32_t style = lp.style & gfx::kPsStyleMask;
    if (style == gfx::kPsNull) return Qt::NoPen;
    // The width is measured between the pixels the pen's two ends land on, as a vector from the
    // logical origin is transformed. A geometric pen follows the mapping in both directions; its
    // widest extent stands for it here.
    const QTransform& m = logical_to_output();
    const QPointF from = on_pixel_grid(m.map(QPointF(0, 0)));
    double width = vector_length(on_pixel_grid(m.map(QPointF(lp.width, 0))) - from);
    // The same unrounded: the lengths of a user style scale with it.
    double exact_width = vector_length(m.map(QPointF(lp.width, 0)) - m.map(QPointF(0, 0)));
    if (lp.geometric() && !conformal(m)) {
        width = std::max(width, vector_length(on_pixel_grid(m.map(QPointF(0, lp.width))) - from));
        exact_width = std::max(exact_width, vector_length(m.map(QPointF(0, lp.width)) - m.map(QPointF(0, 0))));
    }
    // A pen one pixel wide draws the same one-pixel lines as the thinnest pen.
    const bool thin = width < 1.5;
    QPen pen(lp.color, thin ? 0 : std::min(width, kFarAway));
    pen.setCosmetic(true);
    if (!thin) {
        switch (lp.style & gfx::kPsEndcapMask) {
            case gfx::kPsEndcapSquare: pen.setCapStyle(Qt::SquareCap); break;
            case gfx::kPsEndcapFlat: pen.setCapStyle(Qt::FlatCap); break;
            default: pen.setCapStyle(Qt::RoundCap); break;
        }
        switch (lp.style & gfx::kPsJoinMask) {
            case gfx::kPsJoinBevel: pen.setJoinStyle(Qt::BevelJoin); break;
            case gfx::kPsJoinMiter:
                // The platform's limit is the miter's length over the pen's width, past which the join
                // is bevelled; Qt's is the distance from the join point in pen widths, half of that.
                pen.setJoinStyle(Qt::SvgMiterJoin);
                pen.setMiterLimit(state_.miter_limit / 2);
                break;
            default: pen.setJoinStyle(Qt::RoundJoin); break;
        }
    } else {
        pen.setCapStyle(Qt::FlatCap);
    }
    // A pen made by CreatePen wider than a pixel draws solid whatever its style. One-pixel styled
    // pens are drawn by stroke_pixels; the pattern here only marks them as dashed.
    if (thin) {
        if (style != gfx::kPsSolid && style != gfx::kPsInsideFrame) pen.setDashPattern({1, 1});
    } else if (lp.geometric()) {
        switch (style) {
            case gfx::kPsDash: pen.setDashPattern(kGeometricDash); break;
            case gfx::kPsDot:
            case gfx::kPsAlternate: pen.setDashPattern(kGeometricDot); break;
            case gfx::kPsDashDot: pen.setDashPattern(kGeometricDashDot); break;
            case gfx::kPsDashDotDot: pen.setDashPattern(kGeometricDashDotDot); break;
            case gfx::kPsUserStyle: {
                double sum = 0;
                QList<qreal> pattern;
                // Logical units, each length on whole output pixels as the pen's width is, given
                // in pen widths of the pen as drawn.
                const double pixels_per_unit = exact_width / lp.width;
                for (double d : paired(lp.dashes)) {
                    const double pixels = std::round(std::min(d * pixels_per_unit, kFarAway));
                    pattern.append(std::max(kShortestDash, pixels / pen.widthF()));
                    sum += d;
                }
                if (sum > 0) pen.setDashPattern(pattern);
                break;
            }
            default: break;
        }
    }
    return pen;
}

void Device::stroke_figure(QPainter& painter, const QPainterPath& output, const QRect& visible) {
    const QPen pen = output_pen();
    if (pen.style() == Qt::NoPen) return;
    if (pen.widthF() == 0) {
        stroke_pixels(painter, output, visible);
        return;
    }
    const LogPen& lp = state_.pen;
    QPainterPath outline = wide_stroke_outline(output, pen);
    if (pen.style() != Qt::SolidLine && state_.bk_mode == gfx::kOpaque) {
        // The background colour fills the gaps between the dashes, as for any pen that is not solid.
        QPen solid = pen;
        solid.setStyle(Qt::SolidLine);
        painter.fillPath(wide_stroke_outline(output, solid), state_.bk_color);
    }
    const bool patterned = lp.brush.style == gfx::kBsHatched || lp.brush.style == gfx::kBsDibPatternPt;
    painter.fillPath(outline, patterned ? output_brush(lp.brush, pixels_touched(outline.controlPointRect()) & visible)
                                        : QBrush(lp.color));
}

QPainterPath Device::wide_stroke_outline(const QPainterPath& output, const QPen& pen) {
    const LogPen& lp = state_.pen;
    const QTransform& m = logical_to_output();
    // Under a mapping that scales x and y unequally a geometric pen's width follows the mapping:
    // its round tip, `lp.width` logical units across, becomes an ellipse in output pixels.
    const bool logical = lp.geometric() && !conformal(m) && m.isInvertible() && lp.width > 0;
    const double width = logical ? lp.width : pen.widthF();
    // The platform centres a stroke of odd width half a pixel across each segment from its points
    // (along the segment's minor axis: right of a steep segment, below a flat one, above a shallow
    // one falling to the right) and one of even width on them, so that its edges fall between
    // pixels either way; an edge exactly on a sample goes to the pixel before it.
    const double odd = gfx::rounded<std::int64_t>(width) % 2 ? 0.5 : 0;
    // The platform's references draw the strokes of hatched and pattern pens at their exact width.
    const bool patterned = lp.brush.style == gfx::kBsHatched || lp.brush.style == gfx::kBsDibPatternPt;
    if (!patterned && straight(output) && (!logical || pen.style() == Qt::SolidLine)) {
        const QTransform shape = logical ? QTransform(m.m11(), m.m12(), m.m21(), m.m22(), 0, 0) : QTransform();
        const bool user_style = (lp.style & gfx::kPsStyleMask) == gfx::kPsUserStyle;
        return widened_figures(output, pen, width, shape, odd, user_style).translated(-kEdgeNudge, -kEdgeNudge);
    }
    // Curves, and dashes under unequal scaling: stroked in logical units and the outline mapped.
    const QPainterPath path = logical ? m.inverted().map(output) : output;
    const double shift = (logical ? 0 : odd) - kEdgeNudge;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(pen.miterLimit());
    if (logical) stroker.setCurveThreshold(0.25 * width / pen.widthF());
    if (pen.style() != Qt::SolidLine) {
        const QList<qreal> pattern = pen.dashPattern();
        double period = 0;
        for (qreal d : pattern) period += d * width;
        if (period > 0 && path.length() / period < kMostDashes) stroker.setDashPattern(pattern);
    }
    const QPainterPath outline = stroker.createStroke(path);
    return (logical ? m.map(outline) : outline).translated(shift, shift);
}

std::optional<QRectF> Device::inside_frame(const QRectF& box) {
    const LogPen& lp = state_.pen;
    if ((lp.style & gfx::kPsStyleMask) != gfx::kPsInsideFrame || output_pen().widthF() == 0) return std::nullopt;
    const double inset_x = std::min(lp.width / 2, box.width() / 2);
    const double inset_y = std::min(lp.width / 2, box.height() / 2);
    return box.adjusted(inset_x, inset_y, -inset_x, -inset_y);
}

void Device::stroke_pixels(QPainter& painter, const QPainterPath& output, const QRect& visible) {
    const LogPen& lp = state_.pen;
    PixelStyle style;
    switch (lp.style & gfx::kPsStyleMask) {
        case gfx::kPsDash: style = kCosmeticDash; break;
        case gfx::kPsDot: style = kCosmeticDot; break;
        case gfx::kPsDashDot: style = kCosmeticDashDot; break;
        case gfx::kPsDashDotDot: style = kCosmeticDashDotDot; break;
        case gfx::kPsUserStyle:
            for (double d : paired(lp.dashes)) style.push_back(gfx::saturated<std::int32_t>(d));
            break;
        default: break;
    }
    for (std::int64_t& length : style) length *= kPixelsPerStyleUnit;
    if ((lp.style & gfx::kPsStyleMask) == gfx::kPsUserStyle && lp.geometric()) {
        // A geometric pen's entries are logical units, however thin the pen is drawn.
        const QTransform& m = logical_to_output();
        const double pixels_per_unit = std::sqrt(std::abs(m.determinant()));
        style.clear();
        for (double d : paired(lp.dashes)) {
            const double pixels = std::min(d * pixels_per_unit, kFarAway);
            style.push_back(pixels > 0 ? std::max<std::int64_t>(1, gfx::rounded<std::int64_t>(pixels)) : 0);
        }
    }
    if ((lp.style & gfx::kPsStyleMask) == gfx::kPsAlternate) style = {1, 1};

    LinePixels pixels;
    for (const QPolygonF& line : output.toSubpathPolygons()) {
        // A curve's lines are charged as they are made; a line that cannot reach a visible pixel
        // only moves the style on.
        gfx::charge_work(kLineWork * std::uint64_t(line.size()));
        std::int64_t position = 0;  // each figure starts its style afresh
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            const QPoint a = whole_pixel(line[i]), b = whole_pixel(line[i + 1]);
            if (std::max(a.x(), b.x()) < visible.left() || std::min(a.x(), b.x()) > visible.right() ||
                std::max(a.y(), b.y()) < visible.top() || std::min(a.y(), b.y()) > visible.bottom()) {
                position += std::max(std::abs(std::int64_t(b.x()) - a.x()), std::abs(std::int64_t(b.y()) - a.y()));
                continue;
            }
            append_line_pixels(a, b, visible, style, position, pixels);
        }
    }
    if (state_.bk_mode == gfx::kOpaque)
        for (const QRect& r : pixels.gaps) painter.fillRect(r, state_.bk_color);
    for (const QRect& r : pixels.dashes) painter.fillRect(r, lp.color);
}

}  // namespace playback
