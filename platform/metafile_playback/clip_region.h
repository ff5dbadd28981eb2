#pragma once

#include <QList>
#include <QPolygonF>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

namespace playback {

// Regions are built from file data (clip rectangles, clip paths, region records) and a region of a
// figure spanning millions of pixels holds a rectangle per row. Every region is therefore cut to a
// window around the picture before it is made, and a region that would still hold more than
// kMostRegionRects rectangles fails the picture with std::bad_alloc instead of taking the memory.
inline constexpr std::int64_t kMostRegionRects = std::int64_t(1) << 22;

// The part of a polygon inside `box` (whole pixels, right and bottom edges included). Inside the
// box each point keeps its winding number, so either fill rule fills the same pixels there.
QPolygonF polygon_in_box(const QPolygonF& polygon, const QRect& box);

// The pixels of filled polygons (output pixels, corners on whole pixels) inside `window`.
QRegion region_of_polygons(const QList<QPolygonF>& polygons, Qt::FillRule rule, const QRect& window);

// The union of rectangles, each cut to `window`. Rectangles already in the banded order a region
// keeps (as a region's own data lists them) are taken as they are.
QRegion region_of_rects(const std::vector<QRect>& rects, const QRect& window);

// a OP b for the combining modes of clip regions, refused when the result could pass the limit.
QRegion united_regions(const QRegion& a, const QRegion& b);
QRegion intersected_regions(const QRegion& a, const QRegion& b);
QRegion subtracted_regions(const QRegion& a, const QRegion& b);
QRegion xored_regions(const QRegion& a, const QRegion& b);

}  // namespace playback
