#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/drawing/pixel_memory.h"

namespace gfx {

// A picture as shown: 0xAARRGGBB per pixel, rows top to bottom, no padding. Used for what the
// drawing area paints (icons composed with their masks, metafiles played) and nothing else.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t, UninitAllocator<std::uint32_t>> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
    std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

}  // namespace gfx
