#include "platform/graphics/icons/ico_pick.h"

#include <cstdlib>

namespace gfx {

namespace {

int distance_from_standard(const IconDirEntry& e) {
    return std::abs(e.width - kStandardIconSide) + std::abs(e.height - kStandardIconSide);
}

// Whether depth `a` suits the display better than depth `b`.
bool better_depth(int a, int b) {
    const bool a_fits = a <= kDisplayBitsPerPixel, b_fits = b <= kDisplayBitsPerPixel;
    if (a_fits != b_fits) return a_fits;
    return a_fits ? a > b : a < b;
}

}  // namespace

std::size_t pick_shown_image(std::span<const IconDirEntry> entries,
                             const std::function<int(std::size_t)>& bits_per_pixel) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (distance_from_standard(entries[i]) < distance_from_standard(entries[nearest])) nearest = i;

    const int width = entries[nearest].width, height = entries[nearest].height;
    std::size_t best = nearest;
    int best_depth = bits_per_pixel(nearest);
    for (std::size_t i = nearest + 1; i < entries.size(); ++i) {
        if (entries[i].width != width || entries[i].height != height) continue;
        const int depth = bits_per_pixel(i);
        if (better_depth(depth, best_depth)) {
            best = i;
            best_depth = depth;
        }
    }
    return best;
}

}  // namespace gfx
