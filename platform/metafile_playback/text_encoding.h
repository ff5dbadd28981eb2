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

// Text of an ANSI text record in the code page of the font's character set: Windows-1251 for
// Cyrillic fonts, otherwise Windows-1252. Symbol fonts are not installed here; their bytes show
// as the Western characters of the substitute face, as on a system without them.
QString decode_ansi(std::span<const std::uint8_t> bytes, std::uint8_t charset);

// Little-endian UTF-16 text of a wide text record.
QString decode_utf16(std::span<const std::uint8_t> bytes);

}  // namespace playback
