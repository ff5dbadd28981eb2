#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/metafile.h"
#include "platform/graphics/metafiles/wmf_record_types.h"

namespace gfx {

// One record with all its bytes, the type and size fields included.
struct EmfRecord {
    std::uint32_t type;
    std::span<const std::uint8_t> bytes;
};
struct WmfRecord {
    std::uint16_t function;
    std::span<const std::uint8_t> bytes;
};

// Hands each record of an enhanced metafile's stream to `visit`, up to and including the EOF
// record or to the end of the stream. A record whose size is not a positive multiple of 4 or runs
// past the stream cannot be played: the stream is not valid.
template <class Visit>
void walk_emf_records(std::span<const std::uint8_t> stream, Visit&& visit) {
    std::size_t at = 0;
    while (at < stream.size()) {
        if (stream.size() - at < 8) fail_invalid("EMF record header cut off");
        const std::uint32_t type = le32(stream.data() + at);
        const std::uint32_t size = le32(stream.data() + at + 4);
        if (size < 8 || size % 4 != 0) fail_invalid("EMF record size");
        if (size > stream.size() - at) fail_invalid("EMF record runs past the end");
        visit(EmfRecord{type, stream.subspan(at, size)});
        if (type == kEmrEof) return;
        at += size;
    }
}

// The same for a Windows metafile's records (after its META_HEADER). Sizes count 16-bit words;
// the smallest record is the size and function fields alone.
template <class Visit>
void walk_wmf_records(std::span<const std::uint8_t> stream, Visit&& visit) {
    std::size_t at = 0;
    while (at < stream.size()) {
        if (stream.size() - at < 6) fail_invalid("WMF record header cut off");
        const std::uint64_t size = std::uint64_t(le32(stream.data() + at)) * 2;
        const std::uint16_t function = le16(stream.data() + at + 4);
        if (size < 6) fail_invalid("WMF record size");
        if (size > stream.size() - at) fail_invalid("WMF record runs past the end");
        visit(WmfRecord{function, stream.subspan(at, std::size_t(size))});
        if (function == kMetaEof) return;
        at += std::size_t(size);
    }
}

// The record stream of a metafile that read_metafile accepted.
inline std::span<const std::uint8_t> record_stream(const TMetafile& m) {
    if (!m.file_bytes) return {};
    std::span<const std::uint8_t> all(*m.file_bytes);
    if (m.kind == MetafileKind::emf) return all.first(std::min<std::size_t>(m.emf.records_bytes, all.size()));
    return all.subspan(std::min(m.wmf.records_offset, all.size()));
}

}  // namespace gfx
