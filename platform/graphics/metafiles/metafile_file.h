#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/metafile.h"

namespace gfx {

// Reads an enhanced or placeable Windows metafile and checks that its records can be walked.
// The shown image is not made here (see metafile playback). Throws DecodeError.
TMetafile read_metafile(const ByteSource& source);

// The file of a metafile: a placeable Windows metafile when `as_wmf`, otherwise an enhanced one.
std::vector<std::uint8_t> write_metafile(const TMetafile& metafile, bool as_wmf);

}  // namespace gfx
