#include "platform/graphics/metafiles/metafile_file.h"

#include "platform/graphics/metafiles/emf_read.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/wmf_read.h"

namespace gfx {
namespace {

// Larger files are refused before they are read into memory.
constexpr std::uint64_t kLargestMetafileFile = std::uint64_t(1) << 30;

}  // namespace

TMetafile read_metafile(const ByteSource& source) {
    if (source.size() > kLargestMetafileFile) fail_invalid("metafile file too large");
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t(source.size()));
    source.read(0, *bytes);

    TMetafile m;
    if (looks_like_emf(*bytes)) read_emf(*bytes, m);
    else read_placeable_wmf(*bytes, m);
    m.file_bytes = std::move(bytes);
    return m;
}

std::vector<std::uint8_t> write_metafile(const TMetafile& metafile, bool as_wmf) {
    if (!metafile.file_bytes) return {};
    if (metafile.kind == MetafileKind::emf && as_wmf) return emf_to_placeable_wmf(metafile);
    return *metafile.file_bytes;
}

}  // namespace gfx
