#include "platform/graphics/icons/ico_directory.h"

#include <array>

#include "platform/graphics/errors.h"

namespace gfx {

namespace {

constexpr std::uint64_t kHeaderBytes = 6;
constexpr std::uint64_t kEntryBytes = 16;
constexpr int kFullSide = 256;  // a size byte of 0 in an entry
// Type word 1 is an icon; 0 is what the old resource compiler wrote for stock icons and is read
// the same way. 2 is a cursor.
constexpr std::uint16_t kStockIconType = 0;
constexpr std::uint16_t kIconType = 1;

int side(std::uint8_t stored) { return stored == 0 ? kFullSide : stored; }

}  // namespace

std::vector<IconDirEntry> read_icon_directory(const ByteSource& source) {
    std::array<std::uint8_t, kHeaderBytes> header;
    source.read(0, header);
    const std::uint16_t type = le16(header.data() + 2);
    const std::uint16_t count = le16(header.data() + 4);
    if (type != kStockIconType && type != kIconType) fail_invalid("icon: not an icon type");
    if (count == 0) fail_invalid("icon: no images");

    const std::uint64_t directory_bytes = std::uint64_t(count) * kEntryBytes;
    if (source.size() - kHeaderBytes < directory_bytes) fail_truncated("icon: directory cut short");
    std::vector<std::uint8_t> raw(directory_bytes);
    source.read(kHeaderBytes, raw);

    std::vector<IconDirEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw.data() + i * kEntryBytes;
        IconDirEntry& e = entries[i];
        e.width = side(p[0]);
        e.height = side(p[1]);
        e.color_count = p[2];
        e.planes = le16(p + 4);
        e.bit_count = le16(p + 6);
        e.bytes = le32(p + 8);
        e.offset = le32(p + 12);
        if (std::uint64_t(e.offset) + e.bytes > source.size()) fail_invalid("icon: image outside the file");
    }
    return entries;
}

}  // namespace gfx
