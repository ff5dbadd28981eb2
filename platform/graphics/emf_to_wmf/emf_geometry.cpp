#include "platform/graphics/emf_to_wmf/emf_geometry.h"

#include <cmath>

namespace gfx {

bool Affine::keeps_axes() const {
    constexpr double kTiny = 1e-9;
    return std::abs(b) <= kTiny * std::abs(a) && std::abs(c) <= kTiny * std::abs(d);
}

std::optional<Affine> inverse(const Affine& t) {
    const double det = t.determinant();
    if (!(std::abs(det) > 1e-12)) return std::nullopt;
    return Affine{
        t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.f - t.d * t.e) / det, (t.b * t.e - t.a * t.f) / det};
}

Affine then(const Affine& s, const Affine& t) {
    // t(s(p))
    return {t.a * s.a + t.c * s.b, t.b * s.a + t.d * s.b,       t.a * s.c + t.c * s.d,
            t.b * s.c + t.d * s.d, t.a * s.e + t.c * s.f + t.e, t.b * s.e + t.d * s.f + t.f};
}

void flatten_bezier(PointD p0, PointD p1, PointD p2, PointD p3, int segments, std::vector<PointD>& out) {
    for (int i = 1; i <= segments; ++i) {
        const double t = double(i) / segments;
        const double u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        out.push_back({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
    }
}

std::vector<PointD> ellipse_arc(double left, double top, double right, double bottom, double start, double sweep,
                                int segments) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    std::vector<PointD> out;
    out.reserve(std::size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double t = start + sweep * i / segments;
        out.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
    }
    return out;
}

std::vector<std::vector<PointD>> dash_polyline(const std::vector<PointD>& pts, const std::vector<double>& pattern,
                                               std::size_t most, bool steps) {
    auto span = [steps](PointD a, PointD b) {
        return steps ? std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) : std::hypot(b.x - a.x, b.y - a.y);
    };
    double period = 0;
    for (double d : pattern) period += d;
    double length = 0;
    for (std::size_t i = 1; i < pts.size(); ++i) length += span(pts[i - 1], pts[i]);
    if (!(period > 0) || length / period * double(pattern.size()) > double(most)) return {};

    std::vector<std::vector<PointD>> pieces;
    std::size_t entry = 0;
    double left = pattern[0];  // of the current dash or gap
    bool on = true;
    std::vector<PointD> piece{pts.empty() ? PointD{} : pts[0]};
    for (std::size_t i = 1; i < pts.size(); ++i) {
        PointD a = pts[i - 1];
        const PointD b = pts[i];
        double seg = span(a, b);
        while (seg > left) {
            const double t = left / seg;
            a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            seg -= left;
            if (on) {
                piece.push_back(a);
                pieces.push_back(std::move(piece));
            }
            piece = {a};
            on = !on;
            entry = (entry + 1) % pattern.size();
            left = pattern[entry];
        }
        left -= seg;
        if (on) piece.push_back(b);
        else piece = {b};
    }
    if (on && piece.size() > 1) pieces.push_back(std::move(piece));
    return pieces;
}

double angle_in_box(double left, double top, double right, double bottom, PointD p) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    // Angles on the ellipse, not of the plain ray, so that the end point lies on the ray.
    return std::atan2((cy - p.y) / (ry > 0 ? ry : 1), (p.x - cx) / (rx > 0 ? rx : 1));
}

}  // namespace gfx
