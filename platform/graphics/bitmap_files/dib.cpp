#include "platform/graphics/bitmap_files/dib.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/graphics/bitmap_files/dib_limits.h"
#include "platform/graphics/bitmap_files/dib_rle.h"
#include "platform/graphics/errors.h"

namespace gfx {

namespace {

enum Compression : std::uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_ALPHABITFIELDS = 6,
};

bool is_bit_fields(std::uint32_t compression) {
    return compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
}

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
void read_within(const ByteSource& source, const DibLayout& layout, std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > layout.end || out.size() > layout.end - offset) fail_truncated("past the container");
    source.read(offset, out);
}

void check_format(const InfoHeader& info) {
    switch (info.bpp) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: break;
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

// The info header, its fields checked against each other.
InfoHeader read_info_header(const ByteSource& source, const DibLayout& layout) {
    std::array<std::uint8_t, kDibV5Header> h{};
    read_within(source, layout, layout.header_offset, std::span(h).first(4));
    InfoHeader info;
    info.size = le32(h.data());
    if (info.size == kDibCoreHeader) {
        read_within(source, layout, layout.header_offset, std::span(h).first(kDibCoreHeader));
        info.os2 = true;
        info.width = le16(h.data() + 4);
        info.height = le16(h.data() + 6);
        if (le16(h.data() + 8) != 1) fail_invalid("planes");
        info.bpp = le16(h.data() + 10);
        check_format(info);
        return info;
    }
    if (info.size < kDibInfoHeader) fail_invalid("info header size");
    // The whole header must be there, even the parts that are not looked at.
    if (layout.header_offset > layout.end || info.size > layout.end - layout.header_offset)
        fail_truncated("info header");
    const std::uint32_t used = std::min<std::uint32_t>(info.size, kDibV5Header);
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
    if (used >= kDibV2Header) {
        info.masks = {le32(h.data() + 40), le32(h.data() + 44), le32(h.data() + 48), 0};
        info.masks_in_header = true;
    }
    if (used >= kDibV3Header) info.masks.alpha = le32(h.data() + 52);
    check_format(info);
    return info;
}

struct Masks {
    BitFields fields;
    std::uint64_t end = 0;  // the colour table starts here
};

// The masks of bit-field pixels, in the header when it is long enough to hold them,
// otherwise right after it (three, or four with alpha). Other pixels have none.
Masks read_masks(const ByteSource& source, const DibLayout& layout, const InfoHeader& info) {
    Masks masks{{}, layout.header_offset + info.size};
    if (!is_bit_fields(info.compression)) return masks;
    if (info.masks_in_header) {
        masks.fields = info.masks;
        return masks;
    }
    const std::size_t count = info.compression == BI_ALPHABITFIELDS ? 4 : 3;
    std::array<std::uint8_t, 16> m{};
    read_within(source, layout, masks.end, std::span(m).first(count * 4));
    masks.fields = {le32(m.data()), le32(m.data() + 4), le32(m.data() + 8), count == 4 ? le32(m.data() + 12) : 0};
    masks.end += count * 4;
    return masks;
}

struct ColorTable {
    std::vector<TColor> colors;
    std::uint64_t end = 0;  // the table's end as declared: the rows start there unless placed elsewhere
};

// The colour table: clrUsed entries (all the depth can index when 0), never more than the
// depth can index, and in a file no more than fit before the pixel rows.
ColorTable read_color_table(const ByteSource& source, const DibLayout& layout, const InfoHeader& info,
                            std::uint64_t start) {
    if (layout.pixel_offset && *layout.pixel_offset < start) fail_invalid("pixel rows overlap the header");
    if (info.bpp > 8) {
        // A table beside direct colours is only there to skip.
        const std::uint64_t skipped = is_bit_fields(info.compression) ? 0 : info.colors_used;
        return {{}, start + skipped * 4};
    }
    const std::uint64_t full = std::uint64_t(1) << info.bpp;
    std::uint64_t count = info.colors_used == 0 ? full : std::min<std::uint64_t>(info.colors_used, full);
    const std::uint64_t entry = info.os2 ? 3 : 4;
    if (layout.pixel_offset) count = std::min(count, (*layout.pixel_offset - start) / entry);
    std::vector<std::uint8_t> bytes(std::size_t(count * entry));
    read_within(source, layout, start, bytes);
    ColorTable table;
    table.colors.resize(std::size_t(count));
    for (std::size_t i = 0; i < table.colors.size(); ++i) {
        const std::uint8_t* e = bytes.data() + i * entry;
        table.colors[i] = {e[2], e[1], e[0]};
    }
    // Rows that follow the table follow it as declared, even a longer one.
    const std::uint64_t declared = info.colors_used == 0 ? full : info.colors_used;
    table.end = start + declared * entry;
    return table;
}

std::int64_t image_height(const DibLayout& layout, const InfoHeader& info) {
    const std::int64_t rows = info.height < 0 ? -info.height : info.height;
    return layout.icon_image ? rows / 2 : rows;
}

struct PixelBlock {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;  // unpacked, with the rows' padding
};

// Where the pixel rows are and how many bytes they take unpacked.
PixelBlock place_pixels(const DibLayout& layout, const InfoHeader& info, std::uint64_t table_end) {
    const std::uint64_t stride = TBitmap::stride_for(std::uint64_t(info.width), int(info.bpp));
    const std::uint64_t bytes = stride * std::uint64_t(image_height(layout, info));
    if (bytes > kMaxDibPixelBytes) fail_invalid("pixel block too large");
    return {layout.pixel_offset.value_or(table_end), bytes};
}

// Run-length data: as long as biSizeImage says, or up to the container's end.
DibResult read_run_length_rows(const ByteSource& source, const DibLayout& layout, DibHeader& header) {
    if (header.pixel_offset > layout.end) fail_truncated("pixel offset past the end");
    std::uint64_t available = layout.end - header.pixel_offset;
    if (header.size_image != 0) {
        if (header.size_image > available) fail_truncated("run-length data cut short");
        available = header.size_image;
    }
    if (!rle_can_fill(header.pixel_bytes, available)) fail_invalid("run-length data too short for the image size");
    // Run-length data already in memory is decoded where it lies.
    std::vector<std::uint8_t> storage;
    std::span<const std::uint8_t> packed;
    const auto view = source.view();
    if (view && header.pixel_offset + available <= view->size()) {
        packed = view->subspan(std::size_t(header.pixel_offset), std::size_t(available));
    } else {
        storage.resize(static_cast<std::size_t>(available));
        read_within(source, layout, header.pixel_offset, storage);
        packed = storage;
    }
    DibResult result;
    result.bitmap = TBitmap(header.width, header.height, header.bits_per_pixel, std::move(header.palette), header.masks,
                            header.order);
    decode_rle(packed, header.compression == BI_RLE4, result.bitmap);
    result.pixels_end = header.pixel_offset + available;
    return result;
}

// Uncompressed rows: all of them must be in the container before room is made for them.
DibResult read_rows(const ByteSource& source, const DibLayout& layout, DibHeader& header) {
    if (header.pixel_offset > layout.end || header.pixel_bytes > layout.end - header.pixel_offset)
        fail_truncated("pixel rows cut short");
    DibResult result;
    result.bitmap = TBitmap(header.width, header.height, header.bits_per_pixel, std::move(header.palette), header.masks,
                            header.order);
    read_within(source, layout, header.pixel_offset, result.bitmap.pixels());
    result.pixels_end = header.pixel_offset + header.pixel_bytes;
    return result;
}

}  // namespace

bool DibHeader::run_length() const { return compression == BI_RLE8 || compression == BI_RLE4; }

DibHeader read_dib_header(const ByteSource& source, const DibLayout& layout) {
    const InfoHeader info = read_info_header(source, layout);
    const Masks masks = read_masks(source, layout, info);
    ColorTable table = read_color_table(source, layout, info, masks.end);
    const PixelBlock pixels = place_pixels(layout, info, table.end);
    DibHeader header;
    header.width = int(info.width);
    header.height = int(image_height(layout, info));
    header.order = info.height < 0 ? RowOrder::top_down : RowOrder::bottom_up;
    header.bits_per_pixel = int(info.bpp);
    header.compression = info.compression;
    header.size_image = info.size_image;
    header.masks = masks.fields;
    header.palette = std::move(table.colors);
    header.pixel_offset = pixels.offset;
    header.pixel_bytes = pixels.bytes;
    header.origin.os2 = info.os2;
    header.origin.bitfields = is_bit_fields(info.compression);
    header.origin.x_pels_per_meter = info.x_pels_per_meter;
    header.origin.y_pels_per_meter = info.y_pels_per_meter;
    return header;
}

DibResult read_dib_pixels(const ByteSource& source, const DibLayout& layout, DibHeader header) {
    DibResult result;
    if (header.width == 0 || header.height == 0) {
        result.bitmap = TBitmap(0, 0, header.bits_per_pixel, std::move(header.palette), header.masks, header.order);
        result.pixels_end = header.pixel_offset;
    } else if (header.run_length()) {
        result = read_run_length_rows(source, layout, header);
    } else {
        result = read_rows(source, layout, header);
    }
    result.bitmap.origin() = header.origin;
    return result;
}

DibResult read_dib(const ByteSource& source, const DibLayout& layout) {
    return read_dib_pixels(source, layout, read_dib_header(source, layout));
}

}  // namespace gfx
