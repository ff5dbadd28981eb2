#pragma once

// The Windows code pages that metafile text is written in: the single-byte ones and the
// double-byte ones of Japanese, Chinese and Korean.

#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

inline constexpr int kSymbolCodePage = 42;

// The Windows code page that text in a font of this character set is written in.
int code_page_of_charset(std::uint8_t charset);

// The character set of fonts whose text is written in this code page.
std::uint8_t charset_of_code_page(int code_page);

// One byte of text in a single-byte code page as UTF-16; an unassigned byte stands for itself.
std::uint16_t decode_byte(std::uint8_t byte, int code_page);

struct EncodedText {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> widths;  // how many bytes each code unit took: 1 or 2
    std::size_t missing = 0;           // code units the code page lacks, each written as '?'
};

// UTF-16 text in a code page, code unit by code unit: one byte each in a single-byte code page
// ('?' for a character it lacks), one or two in a double-byte one.
EncodedText encoded(std::span<const std::uint16_t> text, int code_page);
inline std::vector<std::uint8_t> encode_text(std::span<const std::uint16_t> text, int code_page) {
    return encoded(text, code_page).bytes;
}

}  // namespace gfx
