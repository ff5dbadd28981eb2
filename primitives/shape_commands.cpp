#include "primitives/shape_commands.h"

#include "platform/graphics/drawing/canvas.h"
#include "platform/widgets/color_dialog.h"
#include "platform/widgets/image.h"

namespace {

constexpr int kPenWidth = 3;

// Outline colour, then fill colour; whether either dialog was confirmed is not looked at.
void ask_outline_and_fill(gfx::TCanvas& canvas, TColorDialog& dialog) {
    dialog.Execute();
    canvas.Pen.Color = dialog.Color;
    dialog.Execute();
    canvas.Brush.Color = dialog.Color;
    canvas.Brush.Style = gfx::bsSolid;
}

}  // namespace

// Each command starts from a fresh surface and sets every pen and brush setting its shape uses.
// Taking the surface comes first: a picture that is not a bitmap fails before any dialog opens.

void draw_line(TImage& image, TColorDialog& dialog, int x1, int y1, int x2, int y2) {
    gfx::TCanvas canvas(image.Picture().bitmap_to_modify());
    canvas.Pen.Width = kPenWidth;
    dialog.Execute();
    canvas.Pen.Color = dialog.Color;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    image.InvalidateRect(canvas.take_changed_rect());
}

void draw_filled_rectangle(TImage& image, TColorDialog& dialog, int x1, int y1, int x2, int y2) {
    gfx::TCanvas canvas(image.Picture().bitmap_to_modify());
    canvas.Pen.Width = kPenWidth;
    ask_outline_and_fill(canvas, dialog);
    canvas.Rectangle(x1, y1, x2, y2);
    image.InvalidateRect(canvas.take_changed_rect());
}

void draw_filled_circle(TImage& image, TColorDialog& dialog, int x1, int y1, int x2, int y2) {
    gfx::TCanvas canvas(image.Picture().bitmap_to_modify());
    canvas.Pen.Width = kPenWidth;
    ask_outline_and_fill(canvas, dialog);
    canvas.Ellipse(x1, y1, x2, y2);
    image.InvalidateRect(canvas.take_changed_rect());
}
