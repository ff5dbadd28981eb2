#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cstddef>
#include <span>
#include <vector>

namespace playback {

enum class LineCap { round, square, flat };
enum class LineJoin { round, bevel, miter };

struct WidePen {
    double width = 1;  // output pixels
    LineCap cap = LineCap::round;
    LineJoin join = LineJoin::round;
    double miter_limit = 10;  // miter length over pen width, past which a miter join is bevelled
    // The pen's shape: its round tip of `width` mapped by this linear map (a mapping that scales x
    // and y unequally makes it an ellipse). Each side of a segment lies as far from it as the
    // shape reaches across the segment, again measured along the minor axis.
    QTransform shape;
    // Pixels taken off how far a square cap reaches past the end of a level or upright line.
    double square_cap_trim = 0;
    // Whether a square cap past the end of a slanted segment reaches half the width along the
    // segment's major axis (further than half the width straight along it): at both ends away from
    // the diagonal, at the start of a figure only near it.
    bool square_cap_along_major_axis = false;
    // How far the end of a dash on a slanted segment away from the diagonal is carried on along it
    // (and the start of one with flat caps), in pixels along its major axis; near the diagonal a
    // flat-capped dash on a shallow segment is carried back as far, start and end alike.
    double dash_end_shift = 0;
    // Where the pen's round tip lies from each point it is drawn at.
    QPointF tip_offset;
    // How far each segment is moved along its minor axis (across it): right of a steep segment,
    // down from a flat one or one rising to the right, up from one falling to the right.
    double minor_shift = 0;
    // How far a segment nearer the diagonal than a slope of 1 in the square root of 2 is moved
    // instead, steep or shallow: down from one rising to the right, up from one falling to the right.
    // Its round caps and joins stay on their points.
    double diagonal_shift = 0;
};

// A dash of a figure: its points, and for each piece between them the direction of the figure's
// segment it lies along.
struct Dash {
    QPolygonF points;
    std::vector<QPointF> along;
};

// Adds to `outline` the area a wide pen covers along a figure of straight segments, as the
// platform widens a path: each segment's sides lie half the pen's width from it measured along
// the segment's minor axis rather than across it (a slanted stroke is wider than an upright one),
// though never more than 22% wider measured across it, which that rule reaches at a slope of 1
// in the square root of 2 (a shallow segment nearer the diagonal than that 10% wider); further
// from the diagonal a round pen's sides of a steep segment lie whole half pixels above and below
// its points, rounded outwards; with the pen's joins between segments and its caps at the ends of an
// open figure. The pieces overlap: fill the outline with the winding rule. Each segment is taken
// to run in its own direction, or in the one `along` gives it (one for each segment of the figure
// without repeated points): that direction sets its centring, its sides, its joins and its caps.
void add_wide_figure(QPainterPath& outline, const QPolygonF& points, bool closed, const WidePen& pen,
                     std::span<const QPointF> along = {});

// The dashes of a figure under a dash pattern (lengths along the figure, a dash first, then gaps
// and dashes in turn; the pattern starts afresh on each figure). The figure's points are whole
// pixels; a dash's ends between them are moved to whole pixels towards the start of their segment,
// as the platform places them; a dash's points do not repeat. Empty when the figure would take
// more than `most_dashes` dashes.
std::vector<Dash> dash_figure(const QPolygonF& points, bool closed, const std::vector<double>& pattern,
                              std::size_t most_dashes);

}  // namespace playback
