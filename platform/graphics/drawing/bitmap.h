#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/drawing/color.h"
#include "platform/graphics/drawing/pixel_memory.h"

namespace gfx {

// Bit-field masks of a 16- or 32-bit bitmap (all zero for other depths).
struct BitFields {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    friend bool operator==(const BitFields&, const BitFields&) = default;
};

// The masks a 16- or 32-bit bitmap without explicit masks uses (5-5-5 and 8-8-8).
BitFields default_bit_fields(int bits_per_pixel);

enum class RowOrder { bottom_up, top_down };

// How the bitmap was stored in the file it came from, so that a save can keep it.
struct BmpOrigin {
    bool os2 = false;                    // 12-byte OS/2 info header, 3-byte colour entries
    bool bitfields = false;              // compression BI_BITFIELDS: the masks are written after the header
    std::uint32_t x_pels_per_meter = 0;  // the file's pixel densities, written back as read
    std::uint32_t y_pels_per_meter = 0;
    // The whole file as read when it was run-length compressed; dropped by the first drawing.
    std::shared_ptr<const std::vector<std::uint8_t>> rle_file;
};

using PixelBytes = std::vector<std::uint8_t, UninitAllocator<std::uint8_t>>;

// A device-independent bitmap in its own pixel format: 1, 4, 8, 16, 24 or 32 bits per pixel,
// rows padded to 4 bytes and kept in the row order of the file, exactly as a BMP file holds them.
// An empty bitmap (width or height 0) holds no pixels.
class TBitmap {
public:
    TBitmap() = default;
    // The pixel bytes are left uninitialised (fill() or the reader writes them); the caller has
    // checked that the size is sane (see stride_for).
    TBitmap(int width, int height, int bits_per_pixel, std::vector<TColor> palette = {}, BitFields masks = {},
            RowOrder order = RowOrder::bottom_up);

    bool empty() const { return width_ == 0 || height_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bits_per_pixel() const { return bits_per_pixel_; }
    RowOrder row_order() const { return order_; }
    std::size_t stride() const { return stride_; }
    const std::vector<TColor>& palette() const { return palette_; }
    const BitFields& masks() const { return masks_; }

    // All rows in stored order, stride() bytes each.
    std::span<std::uint8_t> pixels() { return {pixels_.data(), pixels_.size()}; }
    std::span<const std::uint8_t> pixels() const { return {pixels_.data(), pixels_.size()}; }
    // Row y counted from the top of the picture.
    std::uint8_t* row(int y) { return pixels_.data() + row_offset(y); }
    const std::uint8_t* row(int y) const { return pixels_.data() + row_offset(y); }

    // The raw value of a pixel: a colour index, or the packed 16/24/32-bit value (24-bit: 0xRRGGBB).
    std::uint32_t pixel(int x, int y) const;
    void set_pixel(int x, int y, std::uint32_t value);
    void fill(std::uint32_t value);

    // The colour a raw value shows (an index past a short colour table shows black).
    TColor color_of(std::uint32_t value) const;
    TColor pixel_color(int x, int y) const { return color_of(pixel(x, y)); }
    // The raw value that draws a colour: exact where the format or table holds it, otherwise the
    // nearest table colour (or the nearest the masks can express).
    std::uint32_t value_of(TColor color) const;

    BmpOrigin& origin() { return origin_; }
    const BmpOrigin& origin() const { return origin_; }
    // Called before pixels change: the bitmap no longer matches the file it was read from.
    void mark_modified() { origin_.rle_file.reset(); }

    // Bytes of a row of the given width, padded to 4 bytes (0 for a width too large to count);
    // callers multiply by the height and cap the product before they allocate.
    static std::uint64_t stride_for(std::uint64_t width, int bits_per_pixel);

private:
    std::size_t row_offset(int y) const {
        return (order_ == RowOrder::bottom_up ? std::size_t(height_ - 1 - y) : std::size_t(y)) * stride_;
    }

    int width_ = 0;
    int height_ = 0;
    int bits_per_pixel_ = 8;
    RowOrder order_ = RowOrder::bottom_up;
    std::size_t stride_ = 0;
    std::vector<TColor> palette_;
    BitFields masks_;
    PixelBytes pixels_;
    BmpOrigin origin_;
};

// The 256-colour table of the program's initial picture.
const std::vector<TColor>& initial_palette();
// The program's initial picture: 361 x 361, 8 bits per pixel, every pixel index 255 (white).
TBitmap make_initial_bitmap();
// A new bitmap of the given depth, every pixel white, with the usual table of that depth
// (1: black, white; 4: the 16 standard colours; 8: the initial picture's table).
TBitmap make_white_bitmap(int width, int height, int bits_per_pixel);

}  // namespace gfx
