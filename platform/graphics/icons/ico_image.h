#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/icons/ico_directory.h"
#include "platform/graphics/drawing/rgba_image.h"

namespace gfx {

// One image of an icon as the platform draws it: straight-alpha colours, and where the AND mask
// is set over a colour that is not black, a mark that the colour is XORed onto the background
// instead (the pixel itself then has alpha 0).
struct IconImage {
    RgbaImage shown;
    std::vector<std::uint8_t> invert_mask;  // one byte a pixel, empty when no pixel inverts
};

// Colour depth of an image from its own header (DIB: bits per pixel; PNG: bits of the stored
// samples); 0 when the header cannot be read.
int icon_image_depth(const ByteSource& source, const IconDirEntry& entry);

// Decodes one image: a DIB whose height counts the colour rows and the 1-bit AND mask, or a PNG
// stream. Throws DecodeError{invalid} on any damage, including data missing within the entry.
IconImage decode_icon_image(const ByteSource& source, const IconDirEntry& entry);

// Image `index` of an icon file, whichever image the platform would show (for checking every
// image against references). Throws DecodeError as read_icon does; an index past the directory
// is invalid.
IconImage read_icon_image(const ByteSource& source, std::size_t index);

}  // namespace gfx
