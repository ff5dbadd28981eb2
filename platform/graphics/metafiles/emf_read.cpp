#include "platform/graphics/metafiles/emf_read.h"

#include "platform/graphics/byte_source.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/metafile_records.h"
#include "platform/graphics/metafiles/metafile_size.h"

namespace gfx {
namespace {

// The header record of the first EMF version; later versions only append fields.
constexpr std::uint32_t kEmfSmallestHeader = 88;

MetafileRect rect_at(const std::uint8_t* p) { return {le32s(p), le32s(p + 4), le32s(p + 8), le32s(p + 12)}; }

}  // namespace

bool looks_like_emf(std::span<const std::uint8_t> file) {
    return file.size() > kEmfShortestFile && le32(file.data()) == kEmrHeader &&
           le32(file.data() + kEmfSignatureOffset) == kEmfSignature;
}

void read_emf(std::span<const std::uint8_t> file, TMetafile& out) {
    const std::uint8_t* h = file.data();
    const std::uint32_t header_size = le32(h + 4);
    const std::uint32_t records_bytes = le32(h + 48);
    // nBytes is what the stream is read by: a file shorter than it ended early. Bytes after it
    // are not part of the metafile.
    if (records_bytes > file.size()) fail_truncated("EMF shorter than its nBytes");
    if (header_size < kEmfSmallestHeader || header_size % 4 != 0 || header_size > records_bytes)
        fail_invalid("EMF header record size");

    EmfHeader& e = out.emf;
    e.bounds = rect_at(h + 8);
    e.frame = rect_at(h + 24);
    e.records_bytes = records_bytes;
    e.handles = le16(h + 56);
    e.device_width_px = le32s(h + 72);
    e.device_height_px = le32s(h + 76);
    e.device_width_mm = le32s(h + 80);
    e.device_height_mm = le32s(h + 84);

    // The record count in the header is not trusted (writers are often one short); the chain of
    // sizes is what playback follows.
    walk_emf_records(file.first(records_bytes), [](const EmfRecord&) {});

    out.kind = MetafileKind::emf;
    out.width = shown_pixels(std::int64_t(e.frame.right) - e.frame.left, kHundredthsOfMmPerInch);
    out.height = shown_pixels(std::int64_t(e.frame.bottom) - e.frame.top, kHundredthsOfMmPerInch);
}

}  // namespace gfx
