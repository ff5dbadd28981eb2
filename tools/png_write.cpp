/*
 * Encodes an image as a PNG held in memory. encode_png owns the libpng structs and both buffers;
 * write_rows takes libpng through header, rows and end, in that order, while append_to_vector
 * collects the bytes it hands over. Whether write_rows returns or throws, encode_png destroys the
 * structs before it leaves.
 */
#include "tools/png_write.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace tools {

namespace {

void append_to_vector(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// libpng reports a failure by a long jump; the only failure encoding into memory can meet is
// running out of it.
void write_rows(png_structp png, png_infop info, const gfx::RgbaImage& image, std::vector<std::uint8_t>& out,
                std::vector<png_byte>& row) {
    // A libpng failure in a call below returns here a second time with a nonzero value and becomes
    // an exception. The vectors belong to the caller, so the jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(png))) throw std::bad_alloc();
    png_set_write_fn(png, &out, append_to_vector, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t c = image.at(x, y);
            // Red sits in bits 16 to 23, so 0xFF112233 is stored as the bytes 11, 22, 33.
            row[3 * std::size_t(x)] = png_byte(c >> 16);
            row[3 * std::size_t(x) + 1] = png_byte(c >> 8);
            row[3 * std::size_t(x) + 2] = png_byte(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
}

}  // namespace

std::vector<std::uint8_t> encode_png(const gfx::RgbaImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> out;
    std::vector<png_byte> row(3 * std::size_t(image.width));
    try {
        write_rows(png, info, image, out, row);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace tools
