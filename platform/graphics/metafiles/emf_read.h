#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/metafiles/metafile.h"

namespace gfx {

inline constexpr std::size_t kEmfSignatureOffset = 40;
inline constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// Files of this many bytes or fewer are never taken for enhanced metafiles.
inline constexpr std::size_t kEmfShortestFile = 100;

// Whether the file is taken for an enhanced metafile (anything else must be a placeable WMF).
bool looks_like_emf(std::span<const std::uint8_t> file);

// Checks the header and the record chain of an enhanced metafile; fills kind, emf, width and
// height. Throws DecodeError.
void read_emf(std::span<const std::uint8_t> file, TMetafile& out);

}  // namespace gfx
