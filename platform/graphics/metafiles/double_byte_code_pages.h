#pragma once

// The double-byte Windows code pages (932, 936, 949, 950), as tables made at build time from the
// C library's iconv (tools/code_pages/make_code_page_tables.cpp).

#include <cstdint>
#include <span>

namespace gfx {

struct CodePair {
    std::uint16_t unicode;
    std::uint16_t code;  // one byte (below 100 hex) or lead byte and trail byte
};

// The characters past ASCII that a double-byte code page holds, in UTF-16 order; empty for any
// other code page.
std::span<const CodePair> double_byte_table(int code_page);

}  // namespace gfx
