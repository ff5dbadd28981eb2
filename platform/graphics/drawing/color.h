#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gfx {

// An RGB colour, 8 bits a channel, as the colour dialog hands it over.
struct TColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend constexpr bool operator==(TColor, TColor) = default;

    constexpr std::uint32_t rgb() const { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b; }
    static constexpr TColor from_rgb(std::uint32_t v) {
        return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    }
};

inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clWhite{255, 255, 255};

// Six hex digits, red first ("FF0000" is red); nothing else is accepted.
std::optional<TColor> parse_hex_color(std::string_view text);

}  // namespace gfx
