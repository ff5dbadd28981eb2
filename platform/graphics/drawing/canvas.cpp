#include "platform/graphics/drawing/canvas.h"

#include <algorithm>

#include "platform/graphics/drawing/raster_ellipse.h"
#include "platform/graphics/drawing/raster_stroke.h"

namespace gfx {

namespace {

TRect unite(const TRect& a, const TRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

struct Box {
    std::int64_t left, top, right, bottom;
};

Box ordered(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

void TCanvas::MoveTo(int x, int y) {
    pen_x_ = x;
    pen_y_ = y;
}

void TCanvas::LineTo(int x, int y) {
    if (target_->empty()) {
        MoveTo(x, y);
        return;
    }
    target_->mark_modified();
    SpanPainter painter(*target_, target_->value_of(Pen.Color));
    const Point64 points[2] = {{pen_x_, pen_y_}, {x, y}};
    draw_polyline(painter, points, false, Pen.Width);
    changed_ = unite(changed_, painter.touched());
    MoveTo(x, y);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    const Box box = ordered(x1, y1, x2, y2);
    if (target_->empty() || box.left == box.right || box.top == box.bottom) return;
    target_->mark_modified();
    if (Brush.Style == bsSolid) {
        SpanPainter fill(*target_, target_->value_of(Brush.Color));
        const std::int64_t top = std::max<std::int64_t>(box.top + 1, 0);
        const std::int64_t bottom = std::min<std::int64_t>(box.bottom - 1, target_->height());
        for (std::int64_t y = top; y < bottom; ++y) fill.span(y, box.left + 1, box.right - 1);
        changed_ = unite(changed_, fill.touched());
    }
    SpanPainter outline(*target_, target_->value_of(Pen.Color));
    const Point64 corners[4] = {
        {box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1}, {box.left, box.bottom - 1}};
    draw_polyline(outline, corners, true, Pen.Width);
    changed_ = unite(changed_, outline.touched());
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    const Box box = ordered(x1, y1, x2, y2);
    if (target_->empty() || box.left == box.right || box.top == box.bottom) return;
    target_->mark_modified();
    SpanPainter fill(*target_, target_->value_of(Brush.Color));
    SpanPainter outline(*target_, target_->value_of(Pen.Color));
    draw_ellipse_box(Brush.Style == bsSolid ? &fill : nullptr, outline, box.left, box.top, box.right, box.bottom,
                     Pen.Width);
    changed_ = unite(unite(changed_, fill.touched()), outline.touched());
}

TRect TCanvas::take_changed_rect() {
    TRect r = changed_;
    changed_ = {};
    return r;
}

}  // namespace gfx
