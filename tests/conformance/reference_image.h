#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace corpus {

// A reference drawing of the corpus (kept as PNG, 24-bit colour): its pixels as 0xRRGGBB.
struct ReferenceImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // row by row, top row first

    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// None when the file is missing or not a picture.
std::optional<ReferenceImage> read_reference_image(const std::filesystem::path& file);

}  // namespace corpus
