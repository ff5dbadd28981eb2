/*
 * Turns the EMF's line, curve, polygon, arc and path records into WMF drawing records. Points are
 * decoded, mapped to WMF coordinates and flattened first; the add_ methods then append them to
 * path_ while a path is open and draw them at once otherwise, and path_record later sends the
 * collected figures through the same draw_ methods. Those choose between a WMF pen and strokes
 * built here as dash pieces or filled outlines, and the emit_ methods write the records. A WMF
 * record draws with whatever the player holds at that point, so pen, brush and clip must be
 * brought up to date before it is written.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/saturating.h"
#include "platform/graphics/metafiles/windows_code_pages.h"

namespace gfx::emf_to_wmf {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A WMF point count is 16-bit; longer lines are split, longer polygons cut.
constexpr std::size_t kMostPoints = 32767;
constexpr std::size_t kMostPolylinePoints = 8000;
// One Bézier piece gets a number of segments between these two; arcs get from four times the lower
// one up to the ellipse limit.
constexpr int kFewestCurveSegments = 2;
constexpr int kMostCurveSegments = 64;
constexpr int kMostEllipseSegments = 128;
constexpr std::size_t kMostDashPieces = 100'000;
// A path holds at most this many points; what a file adds beyond is left out.
constexpr std::size_t kMostPathPoints = 4'000'000;
// The outlines of a line's strokes: at most this many points, written this many polygons a record.
constexpr std::size_t kMostStrokePoints = 2'000'000;
constexpr std::size_t kMostPolygonsPerRecord = 1000;

// Relies on the 16-bit point records being numbered in one unbroken block.
bool is16(std::uint32_t type) { return type >= kEmrPolyBezier16 && type <= kEmrPolyPolygon16; }

}  // namespace

PointD Converter::figure_point(double x, double y) const {
    const PointD p = to_wmf(x, y);
    if (!in_path_) return p;
    // The lower bound keeps the divisions below from dividing by zero. With 4 units per pixel,
    // 10.5 is 2.625 pixels, rounds to 3 and becomes 12.
    const double unit = std::max(units_per_pixel_, 1e-9);
    return {std::round(p.x / unit) * unit, std::round(p.y / unit) * unit};
}

int Converter::curve_segments(const std::vector<PointD>& control) const {
    double length = 0;
    for (std::size_t i = 1; i < control.size(); ++i)
        length += std::hypot(control[i].x - control[i - 1].x, control[i].y - control[i - 1].y);
    // One segment per three output pixels of the control polygon.
    const double pixels = length / std::max(units_per_pixel_, 1e-9);
    // A control polygon 90 pixels long gives 30 segments; one of 5 pixels still gets 2, and one of
    // 300 stops at 64.
    return std::clamp(saturated<int>(pixels / 3), kFewestCurveSegments, kMostCurveSegments);
}

void Converter::move_wmf_to(PointD p) {
    // The player holds whole 16-bit coordinates, so positions are compared after rounding: a move
    // that would end where the player already stands writes nothing. While the position is unknown
    // the move is written in any case.
    const PointD rounded{double(to16(p.x)), double(to16(p.y))};
    if (wmf_.position && wmf_.position->x == rounded.x && wmf_.position->y == rounded.y) return;
    // WMF records hold their parameters in reverse order, here and below: y comes before x.
    out_.record(kMetaMoveTo, {to16(p.y), to16(p.x)});
    wmf_.position = rounded;
}

void Converter::draw_polyline(const std::vector<PointD>& pts) {
    if (pts.size() < 2) return;
    if (const auto steps = pixel_dashes(); !steps.empty()) {
        // One-pixel lines land on the pixel each point falls in, and step from pixel to pixel.
        std::vector<PointD> snapped;
        // Rounding down and adding a half gives the centre of the pixel: with 4 units per pixel,
        // 10.5 lies in pixel 2 and becomes 10.
        const double unit = std::max(units_per_pixel_, 1e-9);
        for (const PointD& p : pts)
            snapped.push_back({(std::floor(p.x / unit) + 0.5) * unit, (std::floor(p.y / unit) + 0.5) * unit});
        const auto pieces = dash_polyline(snapped, steps, kMostDashPieces, true);
        // If no pieces come back, the line goes on to the general code below and is still drawn.
        if (!pieces.empty()) {
            // The background colour fills the gaps, as for any styled pen.
            if (dc_.bk_mode == kOpaque) emit_polyline(snapped, WmfPen{0, 0, dc_.bk_color});
            // The pieces must follow the background line, which would otherwise cover them.
            for (const auto& piece : pieces) emit_polyline(piece);
            return;
        }
    }
    std::vector<std::vector<PointD>> pieces;
    if (const auto dashes = wide_dashes(); !dashes.empty()) pieces = dash_polyline(pts, dashes, kMostDashPieces);
    // A pen without wide dashes, or a line that could not be cut, is drawn as one whole piece.
    if (pieces.empty()) pieces.push_back(pts);
    if (patterned_pen() || stretched_pen()) {
        fill_strokes(pieces);
        return;
    }
    for (const auto& piece : pieces) emit_polyline(piece);
}

void Converter::fill_strokes(const std::vector<std::vector<PointD>>& pieces) {
    StrokeShape shape{pen_width(), dc_.pen.style, dc_.miter_limit, units_per_pixel_};
    // A stretched pen strokes in logical units; the outline then follows the mapping.
    std::optional<Affine> back;
    if (stretched_pen()) back = inverse(transform_);
    // Points, width and unit have to be in the same coordinates: all three become logical when
    // there is an inverse, and all three stay in WMF units when there is none.
    if (back) {
        shape.width = dc_.pen.width;
        // The size of a pixel in logical units, measured along the larger scale. At 1 unit per
        // pixel and scales of 2 and 1 this is 0.5, fine enough for round caps in the direction
        // that is enlarged most.
        shape.unit = units_per_pixel_ / std::max({scale_x(), scale_y(), 1e-9});
    }
    std::vector<std::vector<PointD>> polys;
    std::size_t points = 0;
    for (auto piece : pieces) {
        if (back)
            for (PointD& p : piece) p = back->apply(p);
        auto outline = stroke_outline(piece, shape);
        if (back)
            for (auto& poly : outline)
                for (PointD& p : poly) p = transform_.apply(p);
        for (const auto& poly : outline) points += poly.size();
        // The piece that passes the limit is left out whole, with all that follow it; the pieces
        // before it are still drawn.
        if (points > kMostStrokePoints) break;
        polys.insert(polys.end(), std::make_move_iterator(outline.begin()), std::make_move_iterator(outline.end()));
    }
    sync_clip();
    // A polygon record also draws its edge with the selected pen, which would make the strokes
    // wider, so the null pen is selected.
    use_pen(WmfPen{kPsNull, 0, 0});
    use_brush(patterned_pen() ? wmf_brush(dc_.pen.brush) : WmfBrush{0, dc_.pen.color, 0, nullptr, 0});
    // The polygons of one outline overlap at joins and caps. The alternate rule would leave such
    // overlaps unpainted, so the DC's own fill mode is not used here.
    set_value(wmf_.fill_mode, kWinding, kMetaSetPolyFillMode);
    set_value(wmf_.rop2, dc_.rop2, kMetaSetRop2);
    set_value(wmf_.bk_mode, dc_.bk_mode, kMetaSetBkMode);
    set_color(wmf_.bk_color, dc_.bk_color, kMetaSetBkColor);
    // 2500 polygons go out as three records of 1000, 1000 and 500.
    for (std::size_t from = 0; from < polys.size(); from += kMostPolygonsPerRecord) {
        const auto to = polys.begin() + std::ptrdiff_t(std::min(polys.size(), from + kMostPolygonsPerRecord));
        emit_polygons({polys.begin() + std::ptrdiff_t(from), to});
    }
}

void Converter::emit_polyline(const std::vector<PointD>& pts, std::optional<WmfPen> pen) {
    if (pts.size() < 2) return;
    sync(kUsesPen);
    // A given pen has to be selected after sync, which selects the pen of the DC.
    if (pen) use_pen(*pen);
    // Neighbouring records share a point, so that the line has no break: 10000 points are written
    // as 8000 from index 0 and 2001 from index 7999. The condition keeps a last point that is
    // already written from starting a record of its own.
    for (std::size_t from = 0; from + 1 < pts.size(); from += kMostPolylinePoints - 1) {
        const std::size_t n = std::min(kMostPolylinePoints, pts.size() - from);
        std::vector<std::int16_t> words{std::int16_t(n)};
        for (std::size_t i = 0; i < n; ++i) {
            words.push_back(to16(pts[from + i].x));
            words.push_back(to16(pts[from + i].y));
        }
        out_.record(kMetaPolyline, words);
    }
}

void Converter::draw_polygons(const std::vector<std::vector<PointD>>& polys, unsigned uses) {
    // Where the strokes are drawn here, the fill goes out first without an edge and the strokes
    // are laid over it.
    if ((uses & kUsesPen) && strokes_itself()) {
        if (uses & kUsesBrush) {
            sync(kUsesBrush);
            use_pen(WmfPen{kPsNull, 0, 0});
            emit_polygons(polys);
        }
        for (const auto& p : polys) {
            if (p.size() < 2) continue;
            std::vector<PointD> outline = p;
            // A polyline does not close itself as a polygon does, so the first point is repeated
            // to draw the last side.
            outline.push_back(p.front());
            draw_polyline(outline);
        }
        return;
    }
    sync(uses);
    emit_polygons(polys);
}

void Converter::emit_polygons(const std::vector<std::vector<PointD>>& polys) {
    // Polygons of fewer than two points are dropped before anything is counted, so that the counts
    // at the front match the points behind them. Polygons of 4, 1 and 3 points give the words 2,
    // 4, 3 and then seven points.
    std::vector<const std::vector<PointD>*> kept;
    for (const auto& p : polys)
        if (p.size() >= 2) kept.push_back(&p);
    if (kept.empty()) return;
    std::vector<std::int16_t> words;
    if (kept.size() > 1) {
        words.push_back(std::int16_t(std::min<std::size_t>(kept.size(), kMostPoints)));
        kept.resize(std::min<std::size_t>(kept.size(), kMostPoints));
        for (const auto* p : kept) words.push_back(std::int16_t(std::min(p->size(), kMostPoints)));
    } else {
        words.push_back(std::int16_t(std::min(kept[0]->size(), kMostPoints)));
    }
    for (const auto* p : kept) {
        // The same limit as in the counts above; a longer polygon loses its last points.
        for (std::size_t i = 0; i < std::min(p->size(), kMostPoints); ++i) {
            words.push_back(to16((*p)[i].x));
            words.push_back(to16((*p)[i].y));
        }
    }
    out_.record(kept.size() > 1 ? kMetaPolyPolygon : kMetaPolygon, words);
}

void Converter::fill_box(const RectD& box, const WmfBrush& brush) {
    sync_clip();
    use_brush(brush);
    // PatBlt paints with the brush alone and draws no edge, so no pen is selected. The operation
    // is split into two words, the low one first, followed by height, width, top and left.
    out_.record(kMetaPatBlt, {std::int32_t(kRopPatCopy & 0xFFFF), std::int32_t(kRopPatCopy >> 16),
                              to16(box.bottom - box.top), to16(box.right - box.left), to16(box.top), to16(box.left)});
}

void Converter::add_figure(Figure figure) {
    // A figure that would pass the limit is dropped whole without any sign to the caller, which is
    // why extend_path looks at the path again after calling this.
    if (path_points_ + figure.points.size() > kMostPathPoints) return;
    path_points_ += figure.points.size();
    path_.push_back(std::move(figure));
}

void Converter::extend_path(const std::vector<PointD>& pts) {
    // Points continue the last figure only while it is open. After a closed figure, or in an empty
    // path, a new one starts at the current position.
    if (path_.empty() || path_.back().closed) add_figure({{dc_.position}, false});
    // The new figure may have been refused for its size. The points are added all together or not
    // at all.
    if (path_.empty() || path_.back().closed || path_points_ + pts.size() > kMostPathPoints) return;
    path_points_ += pts.size();
    path_.back().points.insert(path_.back().points.end(), pts.begin(), pts.end());
}

void Converter::add_line_to(PointD p) {
    if (in_path_) {
        extend_path({p});
    } else if (strokes_itself()) {
        draw_polyline({dc_.position, p});
    } else {
        sync(kUsesPen);
        // LineTo starts from the position the player holds, which may lag behind the DC's, for
        // instance after a polyline.
        move_wmf_to(dc_.position);
        out_.record(kMetaLineTo, {to16(p.y), to16(p.x)});
        // The player's position moves along with LineTo, so a line that continues this one needs
        // no move in between.
        wmf_.position = PointD{double(to16(p.x)), double(to16(p.y))};
    }
    dc_.position = p;
}

void Converter::add_polyline(std::vector<PointD> pts, bool from_position) {
    if (pts.empty()) return;
    // The forms that start at the current position also leave it at their last point; the others
    // neither use nor change it.
    if (from_position) {
        if (in_path_) {
            extend_path(pts);
        } else {
            pts.insert(pts.begin(), dc_.position);
            draw_polyline(pts);
        }
        dc_.position = pts.back();
        return;
    }
    if (in_path_) add_figure({std::move(pts), false});
    else draw_polyline(pts);
}

void Converter::add_closed(std::vector<PointD> pts) {
    if (in_path_) add_figure({std::move(pts), true});
    else draw_polygons({std::move(pts)}, kUsesPen | kUsesBrush);
}

std::vector<PointD> Converter::arc_points(const RectD& b, PointD start, PointD end) const {
    const double a0 = angle_in_box(b.left, b.top, b.right, b.bottom, start);
    const double a1 = angle_in_box(b.left, b.top, b.right, b.bottom, end);
    // Arcs run counter-clockwise on the device unless set otherwise; a mirroring transform
    // turns the logical sense around.
    const bool clockwise = dc_.arcs_clockwise != (transform_.determinant() < 0);
    // The sweep is brought to the sign of its direction. Counter-clockwise from 350 to 10 degrees,
    // -340 becomes 20. Equal angles give a full turn and not an empty arc, which add_arc_shape
    // relies on for whole ellipses.
    double sweep = a1 - a0;
    if (clockwise) {
        while (sweep >= 0) sweep -= 2 * kPi;
    } else {
        while (sweep <= 0) sweep += 2 * kPi;
    }
    const RectD w = box_to_wmf(b.left, b.top, b.right, b.bottom);
    // Half the longer side of the box serves as the radius, and a segment covers about three
    // pixels of arc. A full circle with a radius of 30 pixels gets about 63 segments; the limits
    // are 8 and 128.
    const double radius_px = std::max(w.right - w.left, w.bottom - w.top) / 2 / std::max(units_per_pixel_, 1e-9);
    const int segments =
        std::clamp(saturated<int>(std::abs(sweep) * radius_px / 3), kFewestCurveSegments * 4, kMostEllipseSegments);
    std::vector<PointD> pts = ellipse_arc(b.left, b.top, b.right, b.bottom, a0, sweep, segments);
    // The arc is built in the logical box and mapped point by point, so a rotation or shear turns
    // the ellipse correctly.
    for (PointD& p : pts) p = transform_.apply(p);
    return pts;
}

void Converter::add_arc_shape(std::uint32_t type, const RecordReader& f) {
    const RectD box{double(f.i32(8)), double(f.i32(12)), double(f.i32(16)), double(f.i32(20))};
    if (type == kEmrEllipse || type == kEmrRectangle || type == kEmrRoundRect) {
        // WMF's own shape records hold only an upright box, draw at once and use the selected pen.
        // A turned shape, one in a path or one whose strokes are drawn here is made of points
        // instead.
        if (transform_.keeps_axes() && !in_path_ && !strokes_itself()) {
            const RectD w = box_to_wmf(box.left, box.top, box.right, box.bottom);
            sync(kUsesPen | kUsesBrush);
            if (type == kEmrRoundRect) {
                // The corner is a size, so the sign that a mirroring transform gives it is
                // dropped.
                const PointD corner = transform_.apply_vector({double(f.i32(24)), double(f.i32(28))});
                out_.record(kMetaRoundRect, {to16(std::abs(corner.y)), to16(std::abs(corner.x)), to16(w.bottom),
                                             to16(w.right), to16(w.top), to16(w.left)});
            } else {
                out_.record(type == kEmrEllipse ? kMetaEllipse : kMetaRectangle,
                            {to16(w.bottom), to16(w.right), to16(w.top), to16(w.left)});
            }
            return;
        }
        std::vector<PointD> pts;
        if (type == kEmrEllipse) {
            // The same point as start and end makes arc_points go once around the ellipse.
            const PointD east{box.right, (box.top + box.bottom) / 2};
            pts = arc_points(box, east, east);
        } else {
            for (const PointD& p : {PointD{box.left, box.top}, PointD{box.right, box.top},
                                    PointD{box.right, box.bottom}, PointD{box.left, box.bottom}})
                pts.push_back(transform_.apply(p));
        }
        add_closed(std::move(pts));
        return;
    }

    const PointD start{double(f.i32(24)), double(f.i32(28))}, end{double(f.i32(32)), double(f.i32(36))};
    // ArcTo is left out because it also draws a line from the current position and moves that
    // position, which add_polyline takes care of below.
    if (type != kEmrArcTo && transform_.keeps_axes() && !in_path_ && !strokes_itself()) {
        const RectD w = box_to_wmf(box.left, box.top, box.right, box.bottom);
        PointD s = transform_.apply(start), e = transform_.apply(end);
        // WMF arcs run counter-clockwise from start to end, so a clockwise arc is written with its
        // ends exchanged.
        if (dc_.arcs_clockwise) std::swap(s, e);
        sync(type == kEmrArc ? kUsesPen : kUsesPen | kUsesBrush);
        const WmfFunction fn = type == kEmrArc ? kMetaArc : type == kEmrPie ? kMetaPie : kMetaChord;
        out_.record(
            fn, {to16(e.y), to16(e.x), to16(s.y), to16(s.x), to16(w.bottom), to16(w.right), to16(w.top), to16(w.left)});
        return;
    }
    std::vector<PointD> pts = arc_points(box, start, end);
    switch (type) {
        case kEmrArcTo: add_polyline(std::move(pts), true); break;
        case kEmrArc: add_polyline(std::move(pts), false); break;
        case kEmrChord: add_closed(std::move(pts)); break;
        // Only the pie is left here. Its centre goes in front of the arc, so that closing the
        // figure draws both radii.
        default:
            pts.insert(pts.begin(), transform_.apply({(box.left + box.right) / 2, (box.top + box.bottom) / 2}));
            add_closed(std::move(pts));
            break;
    }
}

void Converter::shape_record(std::uint32_t type, const RecordReader& f) {
    switch (type) {
        case kEmrPolyBezier:
        case kEmrPolygon:
        case kEmrPolyline:
        case kEmrPolyBezierTo:
        case kEmrPolylineTo:
        case kEmrPolyBezier16:
        case kEmrPolygon16:
        case kEmrPolyline16:
        case kEmrPolyBezierTo16:
        case kEmrPolylineTo16: {
            const bool small = is16(type);
            const std::uint32_t count = f.u32(24);
            const auto raw = f.bytes(28, count, small ? 4 : 8);
            std::vector<PointD> pts;
            pts.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                const RecordReader p(raw);
                pts.push_back(small ? figure_point(p.i16(4 * i), p.i16(4 * i + 2))
                                    : figure_point(p.i32(8 * i), p.i32(8 * i + 4)));
            }
            // The 16-bit types follow the same order as the 32-bit ones at a fixed distance:
            // PolylineTo16 is 89, and 89 - (85 - 2) gives 6, PolylineTo.
            const std::uint32_t base = small ? type - (kEmrPolyBezier16 - kEmrPolyBezier) : type;
            if (base == kEmrPolyBezier || base == kEmrPolyBezierTo) {
                const bool to = base == kEmrPolyBezierTo;
                std::vector<PointD> flat;
                PointD at = to ? dc_.position : (pts.empty() ? PointD{} : pts[0]);
                // Only the plain form carries its own start point; for the other, add_polyline
                // joins the points to the current position.
                if (!to && !pts.empty()) flat.push_back(at);
                // Each piece takes three points, and points left over are ignored. Seven points
                // make two pieces in either form: one start and six in the plain form, six and one
                // unused in the other.
                for (std::size_t i = to ? 0 : 1; i + 3 <= pts.size(); i += 3) {
                    flatten_bezier(at, pts[i], pts[i + 1], pts[i + 2],
                                   curve_segments({at, pts[i], pts[i + 1], pts[i + 2]}), flat);
                    at = pts[i + 2];
                }
                add_polyline(std::move(flat), to);
            } else if (base == kEmrPolygon) {
                add_closed(std::move(pts));
            } else {
                add_polyline(std::move(pts), base == kEmrPolylineTo);
            }
            break;
        }
        case kEmrPolyPolyline:
        case kEmrPolyPolygon:
        case kEmrPolyPolyline16:
        case kEmrPolyPolygon16: {
            const bool small = is16(type);
            const std::uint32_t polys = f.u32(24), total = f.u32(28);
            const auto counts = f.bytes(32, polys, 4);
            // The points follow the list of counts, so three polygons put them at 32 + 12 = 44.
            const auto raw = f.bytes(32 + counts.size(), total, small ? 4 : 8);
            const RecordReader c(counts), p(raw);
            std::vector<std::vector<PointD>> shapes;
            std::size_t at = 0;
            for (std::uint32_t k = 0; k < polys; ++k) {
                const std::uint32_t n = c.u32(4 * k);
                // at never passes total, so the subtraction cannot wrap. A count larger than the
                // points that remain ends the reading, and the shapes before it are still drawn.
                if (n > total - at) break;
                std::vector<PointD> pts;
                pts.reserve(n);
                for (std::uint32_t i = 0; i < n; ++i, ++at)
                    pts.push_back(small ? figure_point(p.i16(4 * at), p.i16(4 * at + 2))
                                        : figure_point(p.i32(8 * at), p.i32(8 * at + 4)));
                shapes.push_back(std::move(pts));
            }
            const bool polygon = type == kEmrPolyPolygon || type == kEmrPolyPolygon16;
            // Outside a path the polygons are drawn together, so that the fill rule works across
            // them and one inside another can leave a hole. In a path they become separate
            // figures, which are filled together later.
            if (polygon && !in_path_) {
                draw_polygons(shapes, kUsesPen | kUsesBrush);
            } else {
                for (auto& s : shapes) polygon ? add_closed(std::move(s)) : add_polyline(std::move(s), false);
            }
            break;
        }
        case kEmrLineTo: add_line_to(figure_point(f.i32(8), f.i32(12))); break;
        case kEmrRectangle:
        case kEmrEllipse:
        case kEmrRoundRect:
        case kEmrArc:
        case kEmrChord:
        case kEmrPie:
        case kEmrArcTo: add_arc_shape(type, f); break;
        case kEmrAngleArc: {
            const PointD c{double(f.i32(8)), double(f.i32(12))};
            // The angles are in degrees. The sign of the sweep gives the direction, so the DC's
            // arc direction plays no part here.
            const double r = f.u32(16), start = f.finite_f32(20) * kPi / 180, sweep = f.finite_f32(24) * kPi / 180;
            const RectD w = box_to_wmf(c.x - r, c.y - r, c.x + r, c.y + r);
            const double radius_px =
                std::max(w.right - w.left, w.bottom - w.top) / 2 / std::max(units_per_pixel_, 1e-9);
            const int segments =
                std::clamp(saturated<int>(std::abs(sweep) * radius_px / 3), kFewestCurveSegments * 4, kMostEllipseSegments);
            std::vector<PointD> pts = ellipse_arc(c.x - r, c.y - r, c.x + r, c.y + r, start, sweep, segments);
            for (PointD& p : pts) p = transform_.apply(p);
            // The arc is joined to the current position by a line, and the position moves to its
            // end.
            add_polyline(std::move(pts), true);
            break;
        }
        case kEmrSetPixelV: {
            if (in_path_) break;
            sync(0);
            const PointD p = to_wmf(f.i32(8), f.i32(12));
            const std::uint32_t color = f.u32(16) & 0xFFFFFF;
            // The pixel brings its own colour, so no pen or brush is needed. The colour is split
            // low word first: 0x123456 is written as 0x3456 and 0x12.
            out_.record(kMetaSetPixel, {std::int32_t(color & 0xFFFF), std::int32_t(color >> 16), to16(p.y), to16(p.x)});
            break;
        }
        default: break;
    }
}

void Converter::path_record(std::uint32_t type, const RecordReader&) {
    switch (type) {
        case kEmrBeginPath:
            in_path_ = true;
            path_.clear();
            path_points_ = 0;
            path_widened_ = false;
            return;
        // The figures stay in path_ for the record that fills or strokes them.
        case kEmrEndPath: in_path_ = false; return;
        case kEmrCloseFigure:
            if (in_path_ && !path_.empty()) {
                path_.back().closed = true;
                // The next line starts where the closed figure began, and extend_path opens a new
                // figure for it.
                dc_.position = path_.back().points.front();
            }
            return;
        case kEmrAbortPath:
            in_path_ = false;
            path_.clear();
            path_points_ = 0;
            return;
        // Curves are already flattened when they enter the path, so nothing is left to do.
        case kEmrFlattenPath: return;
        // Only noted here; the widening takes effect when the path is filled.
        case kEmrWidenPath: path_widened_ = true; return;
        default: break;
    }
    // The records from here on use the path up, so it is taken out and its state reset before
    // anything is drawn.
    in_path_ = false;
    const std::vector<Figure> figures = std::move(path_);
    const bool widened = path_widened_;
    path_.clear();
    path_points_ = 0;
    path_widened_ = false;

    std::vector<std::vector<PointD>> areas;
    for (const Figure& f : figures) areas.push_back(f.points);
    auto outline = [&] {
        for (const Figure& f : figures) {
            std::vector<PointD> pts = f.points;
            // draw_polyline knows nothing of closed figures, so the first point is added again.
            // Two points need no such return, since it would only retrace the same line.
            if (f.closed && pts.size() > 2) pts.push_back(pts.front());
            draw_polyline(pts);
        }
    };
    switch (type) {
        case kEmrFillPath:
            if (widened) {
                // A widened path is the pen's outline: filling it paints the lines in the brush's
                // colour.
                const EmfPen pen = dc_.pen;
                dc_.pen.color = dc_.brush.color;
                dc_.pen.brush = dc_.brush;
                outline();
                // The pen was changed only for this fill; later records need the DC's own pen
                // back.
                dc_.pen = pen;
            } else {
                // The clip is kept under a SaveDC, so changing it can bring back an earlier pen;
                // the null pen is therefore selected after it. draw_polygons is then told of the
                // brush only and leaves the choice of pen to this code.
                sync_clip();
                use_pen(WmfPen{kPsNull, 0, 0});
                draw_polygons(areas, kUsesBrush);
            }
            break;
        // Drawn as polygons, open figures are closed for the strokes as well as for the fill,
        // whereas stroking alone leaves them open.
        case kEmrStrokeAndFillPath: draw_polygons(areas, kUsesPen | kUsesBrush); break;
        case kEmrStrokePath: outline(); break;
        default: break;
    }
}

}  // namespace gfx::emf_to_wmf
