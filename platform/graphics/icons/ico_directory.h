#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/byte_source.h"

namespace gfx {

// One image of an icon file as its directory entry describes it.
struct IconDirEntry {
    int width = 0;  // 1..256 (the byte 0 stands for 256)
    int height = 0;
    int color_count = 0;
    int planes = 0;
    int bit_count = 0;  // often 0 or wrong; the image's own header tells the truth
    std::uint32_t bytes = 0;
    std::uint32_t offset = 0;
};

// The directory of a Windows icon file: the 6-byte header (reserved word, type 0 or 1, count)
// and one 16-byte entry per image. Throws DecodeError: truncated when the file ends within the
// header or the directory, invalid for another type, no images, or an image outside the file.
std::vector<IconDirEntry> read_icon_directory(const ByteSource& source);

}  // namespace gfx
