#pragma once

// Enhanced metafiles built for the converter's tests, and the records of the Windows metafiles it
// writes from them.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "metafile_test_files.h"

namespace converted_wmf {

using gfx::TMetafile;
using metafile_test::Bytes;
using metafile_test::emf_header;

inline TMetafile read(const std::vector<std::uint8_t>& bytes) {
    gfx::MemorySource source(bytes);
    return gfx::read_metafile(source);
}

struct Meta {
    std::uint16_t function;
    std::vector<std::int16_t> words;  // the parameters as 16-bit words
    std::vector<std::uint8_t> bytes;  // the same parameters as bytes
};

// The records of a placeable metafile after its two headers, EOF excluded.
inline std::vector<Meta> records_of(const std::vector<std::uint8_t>& wmf) {
    std::vector<Meta> out;
    std::size_t at = 40;
    while (at + 6 <= wmf.size()) {
        const std::size_t size = std::size_t(gfx::le32(&wmf[at])) * 2;
        const std::uint16_t function = gfx::le16(&wmf[at + 4]);
        if (function == 0 || size < 6 || at + size > wmf.size()) break;
        Meta m{function, {}, {wmf.begin() + std::ptrdiff_t(at + 6), wmf.begin() + std::ptrdiff_t(at + size)}};
        for (std::size_t i = at + 6; i + 1 < at + size; i += 2) m.words.push_back(gfx::le16s(&wmf[i]));
        out.push_back(std::move(m));
        at += size;
    }
    return out;
}

inline std::vector<Meta> with_function(const std::vector<Meta>& all, std::uint16_t function) {
    std::vector<Meta> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&](const Meta& m) { return m.function == function; });
    return out;
}

// A device of 960 x 480 pixels over 254 x 127 mm: 96 pixels per inch both ways, so that EMF
// logical units in MM_TEXT are the shown picture's pixels.
inline Bytes emf_96dpi(std::int32_t frame_right, std::int32_t frame_bottom) {
    Bytes b = emf_header(0, 0, frame_right, frame_bottom);
    b.set32(72, 960);
    b.set32(76, 480);
    b.set32(80, 254);
    b.set32(84, 127);
    return b;
}

inline std::vector<std::uint8_t> utf16_font(std::uint32_t handle, std::int32_t height, std::uint8_t charset,
                                            const char16_t* face) {
    Bytes b;
    b.u32(82).u32(12 + 92);              // EMR_EXTCREATEFONTINDIRECTW, size with a plain LOGFONTW
    b.u32(handle);                       // ihFont
    b.s32(height).s32(0).s32(0).s32(0);  // lfHeight, lfWidth, lfEscapement, lfOrientation
    b.s32(400);                          // lfWeight
    b.u8(0).u8(0).u8(0).u8(charset);     // italic, underline, strike-out, charset
    b.u8(0).u8(0).u8(0).u8(0);           // precisions, quality, pitch and family
    for (int i = 0; i < 32; ++i) b.u16(i < int(std::char_traits<char16_t>::length(face)) ? face[i] : 0);
    return b.v;
}

// EMR_EXTTEXTOUTW at (x, y) with one advance per character, in the given graphics mode
// (1 compatible, 2 advanced).
inline std::vector<std::uint8_t> text_out(std::int32_t x, std::int32_t y, std::u16string text,
                                          std::vector<std::int32_t> dx, std::uint32_t graphics_mode = 1) {
    const std::uint32_t string_at = 76;
    const std::uint32_t dx_at = string_at + std::uint32_t((text.size() * 2 + 3) / 4 * 4);
    Bytes b;
    b.u32(84).u32(dx_at + std::uint32_t(dx.size() * 4));  // EMR_EXTTEXTOUTW, size
    b.s32(0).s32(0).s32(-1).s32(-1);                      // rclBounds
    b.u32(graphics_mode).u32(0).u32(0);                   // iGraphicsMode, exScale, eyScale
    b.s32(x).s32(y);                                      // ptlReference
    b.u32(std::uint32_t(text.size())).u32(string_at);     // nChars, offString
    b.u32(0).s32(0).s32(0).s32(-1).s32(-1);               // fOptions, rcl
    b.u32(dx_at);                                         // offDx
    for (char16_t c : text) b.u16(c);
    while (b.v.size() < dx_at) b.u8(0);
    for (std::int32_t d : dx) b.s32(d);
    return b.v;
}

inline  // The WMF units per pixel the converter picks for a picture whose larger side is `pixels`.
    int
    units_per_pixel(int pixels) {
    return 16383 / pixels;
}

}  // namespace converted_wmf
