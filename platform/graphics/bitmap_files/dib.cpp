#include "platform/graphics/bitmap_files/dib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/graphics/bitmap_files/dib_limits.h"
#include "platform/graphics/bitmap_files/dib_rle.h"
#include "platform/graphics/errors.h"

namespace gfx {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Fields past the 124 bytes of the longest header (colour space, profile) play no part here.
constexpr std::uint32_t kLongestHeaderRead = 124;

enum Compression : std::uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_ALPHABITFIELDS = 6,
};

struct InfoHeader {
    bool os2 = false;
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top-down
    std::uint32_t bpp = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t size_image = 0;
    std::uint32_t colors_used = 0;
    std::uint32_t x_pels_per_meter = 0;
    std::uint32_t y_pels_per_meter = 0;
    BitFields masks;
    bool masks_in_header = false;
};

// Reads [offset, offset + out.size()) of the container, failing as truncated past its end.
void read_within(const ByteSource& source, const DibLayout& layout, std::uint64_t offset,
                 std::span<std::uint8_t> out) {
    if (offset > layout.end || out.size() > layout.end - offset) fail_truncated("past the container");
    source.read(offset, out);
}

InfoHeader read_info_header(const ByteSource& source, const DibLayout& layout) {
    std::array<std::uint8_t, kLongestHeaderRead> h{};
    read_within(source, layout, layout.header_offset, std::span(h).first(4));
    InfoHeader info;
    info.size = le32(h.data());
    if (info.size == kCoreHeaderSize) {
        read_within(source, layout, layout.header_offset, std::span(h).first(kCoreHeaderSize));
        info.os2 = true;
        info.width = le16(h.data() + 4);
        info.height = le16(h.data() + 6);
        if (le16(h.data() + 8) != 1) fail_invalid("planes");
        info.bpp = le16(h.data() + 10);
        return info;
    }
    if (info.size < kInfoHeaderSize) fail_invalid("info header size");
    // The whole header must be there, even the parts that are not looked at.
    if (layout.header_offset > layout.end || info.size > layout.end - layout.header_offset)
        fail_truncated("info header");
    const std::uint32_t used = std::min(info.size, kLongestHeaderRead);
    read_within(source, layout, layout.header_offset, std::span(h).first(used));
    info.width = le32s(h.data() + 4);
    info.height = le32s(h.data() + 8);
    if (le16(h.data() + 12) != 1) fail_invalid("planes");
    info.bpp = le16(h.data() + 14);
    info.compression = le32(h.data() + 16);
    info.size_image = le32(h.data() + 20);
    info.x_pels_per_meter = le32(h.data() + 24);
    info.y_pels_per_meter = le32(h.data() + 28);
    info.colors_used = le32(h.data() + 32);
    if (used >= 52) {
        info.masks = {le32(h.data() + 40), le32(h.data() + 44), le32(h.data() + 48), 0};
        info.masks_in_header = true;
    }
    if (used >= 56) info.masks.alpha = le32(h.data() + 52);
    return info;
}

void check_format(const InfoHeader& info) {
    switch (info.bpp) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: fail_invalid("bits per pixel");
    }
    switch (info.compression) {
        case BI_RGB: break;
        case BI_RLE8:
            if (info.bpp != 8) fail_invalid("RLE8 needs 8 bits per pixel");
            break;
        case BI_RLE4:
            if (info.bpp != 4) fail_invalid("RLE4 needs 4 bits per pixel");
            break;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS:
            if (info.bpp != 16 && info.bpp != 32) fail_invalid("bit fields need 16 or 32 bits per pixel");
            break;
        default: fail_invalid("compression");
    }
    if (info.width < 0) fail_invalid("negative width");
    if (info.height < 0 && (info.compression == BI_RLE8 || info.compression == BI_RLE4))
        fail_invalid("top-down run-length data");
    if (info.width > kMaxDibDimension || info.height > kMaxDibDimension || -info.height > kMaxDibDimension)
        fail_invalid("dimension too large");
}

}  // namespace

DibResult read_dib(const ByteSource& source, const DibLayout& layout) {
    InfoHeader info = read_info_header(source, layout);
    check_format(info);

    std::uint64_t next = layout.header_offset + info.size;
    const bool bitfields = info.compression == BI_BITFIELDS || info.compression == BI_ALPHABITFIELDS;
    if (bitfields && !info.masks_in_header) {
        const std::size_t count = info.compression == BI_ALPHABITFIELDS ? 4 : 3;
        std::array<std::uint8_t, 16> m{};
        read_within(source, layout, next, std::span(m).first(count * 4));
        info.masks = {le32(m.data()), le32(m.data() + 4), le32(m.data() + 8), count == 4 ? le32(m.data() + 12) : 0};
        next += count * 4;
    }
    if (!bitfields) info.masks = {};

    const RowOrder order = info.height < 0 ? RowOrder::top_down : RowOrder::bottom_up;
    const std::int64_t height = info.height < 0 ? -info.height : info.height;
    const std::int64_t image_height = layout.icon_image ? height / 2 : height;

    // The colour table: clrUsed entries (all the depth can index when 0), never more than the
    // depth can index, and in a file no more than fit before the pixel rows.
    std::vector<TColor> palette;
    if (info.bpp <= 8) {
        const std::uint64_t full = std::uint64_t(1) << info.bpp;
        std::uint64_t count = info.colors_used == 0 ? full : std::min<std::uint64_t>(info.colors_used, full);
        const std::uint64_t entry = info.os2 ? 3 : 4;
        if (layout.pixel_offset) {
            if (*layout.pixel_offset < next) fail_invalid("pixel rows overlap the header");
            count = std::min(count, (*layout.pixel_offset - next) / entry);
        }
        std::vector<std::uint8_t> table(std::size_t(count * entry));
        read_within(source, layout, next, table);
        palette.resize(std::size_t(count));
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::uint8_t* e = table.data() + i * entry;
            palette[i] = {e[2], e[1], e[0]};
        }
        // Without a pixel offset the rows follow the table as declared, even a longer one.
        const std::uint64_t declared = info.colors_used == 0 ? full : info.colors_used;
        next += (layout.pixel_offset ? count : declared) * entry;
    } else if (!layout.pixel_offset && !bitfields && info.colors_used != 0) {
        // A table beside direct colours is only there to skip.
        next += std::uint64_t(info.colors_used) * 4;
    }
    std::uint64_t pixel_offset = layout.pixel_offset ? *layout.pixel_offset : next;
    if (layout.pixel_offset && pixel_offset < next) fail_invalid("pixel rows overlap the header");

    const std::uint64_t stride = TBitmap::stride_for(std::uint64_t(info.width), int(info.bpp));
    const std::uint64_t pixel_bytes = stride * std::uint64_t(image_height);
    if (pixel_bytes > kMaxDibPixelBytes) fail_invalid("pixel block too large");

    DibResult result;
    if (info.width == 0 || image_height == 0) {
        result.bitmap = TBitmap(0, 0, int(info.bpp), std::move(palette), info.masks, order);
        result.pixels_end = pixel_offset;
    } else if (info.compression == BI_RLE8 || info.compression == BI_RLE4) {
        if (pixel_offset > layout.end) fail_truncated("pixel offset past the end");
        std::uint64_t available = layout.end - pixel_offset;
        if (info.size_image != 0) {
            if (info.size_image > available) fail_truncated("run-length data cut short");
            available = info.size_image;
        }
        if (!rle_can_fill(pixel_bytes, available)) fail_invalid("run-length data too short for the image size");
        // Run-length data already in memory is decoded where it lies.
        std::vector<std::uint8_t> storage;
        std::span<const std::uint8_t> packed;
        const auto* memory = dynamic_cast<const MemorySource*>(&source);
        if (memory && pixel_offset + available <= memory->bytes().size()) {
            packed = memory->bytes().subspan(std::size_t(pixel_offset), std::size_t(available));
        } else {
            storage.resize(static_cast<std::size_t>(available));
            read_within(source, layout, pixel_offset, storage);
            packed = storage;
        }
        result.bitmap = TBitmap(int(info.width), int(image_height), int(info.bpp), std::move(palette), {}, order);
        decode_rle(packed, info.compression == BI_RLE4, result.bitmap);
        result.pixels_end = pixel_offset + available;
    } else {
        // The rows must all be in the file before room is made for them.
        if (pixel_offset > layout.end || pixel_bytes > layout.end - pixel_offset) fail_truncated("pixel rows cut short");
        result.bitmap = TBitmap(int(info.width), int(image_height), int(info.bpp), std::move(palette), info.masks, order);
        read_within(source, layout, pixel_offset, result.bitmap.pixels());
        result.pixels_end = pixel_offset + pixel_bytes;
    }
    result.bitmap.origin().os2 = info.os2;
    result.bitmap.origin().bitfields = bitfields;
    result.bitmap.origin().x_pels_per_meter = info.x_pels_per_meter;
    result.bitmap.origin().y_pels_per_meter = info.y_pels_per_meter;
    return result;
}

}  // namespace gfx
