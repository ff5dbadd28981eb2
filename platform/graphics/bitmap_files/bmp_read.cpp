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
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;

// Whether the info header says run-length data (read as far as the bytes go; read_dib judges it).
bool is_run_length(const ByteSource& source) {
    if (source.size() < kFileHeaderSize + 20) return false;
    std::array<std::uint8_t, 20> h{};
    source.read(kFileHeaderSize, h);
    if (le32(h.data()) < 40) return false;
    const std::uint32_t compression = le32(h.data() + 16);
    return compression == kCompressionRle8 || compression == kCompressionRle4;
}

}  // namespace

TBitmap read_bmp(const ByteSource& source) {
    if (source.size() == 0) return TBitmap();
    std::array<std::uint8_t, kFileHeaderSize> file_header{};
    source.read(0, file_header);
    if (file_header[0] != 'B' || file_header[1] != 'M') fail_invalid("no BM signature");
    const std::uint32_t off_bits = le32(file_header.data() + 10);

    DibLayout layout;
    layout.header_offset = kFileHeaderSize;
    if (off_bits != 0) layout.pixel_offset = off_bits;
    layout.end = source.size();

    if (!is_run_length(source)) return read_dib(source, layout).bitmap;

    // A run-length file is kept whole so that an unchanged picture can be saved as it was read.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    bytes->reserve(static_cast<std::size_t>(source.size()));
    advise_huge_pages(bytes->data(), bytes->capacity());
    bytes->resize(static_cast<std::size_t>(source.size()));
    source.read(0, *bytes);
    TBitmap bitmap = read_dib(MemorySource(*bytes), layout).bitmap;
    bitmap.origin().rle_file = std::move(bytes);
    return bitmap;
}

}  // namespace gfx
