#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <cstdint>

// The work a player charges to the picture's budget (gfx::charge_work), in units of about one
// pixel written: the pixels a figure can reach inside the visible area (the image and the clip's
// bounds), the rows its edges are walked across there, the rectangles of the regions it makes, and
// for each record and call into the painter as many units as the pixels written in that time.
namespace playback {

inline constexpr std::uint64_t kRecordWork = 64;
inline constexpr std::uint64_t kCallWork = 256;
// A line of a stroke traced pixel by pixel (a curve's flattened into many).
inline constexpr std::uint64_t kLineWork = 16;
// A region's rectangle is walked and copied by every operation on it.
inline constexpr std::uint64_t kRegionRectWork = 12;

// The pixels of `visible` inside the rectangle (output pixels).
std::uint64_t area_work(const QRectF& output, const QRect& visible);

// Filling a path: the visible pixels of its bounds, the rows each of its edges crosses within the
// visible rows, and a call.
std::uint64_t fill_work(const QPainterPath& output, const QRect& visible);

// Stroking a path with a pen `width` pixels wide: the visible length of each segment times the
// width, and a call.
std::uint64_t stroke_work(const QPainterPath& output, const QRect& visible, double width);

// Making, combining or setting regions: their rectangles.
std::uint64_t region_work(const QRegion& region);

}  // namespace playback
