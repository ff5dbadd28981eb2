#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace picture_files {

// Makes the file of `name` hold exactly `bytes`. The bytes go to a new file beside the target,
// which replaces it only once complete and on disk, so a failed write leaves the old file whole.
// A symbolic link is written through to the file it names; a replaced file keeps its permissions
// and, where allowed, its owner. Throws gfx::EditorError: the cannot-create message when the
// target cannot be written at all, "Stream write error" when writing fails part way.
void replace_file(const std::string& name, std::span<const std::uint8_t> bytes);
// The same for a file made of several pieces, written one after the other.
void replace_file(const std::string& name, std::span<const std::span<const std::uint8_t>> pieces);

// The same for a file made as it is written: `write_contents` hands each piece in turn to `put`,
// which says whether it was written, and says itself whether all was. A piece may still be being
// written when `put` returns: it must stay as it is until the next `put` returns, and the last one
// until replace_file_streamed returns.
using PutBytes = std::function<bool(std::span<const std::uint8_t>)>;
void replace_file_streamed(const std::string& name, const std::function<bool(const PutBytes& put)>& write_contents);

}  // namespace picture_files
