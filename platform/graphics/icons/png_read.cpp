#include "platform/graphics/icons/png_read.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/graphics/errors.h"

namespace gfx {

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are filled as B, G, R, A bytes");

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kSignatureBytes = sizeof kSignature;
// Signature, then the IHDR chunk's length and type, then width, height, bit depth and colour type.
constexpr std::size_t kIhdrFieldsEnd = kSignatureBytes + 8 + 10;
constexpr std::uint32_t kIhdrLength = 13;
constexpr std::uint32_t kMaxPngDimension = 0x7FFFFFFF;  // the PNG format's own limit
// Deflate turns one compressed byte into at most 1032 (a 258-byte match takes two bits at the
// least, four to the byte), so a stream too short for its rows is refused before room is made
// for them.
constexpr std::uint64_t kMaxDeflateExpansion = 1032;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool valid_depth(int color_type, int bit_depth) {
    switch (color_type) {
        case 0: return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8 || bit_depth == 16;
        case 3: return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8;
        case 2:
        case 4:
        case 6: return bit_depth == 8 || bit_depth == 16;
    }
    return false;
}

struct ReadCursor {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void read_from_cursor(png_structp png, png_bytep out, std::size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (length > cursor->size - cursor->pos) png_error(png, "data ends early");
    std::memcpy(out, cursor->data + cursor->pos, length);
    cursor->pos += length;
}

void ignore_warning(png_structp, png_const_charp) {}
[[noreturn]] void jump_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng reports errors by longjmp: this function holds the jump target and nothing whose
// destructor a jump would skip; the caller owns the output buffers.
bool decode_into(png_structp png, png_infop info, ReadCursor* cursor, png_bytep* rows, std::uint32_t width,
                 std::uint32_t height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, cursor, read_from_cursor);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    // libpng makes room for a chunk as its length field says before reading it: no chunk, nor
    // any text decompressed from one, can be larger than the stream's bytes allow.
    png_set_chunk_malloc_max(png, png_alloc_size_t(kMaxDeflateExpansion * cursor->size));
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height) return false;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) return false;
    png_read_image(png, rows);
    return true;
}

// libpng makes room for an ancillary chunk as its length field says before reading its data. The
// chunks it reads (those before the image data) must lie within the stream, as they would have to
// for the read to succeed anyway.
bool chunks_before_image_data_fit(std::span<const std::uint8_t> bytes) {
    std::size_t pos = kSignatureBytes;
    while (bytes.size() - pos >= 8) {
        const std::uint64_t length = be32(bytes.data() + pos);
        if (std::memcmp(bytes.data() + pos + 4, "IDAT", 4) == 0) return true;
        if (length + 12 > bytes.size() - pos) return false;
        pos += std::size_t(length) + 12;
    }
    return true;
}

}  // namespace

int PngHeader::bits_per_pixel() const {
    switch (color_type) {
        case 2: return 3 * bit_depth;
        case 4: return 2 * bit_depth;
        case 6: return 4 * bit_depth;
    }
    return bit_depth;
}

bool is_png(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSignatureBytes && std::memcmp(bytes.data(), kSignature, kSignatureBytes) == 0;
}

PngHeader read_png_header(std::span<const std::uint8_t> bytes) {
    if (!is_png(bytes) || bytes.size() < kIhdrFieldsEnd) fail_invalid("png: no header");
    const std::uint8_t* chunk = bytes.data() + kSignatureBytes;
    if (be32(chunk) != kIhdrLength || std::memcmp(chunk + 4, "IHDR", 4) != 0) fail_invalid("png: IHDR first");
    PngHeader header;
    header.width = be32(chunk + 8);
    header.height = be32(chunk + 12);
    header.bit_depth = chunk[16];
    header.color_type = chunk[17];
    if (header.width == 0 || header.height == 0 || header.width > kMaxPngDimension || header.height > kMaxPngDimension)
        fail_invalid("png: size");
    if (!valid_depth(header.color_type, header.bit_depth)) fail_invalid("png: depth");
    return header;
}

RgbaImage read_png(std::span<const std::uint8_t> bytes) {
    const PngHeader header = read_png_header(bytes);
    if (header.width > kMaxPngSide || header.height > kMaxPngSide) fail_invalid("png: too large");
    const std::uint64_t row_bytes = 1 + (std::uint64_t(header.width) * std::uint64_t(header.bits_per_pixel()) + 7) / 8;
    if (row_bytes * header.height > kMaxDeflateExpansion * bytes.size())
        fail_invalid("png: stream too short for its size");
    if (!chunks_before_image_data_fit(bytes)) fail_invalid("png: chunk longer than the stream");

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
    if (!png) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::bad_alloc();
    }

    bool decoded = false;
    RgbaImage image;
    try {
        image = RgbaImage(int(header.width), int(header.height));
        std::vector<png_bytep> rows(header.height);
        for (std::uint32_t y = 0; y < header.height; ++y) rows[y] = reinterpret_cast<png_bytep>(&image.at(0, int(y)));
        ReadCursor cursor{bytes.data(), bytes.size(), 0};
        decoded = decode_into(png, info, &cursor, rows.data(), header.width, header.height);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) fail_invalid("png: damaged stream");
    return image;
}

}  // namespace gfx
