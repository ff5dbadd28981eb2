#include "platform/graphics/icons/ico_image.h"

#include <array>
#include <span>

#include "platform/graphics/bitmap_files/dib.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/icons/png_read.h"

namespace gfx {

namespace {

constexpr std::size_t kPngSignatureBytes = 8;
// Enough of a PNG stream to hold its IHDR fields; enough of a DIB header to hold the bit count.
constexpr std::size_t kHeaderProbeBytes = 26;
constexpr std::uint32_t kCoreBitCountAt = 10;
constexpr std::uint32_t kInfoBitCountAt = 14;

bool entry_is_png(const ByteSource& source, const IconDirEntry& entry) {
    if (entry.bytes < kPngSignatureBytes) return false;
    std::array<std::uint8_t, kPngSignatureBytes> head;
    source.read(entry.offset, head);
    return is_png(head);
}

// The entry's bytes as one span: straight from memory when the source is, otherwise copied.
std::span<const std::uint8_t> entry_bytes(const ByteSource& source, const IconDirEntry& entry,
                                          std::vector<std::uint8_t>& copy) {
    if (const auto view = source.view()) return view->subspan(entry.offset, entry.bytes);
    copy.resize(entry.bytes);
    source.read(entry.offset, copy);
    return copy;
}

IconImage decode_png_image(const ByteSource& source, const IconDirEntry& entry) {
    std::vector<std::uint8_t> copy;
    return IconImage{read_png(entry_bytes(source, entry, copy)), {}};
}

// Whether a 32-bit image uses its top byte as alpha: some pixel's is not 0.
bool has_alpha(const TBitmap& bitmap) {
    if (bitmap.bits_per_pixel() != 32 || bitmap.masks() != default_bit_fields(32)) return false;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) >> 24) return true;
    return false;
}

IconImage decode_dib_image(const ByteSource& source, const IconDirEntry& entry) {
    const std::uint64_t end = std::uint64_t(entry.offset) + entry.bytes;
    DibResult dib = read_dib(
        source, DibLayout{.header_offset = entry.offset, .pixel_offset = std::nullopt, .end = end, .icon_image = true});
    const TBitmap& colors = dib.bitmap;
    if (colors.empty()) fail_invalid("icon: empty image");
    const int width = colors.width(), height = colors.height();

    // The AND mask: 1 bit a pixel, rows padded to 4 bytes, in the colour rows' order.
    const std::uint64_t mask_stride = TBitmap::stride_for(std::uint64_t(width), 1);
    const std::uint64_t mask_bytes = mask_stride * std::uint64_t(height);
    if (dib.pixels_end > end || mask_bytes > end - dib.pixels_end) fail_invalid("icon: AND mask missing");
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(mask_bytes));
    source.read(dib.pixels_end, mask);
    auto mask_row = [&](int y) {
        const int stored = colors.row_order() == RowOrder::bottom_up ? height - 1 - y : y;
        return mask.data() + std::size_t(stored) * std::size_t(mask_stride);
    };

    IconImage image{RgbaImage(width, height), {}};
    if (has_alpha(colors)) {
        // An alpha channel rules; the mask is only for displays without alpha.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.shown.at(x, y) = colors.pixel(x, y);
        return image;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* and_bits = mask_row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = colors.pixel_color(x, y).rgb();
            const bool masked = (and_bits[x >> 3] >> (7 - (x & 7))) & 1;
            if (!masked) {
                image.shown.at(x, y) = 0xFF000000u | rgb;
                continue;
            }
            image.shown.at(x, y) = rgb;
            if (rgb != 0) {
                if (image.invert_mask.empty()) image.invert_mask.assign(std::size_t(width) * std::size_t(height), 0);
                image.invert_mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
            }
        }
    }
    return image;
}

}  // namespace

int icon_image_depth(const ByteSource& source, const IconDirEntry& entry) {
    try {
        std::array<std::uint8_t, kHeaderProbeBytes> head{};
        const std::size_t have = std::min<std::size_t>(head.size(), entry.bytes);
        source.read(entry.offset, std::span(head).first(have));
        if (is_png(std::span(head).first(have))) return read_png_header(std::span(head).first(have)).bits_per_pixel();
        if (have < kInfoBitCountAt + 2) return 0;
        const std::uint32_t header_size = le32(head.data());
        return le16(head.data() + (header_size == kDibCoreHeader ? kCoreBitCountAt : kInfoBitCountAt));
    } catch (const DecodeError&) {
        return 0;
    }
}

IconImage decode_icon_image(const ByteSource& source, const IconDirEntry& entry) {
    try {
        if (entry_is_png(source, entry)) return decode_png_image(source, entry);
        return decode_dib_image(source, entry);
    } catch (const DecodeError&) {
        // Inside an entry, data that ends early is as much a broken image as bad values.
        fail_invalid("icon: image cannot be decoded");
    }
}

}  // namespace gfx
