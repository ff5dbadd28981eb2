#pragma once

class TEdit;

// Stores a corner and shows it in its two boxes in plain decimal ("0", "57", "-12").
void capture_corner(int x, int y, int& corner_x, int& corner_y, TEdit& x_box, TEdit& y_box);
