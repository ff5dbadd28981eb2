#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tools {

// Makes the file of `name` hold exactly `bytes`, written into that file itself: truncated, written
// and flushed to the disk. A file manager that made the output file may hold it open and read the
// thumbnail back through its own descriptor, which would still see the old, empty file had it
// been replaced by another one. A file this call made is removed again when writing fails.
// Throws gfx::EditorError: the cannot-create message, or "Stream write error".
void write_in_place(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace tools
