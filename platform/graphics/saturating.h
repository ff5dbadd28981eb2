#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace gfx {

// Numbers read from a file (or computed from them) may be anything a double holds; turned into an
// integer they are held to the integer's range, and NaN becomes 0, instead of the conversion being
// undefined. saturated truncates toward zero as a cast does; rounded and floored round first.
template <std::integral Int>
constexpr Int saturated(double v) {
    if (!(v == v)) return 0;
    // The bounds as doubles: the lowest is a power of two, exact; the highest may round up to one,
    // so it is compared with >=.
    constexpr double lowest = double(std::numeric_limits<Int>::lowest());
    constexpr double highest = double(std::numeric_limits<Int>::max());
    if (v <= lowest) return std::numeric_limits<Int>::lowest();
    if (v >= highest) return std::numeric_limits<Int>::max();
    return Int(v);
}

// The nearest integer, halves away from zero (as std::lround), held to the range.
template <std::integral Int>
Int rounded(double v) {
    return saturated<Int>(std::round(v));
}

// The largest integer not above v, held to the range.
template <std::integral Int>
Int floored(double v) {
    return saturated<Int>(std::floor(v));
}

}  // namespace gfx
