#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace playback {

// Text of an ANSI text record in the code page of the font's character set: the double-byte code
// pages of the Japanese, Korean and Chinese character sets, the Windows code page of the other
// ones, Windows-1252 otherwise (also for SYMBOL_CHARSET: font_code_of gives the bytes back to
// symbol fonts). `byte_counts`, when given, receives how many bytes each character of the result
// took (one or two).
QString decode_ansi(std::span<const std::uint8_t> bytes, std::uint8_t charset, std::vector<int>* byte_counts = nullptr);

// The 8-bit code of a symbol font that a character of a text record stands for: for text decoded
// by decode_ansi in a single-byte character set the byte it came from, for wide text the code
// itself or F000 hex + code. -1 when it stands for none.
int font_code_of(QChar c, std::uint8_t charset);

// Per-byte character advances (an ANSI record gives one per byte, a double-byte character's on its
// lead byte) summed per character.
std::vector<double> advances_per_character(const std::vector<double>& per_byte, const std::vector<int>& byte_counts);

// Little-endian UTF-16 text of a wide text record.
QString decode_utf16(std::span<const std::uint8_t> bytes);

}  // namespace playback
