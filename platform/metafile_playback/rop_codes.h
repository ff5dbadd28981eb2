#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

// The codes of the raster operations (ROP2 and ROP3) that blits and pens combine pixels by, and
// their truth tables.
namespace playback {

// A ternary raster operation's truth table (bits 16..23 of its code): bit (P << 2 | S << 1 | D)
// is the result for pattern P, source S and destination D.
inline constexpr std::uint8_t kSrcCopy = 0xCC;
inline constexpr std::uint8_t kNotSrcCopy = 0x33;
inline constexpr std::uint8_t kPatCopy = 0xF0;
inline constexpr std::uint8_t kBlackness = 0x00;
inline constexpr std::uint8_t kWhiteness = 0xFF;
inline constexpr std::uint8_t kDstInvert = 0x55;
inline constexpr std::uint8_t kDstCopy = 0xAA;

inline bool rop_uses_source(std::uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
inline bool rop_uses_pattern(std::uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }
inline bool rop_uses_destination(std::uint8_t code) { return ((code >> 1) ^ code) & 0x55; }

// The ternary code that does what a binary raster operation (SetROP2, 1..16) does with the pen.
std::uint8_t rop3_of_rop2(int rop2);

// Applies a ternary operation bit by bit to 0xRRGGBB values.
std::uint32_t apply_rop3(std::uint8_t code, std::uint32_t pattern, std::uint32_t source, std::uint32_t destination);

// An 8 x 8 hatch brush tile (HS_HORIZONTAL .. HS_DIAGCROSS); the gaps are the background colour
// when `opaque`, otherwise transparent.
QImage hatch_image(std::uint32_t hatch, const QColor& color, bool opaque, const QColor& background);

// The pixels `pattern` puts on `area` when it is tiled from the image's origin: an area-sized
// image, for a pattern larger than the area it fills.
QImage pattern_over(const QImage& pattern, const QRect& area);

// A monochrome pattern (black for bit 0, white for bit 1) in the text and background colours.
QImage colour_monochrome(const QImage& pattern, const QColor& text, const QColor& background);

// Combines pixels of `target` inside `area` where `layer` (area-sized) is not transparent: the
// layer's colour is the pattern of a binary raster operation given as its ternary code.
void combine_pattern_layer(QImage& target, const QRect& area, const QImage& layer, std::uint8_t code);

// The same for a blit: where `source` (area-sized) is not transparent, its colour is S and
// `pattern` (area-sized, may be null: then `pattern_color`) is P. Undrawn destination pixels count
// as white, the colour the picture is shown on.
void combine_rop3(QImage& target, const QRect& area, const QImage& source, const QImage* pattern,
                  const QColor& pattern_color, std::uint8_t code);

}  // namespace playback
