#include "platform/metafile_playback/text_encoding.h"

#include "platform/graphics/wmf_text_encoding.h"

namespace playback {

QString decode_ansi(std::span<const std::uint8_t> bytes, std::uint8_t charset) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    const int code_page = charset == RUSSIAN_CHARSET ? 1251 : 1252;
    for (std::uint8_t b : bytes) out.append(QChar(char16_t(gfx::decode_byte(b, code_page))));
    return out;
}

QString decode_utf16(std::span<const std::uint8_t> bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size() / 2));
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.append(QChar(char16_t(bytes[i] | (bytes[i + 1] << 8))));
    return out;
}

}  // namespace playback
