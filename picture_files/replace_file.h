#pragma once

#include <cstdint>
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

}  // namespace picture_files
