#include "platform/graphics/metafiles/metafile_size.h"

#include <climits>

namespace gfx {

int mul_div_round(std::int64_t a, std::int64_t b, std::int64_t c) {
    // |a|, |b| < 2^33 in every use, so the product fits.
    const std::int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t num = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
    const std::uint64_t den = c < 0 ? std::uint64_t(-c) : std::uint64_t(c);
    std::uint64_t q = (num + den / 2) / den;
    if (q > std::uint64_t(INT_MAX)) q = std::uint64_t(INT_MAX);
    return negative ? -int(q) : int(q);
}

int shown_pixels(std::int64_t extent, std::int64_t units_per_inch) {
    const int pixels = mul_div_round(extent, kShownPixelsPerInch, units_per_inch);
    return pixels < 0 ? 0 : pixels;
}

}  // namespace gfx
