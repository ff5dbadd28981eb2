#include <array>
#include <memory>
#include <optional>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/bitmap_files/dib.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/drawing/pixel_memory.h"

namespace gfx {

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;

// The file header places the DIB in the file. Its bfSize is not looked at: the file's own size
// is what bounds the bitmap.
DibLayout read_file_header(const ByteSource& source) {
    std::array<std::uint8_t, kFileHeaderSize> file_header{};
    source.read(0, file_header);
    if (file_header[0] != 'B' || file_header[1] != 'M') fail_invalid("no BM signature");
    const std::uint32_t off_bits = le32(file_header.data() + 10);

    DibLayout layout;
    layout.header_offset = kFileHeaderSize;
    if (off_bits != 0) layout.pixel_offset = off_bits;
    layout.end = source.size();
    return layout;
}

std::shared_ptr<std::vector<std::uint8_t>> read_whole(const ByteSource& source) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    bytes->reserve(static_cast<std::size_t>(source.size()));
    advise_huge_pages(bytes->data(), bytes->capacity());
    bytes->resize(static_cast<std::size_t>(source.size()));
    source.read(0, *bytes);
    return bytes;
}

}  // namespace

TBitmap read_bmp(const ByteSource& source) {
    if (source.size() == 0) return TBitmap();
    const DibLayout layout = read_file_header(source);
    DibHeader header = read_dib_header(source, layout);
    if (!header.run_length()) return read_dib_pixels(source, layout, std::move(header)).bitmap;

    // A run-length file is kept whole so that an unchanged picture can be saved as it was read.
    auto bytes = read_whole(source);
    TBitmap bitmap = read_dib_pixels(MemorySource(*bytes), layout, std::move(header)).bitmap;
    bitmap.origin().rle_file = std::move(bytes);
    return bitmap;
}

}  // namespace gfx
