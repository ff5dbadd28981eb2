#pragma once

class TImage;
class TColorDialog;

// The three shapes between two corners, drawn into the bitmap the image holds with a 3-pixel pen
// in colours asked for in the colour dialog: one for a line, outline then fill for the others.
// A picture that is not a bitmap fails before any dialog opens.
void draw_line(TImage& image, TColorDialog& dialog, int x1, int y1, int x2, int y2);
void draw_filled_rectangle(TImage& image, TColorDialog& dialog, int x1, int y1, int x2, int y2);
void draw_filled_circle(TImage& image, TColorDialog& dialog, int x1, int y1, int x2, int y2);
