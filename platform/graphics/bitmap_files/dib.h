#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/byte_source.h"

namespace gfx {

// The info header versions, told apart by their size alone. A header of any size from 40 up is
// read for the fields it is long enough to hold, so a 64-byte OS/2 2.x header reads like a V3
// one; the 16-byte short form of OS/2 2.x is refused.
enum DibHeaderSize : std::uint32_t {
    kDibCoreHeader = 12,  // BITMAPCOREHEADER (OS/2 1.x): 16-bit dimensions, 3-byte colour table entries
    kDibInfoHeader = 40,  // BITMAPINFOHEADER
    kDibV2Header = 52,    // + red, green and blue masks
    kDibV3Header = 56,    // + alpha mask
    kDibV4Header = 108,   // BITMAPV4HEADER: + colour space
    kDibV5Header = 124,   // BITMAPV5HEADER: + profile; nothing past it plays a part here
};

// Where a device-independent bitmap lies in its container.
struct DibLayout {
    std::uint64_t header_offset = 0;            // the info header (12 bytes OS/2, 40 or more Windows)
    std::optional<std::uint64_t> pixel_offset;  // BMP file: bfOffBits; empty: right after the colour table
    std::uint64_t end = 0;                      // the container's bytes end here
    bool icon_image = false;                    // height counts colour image + 1-bit AND mask
};

// Everything before a bitmap's pixel rows, read and checked: what it takes to make and fill them.
struct DibHeader {
    int width = 0;
    int height = 0;  // of the image: for an icon image half the header's height
    int bits_per_pixel = 0;
    RowOrder order = RowOrder::bottom_up;
    std::uint32_t compression = 0;  // biCompression, one the decoder handles at this depth
    std::uint32_t size_image = 0;   // biSizeImage: when not 0, the run-length data's length
    BitFields masks;                // zero unless the pixels are bit fields
    std::vector<TColor> palette;
    std::uint64_t pixel_offset = 0;  // where the pixel rows start
    std::uint64_t pixel_bytes = 0;   // the rows unpacked with their padding, at most kMaxDibPixelBytes
    BmpOrigin origin;                // what a save keeps of the headers

    bool run_length() const;
};

struct DibResult {
    TBitmap bitmap;                // for an icon image: the colour image only, half the header's height
    std::uint64_t pixels_end = 0;  // where the pixel rows end (an icon's AND mask starts there)
};

// The one decoder of device-independent bitmaps: BMP files, icon images and metafile bitmaps.
// Throws DecodeError; allocates only what the bytes in [header_offset, end) can back.
DibResult read_dib(const ByteSource& source, const DibLayout& layout);

// read_dib in its two halves, for a reader that looks at the headers before the rows are read:
// the headers, then the rows they place (from the same bytes, or a copy of them).
DibHeader read_dib_header(const ByteSource& source, const DibLayout& layout);
DibResult read_dib_pixels(const ByteSource& source, const DibLayout& layout, DibHeader header);

}  // namespace gfx
