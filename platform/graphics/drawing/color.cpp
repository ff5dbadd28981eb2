/*
 * Parses hex colour text digit by digit into one number, then splits that into channels.
 */
#include "platform/graphics/drawing/color.h"

namespace gfx {

std::optional<TColor> parse_hex_color(std::string_view text) {
    if (text.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // Six digits need only 24 bits, so this cannot overflow; "FF" gives 15, then 255.
        value = value * 16 + std::uint32_t(digit);
    }
    return TColor::from_rgb(value);
}

}  // namespace gfx
