#include "primitives/shape_commands.h"

void draw_line(TImage&, TColorDialog&, int, int, int, int) {}
void draw_filled_rectangle(TImage&, TColorDialog&, int, int, int, int) {}
void draw_filled_circle(TImage&, TColorDialog&, int, int, int, int) {}
