#pragma once

#include <cstdint>
#include <string_view>

namespace gfx {

// Fonts whose 8-bit codes stand for signs and pictures rather than the letters of a code page.
enum class SymbolFont { none, symbol, wingdings, wingdings2, wingdings3, webdings };

// The symbol font a face name (ASCII letters in any case, blanks around it ignored) names.
SymbolFont symbol_font_of(std::u16string_view face);

// The Unicode character that a code of the font shows, or 0 where Unicode has none (or the
// font shows nothing there).
char32_t symbol_font_character(SymbolFont font, std::uint8_t code);

// The font code that a character of text in a symbol font stands for: the code itself (0 to FF
// hex) or the code moved to F000 hex + code, as Unicode text addresses symbol fonts. -1 for any
// other character.
int symbol_font_code(char32_t c);

}  // namespace gfx
