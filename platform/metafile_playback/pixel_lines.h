#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

namespace playback {

// The dash pattern of a one-pixel styled line: lengths in pixels, a dash first, then gaps and
// dashes in turn; empty for a solid line.
using PixelStyle = std::vector<std::int64_t>;

// Runs of pixels of one one-pixel line, drawn as the platform draws it: from the start pixel to
// the one before the end whichever way it runs. Each step along the main direction takes the pixel
// nearest the line across it, the lower one where the line passes halfway between two.
struct LinePixels {
    std::vector<QRect> dashes;  // pixels the pen draws
    std::vector<QRect> gaps;    // pixels between dashes (the background in opaque mode)
};

// Appends the pixels of the line from a to b, b left out, only those in the columns (rows for a
// steep line) of `visible`. `style_position` counts the pixels of the figure's style already
// used: a styled figure's dashes run on across its segments. It is advanced past this line.
void append_line_pixels(QPoint a, QPoint b, const QRect& visible, const PixelStyle& style, std::int64_t& style_position,
                        LinePixels& out);

}  // namespace playback
