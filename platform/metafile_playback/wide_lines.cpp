#include "platform/metafile_playback/wide_lines.h"

#include <algorithm>
#include <cmath>

namespace playback {
namespace {

// How far a computed position may fall short of a whole pixel through rounding alone.
constexpr double kRoundingSlack = 1e-9;
// The farthest a side of a wide stroke lies from its segment, measured straight across it, in
// half widths: the square root of 1.5, where the minor-axis rule leaves off at a slope of 1 in
// the square root of 2 (about 35 degrees).
constexpr double kWidestSide = 1.2247448713915890;
// Segments whose longer extent is less than this many times their shorter one lie near the
// diagonal: the slope of 1 in the square root of 2 where kWidestSide takes over.
constexpr double kNearDiagonal = 1.4142135623730951;
// Near the diagonal a shallow segment's sides lie nearer it than a steep one's: this many half
// widths across it, as measured on the platform's dashes of widths 3 to 5 falling at 7 in 8
// (against about kWidestSide on those rising at 7 in 6).
constexpr double kWidestShallowSide = 1.1;

double length_of(QPointF v) { return std::hypot(v.x(), v.y()); }
double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }
double major_extent(QPointF d) { return std::max(std::abs(d.x()), std::abs(d.y())); }

// Whether a segment along d is nearer the diagonal than a slope of 1 in the square root of 2.
bool near_diagonal(QPointF d) {
    const double ax = std::abs(d.x()), ay = std::abs(d.y());
    return std::max(ax, ay) < kNearDiagonal * std::min(ax, ay);
}

// Whether a segment along d is near the diagonal and shallow: wider than it is tall.
bool shallow_near_diagonal(QPointF d) { return near_diagonal(d) && std::abs(d.x()) > std::abs(d.y()); }

// Whether a segment along d is neither level, upright nor near the diagonal.
bool slanted_away_from_diagonal(QPointF d) { return d.x() != 0 && d.y() != 0 && !near_diagonal(d); }

// How far the pen's shape reaches from its centre along the unit vector u.
double reach(const WidePen& pen, QPointF u) {
    const QTransform& a = pen.shape;
    return pen.width / 2 * length_of(QPointF(a.m11() * u.x() + a.m12() * u.y(), a.m21() * u.x() + a.m22() * u.y()));
}

// Where the pen's shape reaches to the left of a segment running along d, measured along the
// segment's minor axis; nearer the diagonal than a slope of 1 in the square root of 2 the side
// stays kWidestSide half widths from a steep segment, measured across it, and kWidestShallowSide
// from a shallow one.
QPointF side_offset(QPointF d, const WidePen& pen) {
    const double ax = std::abs(d.x()), ay = std::abs(d.y());
    const double major = std::max(ax, ay);
    const bool diagonal = near_diagonal(d);
    const double widest = shallow_near_diagonal(d) ? kWidestShallowSide : kWidestSide;
    const QPointF left(-d.y(), d.x());
    const double length = length_of(d);
    QPointF side = left / length * (reach(pen, left / length) * std::min(length / major, widest));
    // Elsewhere a round pen's side of a steep segment lies a whole number of half pixels above or
    // below its point, rounded away from it: a slope of 2 takes one more pixel along each row.
    if (!diagonal && ay > ax && pen.shape.isIdentity())
        side.setY(std::copysign(std::ceil(std::abs(side.y()) * 2 - kRoundingSlack) / 2, side.y()));
    return side;
}

// Every piece goes round the same way, so that under the winding rule overlaps add up and none
// cancels another: clockwise on screen (y down), as QPainterPath::addEllipse goes.
void add_polygon(QPainterPath& outline, std::initializer_list<QPointF> points) {
    QPolygonF polygon(points);
    double area = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) area += cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    if (area < 0) std::reverse(polygon.begin(), polygon.end());
    outline.addPolygon(polygon);
    outline.closeSubpath();
}

// The pen's round tip at `centre`, going round the same way as the other pieces.
void add_tip(QPainterPath& outline, QPointF centre, const WidePen& pen) {
    QPainterPath tip;
    tip.addEllipse(QPointF(0, 0), pen.width / 2, pen.width / 2);
    tip = pen.shape.map(tip);
    if (pen.shape.determinant() < 0) tip = tip.toReversed();
    outline.addPath(tip.translated(centre + pen.tip_offset));
}

// The join at `at` between a segment along a and the next along b, on the outer side of the turn.
void add_join(QPainterPath& outline, QPointF at, QPointF a, QPointF b, const WidePen& pen) {
    // Half the width in output pixels; of a tip stretched into an ellipse, its mean.
    const double half = pen.width / 2 * std::sqrt(std::abs(pen.shape.determinant()));
    if (pen.join == LineJoin::round) {
        add_tip(outline, at, pen);
        return;
    }
    const double turn = cross(a, b);
    if (turn == 0) return;
    // The outer side is to the right of a left turn.
    const double side = turn > 0 ? -1 : 1;
    const QPointF na = side_offset(a, pen) * side, nb = side_offset(b, pen) * side;
    const QPointF pa = at + na, pb = at + nb;
    if (pen.join == LineJoin::miter) {
        // Where the outer sides meet: pa + a s = pb + b t.
        const double s = cross(pb - pa, b) / turn;
        const QPointF tip = pa + a * s;
        if (length_of(tip - at) <= pen.miter_limit * half) {
            add_polygon(outline, {at, pa, tip, pb});
            return;
        }
    }
    add_polygon(outline, {at, pa, pb});
}

void add_cap(QPainterPath& outline, QPointF end, QPointF outward, bool start, const WidePen& pen) {
    switch (pen.cap) {
        case LineCap::round: add_tip(outline, end, pen); break;
        case LineCap::square: {
            const QPointF n = side_offset(outward, pen);
            const QPointF u = outward / length_of(outward);
            // Only the cap of an upright or level line ends along a row or column of pixels.
            const bool upright = outward.x() == 0 || outward.y() == 0;
            double ahead_by = reach(pen, u) - (upright ? pen.square_cap_trim : 0);
            if (pen.square_cap_along_major_axis && !upright && (start || slanted_away_from_diagonal(u)))
                ahead_by /= major_extent(u);
            const QPointF ahead = u * ahead_by;
            add_polygon(outline, {end + n, end + n + ahead, end - n + ahead, end - n});
            break;
        }
        case LineCap::flat: break;
    }
}

// The points of a figure without repeats (a segment of no length has no direction).
QPolygonF distinct_points(const QPolygonF& points) {
    QPolygonF out;
    for (const QPointF& p : points)
        if (out.isEmpty() || p != out.back()) out.append(p);
    return out;
}

}  // namespace

void add_wide_figure(QPainterPath& outline, const QPolygonF& figure, bool closed, const WidePen& pen,
                     std::span<const QPointF> along) {
    QPolygonF points = distinct_points(figure);
    if (closed && points.size() > 1 && points.front() == points.back()) points.removeLast();
    const qsizetype n = points.size();
    if (n < 2) {
        if (n == 1 && pen.cap == LineCap::round) add_tip(outline, points[0], pen);
        return;
    }
    const qsizetype segments = closed && n > 2 ? n : n - 1;
    // The direction each segment is taken to run: its own, or the one `along` gives it, which sets
    // its centring, its sides and the joins and caps at its ends.
    const bool given = qsizetype(along.size()) == segments;
    auto segment = [&](qsizetype i) {
        return given ? along[std::size_t(i % segments)] : points[(i + 1) % n] - points[i % n];
    };
    if (!closed && pen.dash_end_shift != 0) {
        // The end of a dash is carried on along its segment, the shift along the major axis projected
        // onto the segment; so is the start of a flat-capped one (a square cap's start stays, as
        // the platform's dashes of width 5 show). Near the diagonal a flat-capped dash on a shallow
        // segment is carried back as far instead, start and end alike.
        auto carried = [&](QPointF d) {
            const double length = length_of(d);
            return d / length * (pen.dash_end_shift * major_extent(d) / length);
        };
        const QPointF first = segment(0), last = segment(segments - 1);
        const bool flat = pen.cap == LineCap::flat;
        if (flat && slanted_away_from_diagonal(first)) points.front() += carried(first);
        else if (flat && shallow_near_diagonal(first)) points.front() -= carried(first);
        if (slanted_away_from_diagonal(last)) points.back() += carried(last);
        else if (flat && shallow_near_diagonal(last)) points.back() -= carried(last);
    }
    // Each segment, with what joins and caps it, moved by the pen's centring: near the diagonal up
    // or down by the diagonal shift (though a round tip there stays on its point); elsewhere along
    // its minor axis, right of a steep segment, down from a flat one or one that rises to the right,
    // up from one that falls to the right.
    auto centred = [&](qsizetype i, bool round_tip = false) {
        const QPointF d = segment(i);
        const double ax = std::abs(d.x()), ay = std::abs(d.y());
        const bool falls = d.x() * d.y() > 0;
        if (near_diagonal(d)) {
            if (round_tip) return QPointF();
            return QPointF(0, falls ? -pen.diagonal_shift : pen.diagonal_shift);
        }
        if (ax < ay) return QPointF(pen.minor_shift, 0);
        return QPointF(0, falls ? -pen.minor_shift : pen.minor_shift);
    };
    for (qsizetype i = 0; i < segments; ++i) {
        const QPointF p = points[i] + centred(i), q = points[(i + 1) % n] + centred(i);
        const QPointF side = side_offset(segment(i), pen);
        add_polygon(outline, {p + side, q + side, q - side, p - side});
    }
    const bool round_joins = pen.join == LineJoin::round, round_caps = pen.cap == LineCap::round;
    for (qsizetype i = 1; i < segments; ++i)
        add_join(outline, points[i] + centred(i - 1, round_joins), segment(i - 1), segment(i), pen);
    if (segments == n) {
        add_join(outline, points[0] + centred(n - 1, round_joins), segment(n - 1), segment(0), pen);
    } else {
        add_cap(outline, points[0] + centred(0, round_caps), -segment(0), true, pen);
        add_cap(outline, points[n - 1] + centred(n - 2, round_caps), segment(n - 2), false, pen);
    }
}

std::vector<Dash> dash_figure(const QPolygonF& figure, bool closed, const std::vector<double>& pattern,
                              std::size_t most_dashes) {
    std::vector<Dash> dashes;
    double period = 0;
    for (double d : pattern) period += d;
    if (pattern.empty() || !(period > 0)) return dashes;
    QPolygonF points = figure;
    if (closed && !points.isEmpty() && points.front() != points.back()) points.append(points.front());
    double total = 0;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) total += length_of(points[i + 1] - points[i]);
    if (total / period * double(pattern.size()) > double(most_dashes)) return dashes;

    // A point along a segment, moved to whole pixels towards the segment's start. An offset that
    // rounding leaves a hair short of a whole pixel is that pixel.
    auto whole = [](QPointF start, QPointF offset) {
        auto towards_start = [](double v) { return std::trunc(v + std::copysign(kRoundingSlack, v)); };
        return start + QPointF(towards_start(offset.x()), towards_start(offset.y()));
    };
    // Carries a dash on to `p` along a segment running along d.
    auto extend = [](Dash& dash, QPointF p, QPointF d) {
        if (!dash.points.isEmpty() && dash.points.back() == p) return;
        if (!dash.points.isEmpty()) dash.along.push_back(d);
        dash.points.append(p);
    };
    std::size_t entry = 0;
    double left = pattern[0];  // of the current entry
    Dash dash;
    bool in_dash = true;
    if (!points.isEmpty()) dash.points.append(points[0]);
    std::size_t pieces = 0;  // of the current dash, repeated points included
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF p = points[i], d = points[i + 1] - p;
        const double len = length_of(d);
        double at = 0;
        while (len - at > left) {
            at += left;
            const QPointF here = whole(p, d * (at / len));
            extend(dash, here, d);
            if (in_dash) {
                dashes.push_back(dash);
                dash = Dash{};
            }
            pieces = 0;
            in_dash = !in_dash;
            entry = (entry + 1) % pattern.size();
            left = pattern[entry];
        }
        left -= len - at;
        if (in_dash) {
            extend(dash, points[i + 1], d);
            ++pieces;
        }
    }
    if (in_dash && pieces > 0) dashes.push_back(dash);
    return dashes;
}

}  // namespace playback
