#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace playback {

enum CharSet : std::uint8_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    RUSSIAN_CHARSET = 204,
};

// Text of an ANSI text record in the code page of the font's character set. Symbol fonts keep
// their byte values; symbol_to_unicode maps the Symbol face's characters.
QString decode_ansi(std::span<const std::uint8_t> bytes, std::uint8_t charset);

// The Unicode character the Symbol face draws for a byte (the byte itself where no better one).
char16_t symbol_to_unicode(std::uint8_t byte);

// Little-endian UTF-16 text of a wide text record.
QString decode_utf16(std::span<const std::uint8_t> bytes);

}  // namespace playback
