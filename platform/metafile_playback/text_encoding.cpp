/*
 * Turns the bytes of text records into Unicode strings and finds the symbol-font code of a
 * character. Byte text goes through a two-byte decoder or a one-byte table, chosen by the font's
 * character set, and the byte counts noted on the way let per-byte advances be summed into
 * per-character ones later. Decoding and the way back to a font code share one choice of
 * single-byte code page, so that a byte can survive the round trip.
 */
#include "platform/metafile_playback/text_encoding.h"

#include <QStringDecoder>

#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/symbol_fonts.h"
#include "platform/graphics/metafiles/windows_code_pages.h"

namespace playback {
namespace {

// The double-byte code page of a character set, or null for a single-byte one.
const char* double_byte_code_page(std::uint8_t charset) {
    switch (charset) {
        case gfx::kShiftJisCharset: return "windows-932";
        case gfx::kHangulCharset: return "windows-949";
        case gfx::kGb2312Charset: return "windows-936";
        case gfx::kChineseBig5Charset: return "Big5";
        default: return nullptr;
    }
}

// The code page decode_ansi reads the bytes of a single-byte character set in.
int single_byte_code_page(std::uint8_t charset) {
    return charset == gfx::kSymbolCharset ? 1252 : gfx::code_page_of_charset(charset);
}

// Whether a byte starts a two-byte character in the code page of the character set.
bool lead_byte(std::uint8_t b, std::uint8_t charset) {
    // Code page 932 has one-byte katakana at 0xA1..0xDF, between its two lead ranges, so a byte
    // there must not take the next one with it.
    if (charset == gfx::kShiftJisCharset) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

}  // namespace

QString decode_ansi(std::span<const std::uint8_t> bytes, std::uint8_t charset, std::vector<int>* byte_counts) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    if (byte_counts) byte_counts->clear();
    auto add = [&](const QString& s, int count) {
        // A character outside the basic plane takes two code units; the first carries the bytes.
        for (qsizetype i = 0; i < s.size(); ++i) {
            out.append(s.at(i));
            if (byte_counts) byte_counts->push_back(i == 0 ? count : 0);
        }
    };
    if (const char* code_page = double_byte_code_page(charset)) {
        QStringDecoder decoder(code_page);
        for (std::size_t i = 0; i < bytes.size();) {
            // A lead byte that ends the text is decoded alone, so nothing past the span is read.
            const int count = lead_byte(bytes[i], charset) && i + 1 < bytes.size() ? 2 : 1;
            const QByteArray one(reinterpret_cast<const char*>(bytes.data() + i), count);
            const QString s = decoder.isValid() ? QString(decoder.decode(one)) : QString(QChar(u'?'));
            // Clears what an incomplete character leaves in the decoder, which could otherwise
            // join the next one.
            decoder.resetState();
            add(s.isEmpty() ? QString(QChar(u'?')) : s, count);
            i += std::size_t(count);
        }
        return out;
    }
    const int code_page = single_byte_code_page(charset);
    for (std::uint8_t b : bytes) add(QString(QChar(char16_t(gfx::decode_byte(b, code_page)))), 1);
    return out;
}

int font_code_of(QChar c, std::uint8_t charset) {
    const int code = gfx::symbol_font_code(c.unicode());
    if (code >= 0 || double_byte_code_page(charset)) return code;
    const std::uint16_t unit = c.unicode();
    const std::vector<std::uint8_t> byte = gfx::encode_text(std::span(&unit, 1), single_byte_code_page(charset));
    // A '?' is taken as the mark of a character the code page lacks, so here it gives -1.
    return byte.size() == 1 && byte[0] != '?' ? byte[0] : -1;
}

std::vector<double> advances_per_character(const std::vector<double>& per_byte, const std::vector<int>& byte_counts) {
    std::vector<double> out;
    out.reserve(byte_counts.size());
    std::size_t at = 0;
    for (int count : byte_counts) {
        double sum = 0;
        // Advances {10, 0, 7} with counts {2, 1} give {10, 7}; a character whose bytes lie past
        // the end of per_byte gets 0.
        for (int k = 0; k < count && at < per_byte.size(); ++k) sum += per_byte[at++];
        out.push_back(sum);
    }
    return out;
}

QString decode_utf16(std::span<const std::uint8_t> bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size() / 2));
    // An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.append(QChar(char16_t(bytes[i] | (bytes[i + 1] << 8))));
    return out;
}

}  // namespace playback
