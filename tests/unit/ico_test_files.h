#pragma once

// Small icon files built field by field for the icon tests.

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "test_bytes.h"

namespace ico_test {

using test_bytes::Bytes;

// One image of an icon file: its directory fields and its bytes.
struct Image {
    std::uint8_t width = 0;  // 0 stands for 256
    std::uint8_t height = 0;
    std::uint16_t bit_count = 0;
    std::vector<std::uint8_t> data;
};

// The 6-byte header, one 16-byte entry per image, then the images in order.
inline std::vector<std::uint8_t> icon_file(const std::vector<Image>& images, std::uint16_t type = 1) {
    Bytes b;
    b.u16(0).u16(type).u16(std::uint16_t(images.size()));  // reserved, type, count
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (const Image& i : images) {
        b.u8(i.width).u8(i.height);                       // width, height
        b.u8(0).u8(0);                                    // colour count, reserved
        b.u16(1).u16(i.bit_count);                        // planes, bits per pixel
        b.u32(std::uint32_t(i.data.size())).u32(offset);  // bytes, offset
        offset += std::uint32_t(i.data.size());
    }
    for (const Image& i : images) b.append(i.data);
    return b.v;
}

// A 40-byte BITMAPINFOHEADER of an icon image: the height counts colour rows and mask rows.
inline Bytes dib_header(std::int32_t width, std::int32_t height, std::uint16_t bpp) {
    Bytes b;
    b.u32(40).u32(std::uint32_t(width)).u32(std::uint32_t(2 * height));  // size, width, 2 x height
    b.u16(1).u16(bpp);                                                   // planes, bits per pixel
    b.u32(0).u32(0);                                                     // BI_RGB, size of image
    b.u32(0).u32(0).u32(0).u32(0);  // pixels per metre x and y, colours used, colours important
    return b;
}

// A PNG stream of straight-alpha RGBA (or RGB) pixels written by libpng.
inline std::vector<std::uint8_t> png_stream(int width, int height, const std::vector<std::uint8_t>& samples,
                                            bool with_alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, samples.data(), 0, nullptr))
        throw std::runtime_error("png size");
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr))
        throw std::runtime_error("png write");
    out.resize(size);
    return out;
}

// A PNG stream of colour type 3: one index a pixel into `palette` (R, G, B per entry).
inline std::vector<std::uint8_t> png_palette_stream(int width, int height, const std::vector<std::uint8_t>& indices,
                                                    const std::vector<std::uint8_t>& palette) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = std::uint32_t(palette.size() / 3);
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, indices.data(), 0, palette.data()))
        throw std::runtime_error("png size");
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, indices.data(), 0, palette.data()))
        throw std::runtime_error("png write");
    out.resize(size);
    return out;
}

}  // namespace ico_test
