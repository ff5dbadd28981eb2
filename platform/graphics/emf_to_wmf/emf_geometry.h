#pragma once

#include <optional>
#include <vector>

namespace gfx {

struct PointD {
    double x = 0;
    double y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f: the layout of an EMF XFORM (eM11 = a, eM12 = b,
// eM21 = c, eM22 = d, eDx = e, eDy = f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    PointD apply(PointD p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    PointD apply_vector(PointD v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // Neither rotation nor shear: rectangles stay rectangles with sides along the axes.
    bool keeps_axes() const;
    double determinant() const { return a * d - b * c; }
};

// The transform that undoes `t`, if it has one.
std::optional<Affine> inverse(const Affine& t);

// `first` applied, then `second`.
Affine then(const Affine& first, const Affine& second);

// Points along a cubic Bezier after p0, ending at p3; `segments` of them.
void flatten_bezier(PointD p0, PointD p1, PointD p2, PointD p3, int segments, std::vector<PointD>& out);

// Points on the ellipse inscribed in the box from angle `start` sweeping `sweep` radians
// (counter-clockwise as seen with y pointing up, i.e. the sense GDI calls counter-clockwise on a
// y-down device), both ends included.
std::vector<PointD> ellipse_arc(double left, double top, double right, double bottom, double start, double sweep,
                                int segments);

// The dashes of a line along `pts` for a pattern of dash and gap lengths (dash first), starting
// afresh at the first point. Empty when the pieces would be more than `most`. With `steps` the
// lengths are measured along each segment's main axis, as a one-pixel line steps.
std::vector<std::vector<PointD>> dash_polyline(const std::vector<PointD>& pts, const std::vector<double>& pattern,
                                               std::size_t most, bool steps = false);

// The angle of a point seen from the centre of a box, in the sense of ellipse_arc.
double angle_in_box(double left, double top, double right, double bottom, PointD p);

}  // namespace gfx
