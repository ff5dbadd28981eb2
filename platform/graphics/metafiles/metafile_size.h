#pragma once

#include <cstdint>

namespace gfx {

inline constexpr int kShownPixelsPerInch = 96;
inline constexpr int kHundredthsOfMmPerInch = 2540;

// a * b / c rounded half away from zero, clamped to int: the rounding the platform's metafile
// sizes follow. c must not be 0.
int mul_div_round(std::int64_t a, std::int64_t b, std::int64_t c);

// A shown size from an extent in some unit with `units_per_inch`; an extent below zero shows
// nothing.
int shown_pixels(std::int64_t extent, std::int64_t units_per_inch);

}  // namespace gfx
