#include "primitives/corner_capture.h"

#include "platform/widgets/edit.h"

void capture_corner(int x, int y, int& corner_x, int& corner_y, TEdit& x_box, TEdit& y_box) {
    corner_x = x;
    corner_y = y;
    x_box.SetText(QString::number(corner_x));
    y_box.SetText(QString::number(corner_y));
}
