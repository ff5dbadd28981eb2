// Text bytes of metafile text records decoded in the code page of the font's character set, and
// per-byte advances turned into per-character ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/metafile_playback/text_encoding.h"

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Case {
    const char* name;
    std::string text;
    std::uint8_t charset;
    std::u16string expected;
    std::vector<int> byte_counts;
};

TEST(PlaybackTextEncoding, BytesDecodeInTheCodePageOfTheCharacterSet) {
    const Case cases[] = {
        {"Shift-JIS full-width digits and a kanji", "\x82Q\x82O\x94N", 128, u"\uFF12\uFF10\u5E74", {2, 2, 2}},
        {"Shift-JIS half-width katakana is one byte", "A\xB1", 128, u"A\uFF71", {1, 1}},
        {"GB2312 face name", "\xCB\xCE\xCC\xE5", 134, u"\u5B8B\u4F53", {2, 2}},
        {"lead byte cut off at the end", "A\x82", 128, u"A?", {1, 1}},
        {"Cyrillic", "\xC0\xFF", 204, u"\u0410\u044F", {1, 1}},
        {"Central European", "\x8A", 238, u"\u0160", {1}},
        {"Western", "\x80", 0, u"\u20AC", {1}},
        {"SYMBOL_CHARSET bytes decode as Western ones", "\x80\xB1", 2, u"\u20AC\u00B1", {1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int> counts;
        const QString text = playback::decode_ansi(bytes(c.text), c.charset, &counts);
        EXPECT_EQ(text, QString::fromStdU16String(c.expected)) << c.name;
        EXPECT_EQ(counts, c.byte_counts) << c.name;
    }
}

// A symbol font's code comes back from the text as decoded, or from wide text.
TEST(PlaybackTextEncoding, SymbolFontCodesComeBackFromTheText) {
    EXPECT_EQ(playback::font_code_of(QChar(0x20AC), 2), 0x80);    // byte 80 decoded as Windows-1252
    EXPECT_EQ(playback::font_code_of(QChar(0x0410), 204), 0xC0);  // byte C0 decoded as Cyrillic
    EXPECT_EQ(playback::font_code_of(QChar(0xF061), 0), 0x61);    // wide text at F000 + code
    EXPECT_EQ(playback::font_code_of(QChar(0x03B1), 0), -1);      // a character that is no code
}

TEST(PlaybackTextEncoding, AdvancesOfBothBytesOfACharacterAreSummed) {
    // Japanese text records put a double-byte character's advance on its lead byte and 0 on the
    // trail byte; some writers split it.
    EXPECT_EQ(playback::advances_per_character({13, 0, 7, 6, 5}, {2, 2, 1}), (std::vector<double>{13, 13, 5}));
    // Fewer advances than bytes: the missing ones count as 0.
    EXPECT_EQ(playback::advances_per_character({4}, {1, 2}), (std::vector<double>{4, 0}));
}

}  // namespace
