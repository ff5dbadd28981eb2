// Text in symbol fonts (Symbol, Wingdings, Wingdings 2 and 3, Webdings): each code shows the
// Unicode character the font draws there, in an installed face that holds it.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

#include <string>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/graphics/metafiles/symbol_fonts.h"
#include "platform/metafile_playback/play_metafile.h"
#include "tests/unit/metafile_test_files.h"

namespace {

using metafile_test::Bytes;

constexpr std::int16_t kFontHeight = -40;  // em height in pixels
constexpr std::int16_t kTextAt = 10;

// A placeable Windows metafile of 100 x 100 pixels (100 units at 96 an inch) that writes `text`
// at (10, 10), on no background, in a font of the face and character set.
gfx::TMetafile wmf_text(const std::string& face, std::uint8_t charset, const std::string& text) {
    Bytes w = metafile_test::placeable_wmf(0, 0, 100, 100, 96);
    Bytes font;
    font.u32(3 + 9 + 16).u16(0x02FB);  // META_CREATEFONTINDIRECT
    font.u16(std::uint16_t(kFontHeight))
        .u16(0)
        .u16(0)
        .u16(0)
        .u16(400);                       // height, width, escapement, orientation, weight
    font.u8(0).u8(0).u8(0).u8(charset);  // italic, underline, strike-out, character set
    font.u8(0).u8(0).u8(0).u8(0);        // precisions, quality, pitch and family
    for (std::size_t i = 0; i < 32; ++i) font.u8(i < face.size() ? std::uint8_t(face[i]) : 0);  // face name
    w.append(font.v).append(metafile_test::meta(0x012D, {0}));                                  // META_SELECTOBJECT
    w.append(metafile_test::meta(0x0102, {1}));  // META_SETBKMODE: TRANSPARENT
    Bytes out;
    const std::size_t padded = (text.size() + 1) / 2 * 2;
    out.u32(std::uint32_t(3 + 1 + padded / 2 + 2)).u16(0x0521).u16(std::uint16_t(text.size()));  // META_TEXTOUT
    for (std::size_t i = 0; i < padded; ++i) out.u8(i < text.size() ? std::uint8_t(text[i]) : 0);
    out.u16(kTextAt).u16(kTextAt);  // y, x
    w.append(out.v).append(metafile_test::meta_eof());
    w.set32(22 + 6, std::uint32_t(w.v.size() - 22) / 2);  // META_HEADER size in words
    w.set32(22 + 12, std::uint32_t(3 + 9 + 16));          // largest record
    return gfx::read_metafile(gfx::MemorySource(w.v));
}

// An enhanced metafile of 100 x 100 pixels on a 96-dpi reference device that writes the UTF-16
// `text` at (10, 10), on no background, in a font of the face and character set.
gfx::TMetafile emf_text(const std::u16string& face, std::uint8_t charset, const std::u16string& text) {
    Bytes e = metafile_test::emf_header(0, 0, 2645, 2645);
    Bytes font;
    font.u32(82).u32(104).u32(1);                         // EMR_EXTCREATEFONTINDIRECTW, size, ihFont
    font.s32(kFontHeight).s32(0).s32(0).s32(0).s32(400);  // height, width, escapement, orientation, weight
    font.u8(0).u8(0).u8(0).u8(charset).u32(0);            // italic .. character set; precisions .. family
    for (std::size_t i = 0; i < 32; ++i) font.u16(i < face.size() ? face[i] : 0);  // face name
    e.append(font.v).append(metafile_test::emr(37, {1}));                          // EMR_SELECTOBJECT
    e.append(metafile_test::emr(18, {1}));                                         // EMR_SETBKMODE: TRANSPARENT
    Bytes out;
    const std::size_t padded = (text.size() + 1) / 2 * 2;
    out.u32(84).u32(std::uint32_t(76 + 2 * padded));                        // EMR_EXTTEXTOUTW, size
    out.s32(0).s32(0).s32(99).s32(99).u32(1);                               // bounds, GM_COMPATIBLE
    out.u32(0x3F800000).u32(0x3F800000);                                    // x and y scale 1.0
    out.s32(kTextAt).s32(kTextAt).u32(std::uint32_t(text.size())).u32(76);  // reference, characters, at
    out.u32(0).s32(0).s32(0).s32(0).s32(0).u32(0);                          // options, rectangle, no advances
    for (std::size_t i = 0; i < padded; ++i) out.u16(i < text.size() ? text[i] : 0);
    e.append(out.v).append(metafile_test::emr_eof());
    return gfx::read_metafile(gfx::MemorySource(metafile_test::finish_emf(e, 5)));
}

bool inked(const gfx::RgbaImage& image) {
    for (std::uint32_t p : image.pixels)
        if ((p >> 24) != 0 && (p & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
}

struct Case {
    const char* name;
    gfx::TMetafile symbol_text;  // a code of a symbol font
    char32_t shown;              // the character it shows
    std::u16string installed;    // the face that draws it here
};

// Each drawing equals that of the character in the installed face, which holds it.
TEST(SymbolFonts, CodesShowTheirUnicodeCharactersInAFaceThatHoldsThem) {
    const Case cases[] = {
        {"Symbol, SYMBOL_CHARSET: a is alpha", wmf_text("Symbol", 2, "a"), 0x03B1, u"STIXGeneral"},
        {"Symbol, wide text at F000 + code: D is Delta", emf_text(u"Symbol", 2, u"\uF044"), 0x0394, u"STIXGeneral"},
        {"Wingdings named with ANSI_CHARSET: 4A is a smiling face", wmf_text("Wingdings", 0, "J"), 0x263A, u"Symbola"},
        {"Wingdings 21 is a pencil beyond the basic plane", wmf_text("WINGDINGS", 2, "!"), 0x1F589, u"Symbola"},
        {"Wingdings 2: 50 is a check mark", wmf_text("Wingdings 2", 2, "P"), 0x2713, u"Symbola"},
        {"Wingdings 3: 21 is a leftwards arrow", wmf_text("Wingdings 3", 2, "!"), 0x2B60, u"Symbola"},
        {"Webdings: 21 is a spider", emf_text(u"Webdings", 2, u"!"), 0x1F577, u"Symbola"},
    };
    for (const Case& c : cases) {
        const QString family = QString::fromStdU16String(c.installed);
        const char32_t unit[] = {c.shown};
        const std::u16string as_utf16 = QString::fromUcs4(unit, 1).toStdU16String();
        const auto expected = playback::play_metafile(emf_text(c.installed, 0, as_utf16));
        const auto shown = playback::play_metafile(c.symbol_text);
        EXPECT_TRUE(inked(shown)) << c.name;
        EXPECT_TRUE(QFontMetricsF(QFont(family)).inFontUcs4(c.shown)) << c.name;
        EXPECT_EQ(shown.pixels, expected.pixels) << c.name;
    }
}

// A code Unicode has no character for shows nothing; other faces keep their letters.
TEST(SymbolFonts, OnlySymbolFacesAreMapped) {
    EXPECT_EQ(gfx::symbol_font_character(gfx::SymbolFont::wingdings, 0xFF), 0u);  // a flag of Windows
    EXPECT_FALSE(inked(playback::play_metafile(wmf_text("Wingdings", 2, "\xFF"))));
    EXPECT_EQ(gfx::symbol_font_of(u" wingdings 3 "), gfx::SymbolFont::wingdings3);
    EXPECT_EQ(gfx::symbol_font_of(u"Times New Roman"), gfx::SymbolFont::none);
    EXPECT_EQ(playback::play_metafile(wmf_text("Times New Roman", 0, "a")).pixels,
              playback::play_metafile(emf_text(u"Times New Roman", 0, u"a")).pixels);
}

}  // namespace
