#include "platform/graphics/metafiles/wmf_read.h"

#include "platform/graphics/byte_source.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/metafile_records.h"
#include "platform/graphics/metafiles/metafile_size.h"

namespace gfx {
namespace {

constexpr std::uint16_t kMemoryMetafile = 1;
constexpr std::uint16_t kDiskMetafile = 2;

}  // namespace

std::uint16_t placeable_checksum(const std::uint8_t* header) {
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= le16(header + 2 * i);
    return sum;
}

void read_placeable_wmf(std::span<const std::uint8_t> file, TMetafile& out) {
    if (file.size() < kPlaceableHeaderBytes) fail_truncated("placeable header cut off");
    const std::uint8_t* p = file.data();
    if (le32(p) != kPlaceableKey) fail_invalid("no placeable key");
    if (le16(p + 20) != placeable_checksum(p)) fail_invalid("placeable checksum");

    PlaceableWmfHeader& w = out.wmf;
    w.bounding_box = {le16s(p + 6), le16s(p + 8), le16s(p + 10), le16s(p + 12)};
    w.units_per_inch = le16(p + 14);
    if (w.units_per_inch == 0) fail_invalid("zero units per inch");

    // What follows the placeable header is handed over whole; from here on damage makes the
    // metafile invalid rather than short.
    const std::span<const std::uint8_t> rest = file.subspan(kPlaceableHeaderBytes);
    if (rest.size() < kWmfHeaderBytes) fail_invalid("META_HEADER cut off");
    const std::uint16_t type = le16(rest.data());
    if (type != kMemoryMetafile && type != kDiskMetafile) fail_invalid("META_HEADER type");
    if (le16(rest.data() + 2) != kWmfHeaderWords) fail_invalid("META_HEADER size");
    w.objects = le16(rest.data() + 10);
    w.records_offset = kPlaceableHeaderBytes + kWmfHeaderBytes;

    // The header's size field is not trusted: some writers count the placeable header in it.
    // Bytes after the EOF record are ignored.
    walk_wmf_records(file.subspan(w.records_offset), [](const WmfRecord&) {});

    out.kind = MetafileKind::placeable_wmf;
    const MetafileRect& b = w.bounding_box;
    out.width = shown_pixels(std::int64_t(b.right) - b.left, w.units_per_inch);
    out.height = shown_pixels(std::int64_t(b.bottom) - b.top, w.units_per_inch);
}

}  // namespace gfx
