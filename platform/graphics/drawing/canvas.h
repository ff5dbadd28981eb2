#pragma once

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/color.h"

namespace gfx {

enum TPenStyle { psSolid };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    int Width = 1;
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPoint {
    int x = 0, y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Pixel rectangle [left, right) x [top, bottom).
struct TRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The drawing surface of a bitmap: draws with the pixels of GDI's MoveToEx, LineTo, Rectangle and
// Ellipse on the same coordinates, into the bitmap's own pixel format, clipped to the bitmap.
class TCanvas {
public:
    explicit TCanvas(TBitmap& target) : target_(&target) {}

    TPen Pen;
    TBrush Brush;

    // The current position that LineTo draws from.
    TPoint PenPos() const { return {pen_x_, pen_y_}; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);

    // The part of the bitmap that drawing has changed since the last call (for repainting).
    TRect take_changed_rect();

private:
    TBitmap* target_;
    int pen_x_ = 0, pen_y_ = 0;
    TRect changed_;
};

}  // namespace gfx
