#pragma once

// The single-byte Windows code pages that metafile text is written in.

#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

inline constexpr int kSymbolCodePage = 42;

// The Windows code page that text in a font of this character set is written in.
int code_page_of_charset(std::uint8_t charset);

// One byte of text in a code page as UTF-16; an unassigned byte stands for itself.
std::uint16_t decode_byte(std::uint8_t byte, int code_page);

// UTF-16 text as single bytes of the code page, one byte per code unit ('?' where the code page
// has no such character), so that per-character spacing stays aligned.
std::vector<std::uint8_t> encode_text(std::span<const std::uint16_t> text, int code_page);

}  // namespace gfx
