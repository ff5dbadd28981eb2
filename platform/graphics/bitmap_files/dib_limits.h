#pragma once

#include <cstdint>

namespace gfx {

// Largest width or height of a device-independent bitmap accepted from a file.
inline constexpr std::int64_t kMaxDibDimension = std::int64_t(1) << 20;
// Largest pixel block (rows with their padding) accepted from a file: 4 GiB.
inline constexpr std::uint64_t kMaxDibPixelBytes = std::uint64_t(1) << 32;

// Run-length data can leave pixels unwritten (deltas, early end of line or bitmap), so a few
// compressed bytes may stand for a large picture. The pixel block is made only when it is at most
// kRleExpansion times the compressed bytes plus kRleSlackBytes: one 2-byte run codes at most 255
// pixels of 8 bits, so 128 bytes of pixels per compressed byte cover every fully coded picture, and
// the slack lets small pictures end early.
inline constexpr std::uint64_t kRleExpansion = 128;
inline constexpr std::uint64_t kRleSlackBytes = std::uint64_t(4) << 20;

}  // namespace gfx
