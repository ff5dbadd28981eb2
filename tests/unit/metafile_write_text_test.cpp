// Text of enhanced metafiles (UTF-16) saved as Windows metafiles, whose text is bytes of the code
// page of the font's character set: each run goes in a code page that holds it, with a font of
// that character set, and its advances stay one per byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/graphics/metafiles/double_byte_code_pages.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/windows_code_pages.h"
#include "platform/graphics/metafiles/wmf_record_types.h"
#include "platform/metafile_playback/play_metafile.h"
#include "platform/metafile_playback/text_encoding.h"
#include "converted_wmf.h"

using namespace gfx;
using namespace metafile_test;
using namespace converted_wmf;

namespace {

struct WrittenText {
    std::uint8_t charset;             // of the font selected for it
    std::vector<std::uint8_t> bytes;  // the string
    std::vector<std::int16_t> dx;     // the advances, WMF units
};

// Each META_EXTTEXTOUT of a converted file with the character set of the font it is drawn in.
std::vector<WrittenText> texts_of(const std::vector<std::uint8_t>& wmf) {
    // Follows the object table as a WMF player keeps it: records name objects only by slot number,
    // and a new object takes the lowest free slot. Pens, brushes and regions have to be followed
    // too, or later font selections would point at the wrong slot.
    std::vector<WrittenText> out;
    // The values double as slot states: 0xFF is a freed slot, 0xFE one held by something other
    // than a font.
    std::vector<std::uint8_t> charset_in_slot;  // the character set of the font in each object slot
    std::uint8_t selected = 0;
    for (const Meta& m : records_of(wmf)) {
        if (m.function == kMetaCreateFontIndirect) {
            const auto free_slot = std::find(charset_in_slot.begin(), charset_in_slot.end(), 0xFF);
            // Byte 13 of the font data is its character set: five 16-bit fields take bytes 0 to 9,
            // and italic, underline and strikeout take 10 to 12.
            if (free_slot == charset_in_slot.end()) charset_in_slot.push_back(m.bytes[13]);
            else *free_slot = m.bytes[13];
        } else if (m.function == kMetaCreatePenIndirect || m.function == kMetaCreateBrushIndirect ||
                   m.function == kMetaCreateRegion) {
            const auto free_slot = std::find(charset_in_slot.begin(), charset_in_slot.end(), 0xFF);
            if (free_slot == charset_in_slot.end()) charset_in_slot.push_back(0xFE);
            else *free_slot = 0xFE;
        } else if (m.function == kMetaDeleteObject) {
            charset_in_slot[std::size_t(m.words[0])] = 0xFF;
        } else if (m.function == kMetaSelectObject && charset_in_slot[std::size_t(m.words[0])] < 0xFE) {
            selected = charset_in_slot[std::size_t(m.words[0])];
        } else if (m.function == kMetaExtTextOut) {
            const std::size_t length = std::size_t(m.words[2]);
            // Y, x, length and options fill the first 8 bytes; with either option bit set, a
            // rectangle of four words follows and pushes the string to byte 16.
            const std::size_t at = m.words[3] & (kEtoOpaque | kEtoClipped) ? 16 : 8;
            WrittenText t{
                selected, {m.bytes.begin() + std::ptrdiff_t(at), m.bytes.begin() + std::ptrdiff_t(at + length)}, {}};
            // The advances start at the next whole word after the string. For 5 bytes at 8, (8 + 5
            // + 1) / 2 is word 7, past one byte of padding; for 4 bytes it is word 6. Without
            // advances the record ends there and dx stays empty.
            for (std::size_t i = (at + length + 1) / 2; i < m.words.size(); ++i) t.dx.push_back(m.words[i]);
            out.push_back(std::move(t));
        }
    }
    return out;
}

// `count` is the number of records in `records` alone. The 2 added are for the header and the end
// record, so a test that gains a record must raise its count.
std::vector<std::uint8_t> converted(const std::vector<std::uint8_t>& records, std::uint32_t count) {
    Bytes e = emf_96dpi(2540, 2540);
    e.append(records);
    e.append(emr_eof());
    return write_metafile(read(finish_emf(e, count + 2)), true);
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Percentage of matching pixels among those that either image inks, so that the blank background
// cannot hide a badly drawn line. With 200 inked pixels of which 198 match, it gives 99.0. Two
// blank images count as full agreement.
double inked_agreement(const RgbaImage& a, const RgbaImage& b) {
    std::size_t inked = 0, same = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const std::uint32_t x = a.pixels[i], y = b.pixels[i];
        if ((x >> 24) == 0 && (y >> 24) == 0) continue;
        ++inked;
        // Alpha must be equal, while each of the three colour bytes may differ by up to 48.
        bool close = (x >> 24) == (y >> 24);
        for (int shift = 0; shift < 24; shift += 8)
            close = close && std::abs(int((x >> shift) & 0xFF) - int((y >> shift) & 0xFF)) <= 48;
        same += close;
    }
    return inked ? 100.0 * double(same) / double(inked) : 100.0;
}

}  // namespace

TEST(MetafileWriteText, EachRunIsWrittenInACodePageThatHoldsIt) {
    struct Case {
        const char* name;
        std::uint8_t font_charset;
        std::u16string text;
        std::uint8_t charset;  // of the font the WMF draws it in
        std::string bytes;
    };
    // The Big5 bytes are two literals because an A right after \xA4 would be read as another hex
    // digit. The emoji in the last case is two UTF-16 units and each becomes a question mark,
    // hence three bytes.
    const Case cases[] = {
        {"Latin in a Western font", kAnsiCharset, u"caf\u00E9", kAnsiCharset, "caf\xE9"},
        {"Cyrillic in a Western font", kAnsiCharset, u"\u0451\u0436 \u041A", kRussianCharset, "\xB8\xE6 \xCA"},
        {"Cyrillic in a default font", kDefaultCharset, u"\u0436", kRussianCharset, "\xE6"},
        {"Cyrillic in a Cyrillic font", kRussianCharset, u"\u0436", kRussianCharset, "\xE6"},
        {"Polish", kAnsiCharset, u"\u017C\u00F3\u0142", kEastEuropeCharset, "\xBF\xF3\xB3"},
        {"Greek", kAnsiCharset, u"\u03A9\u03BC", kGreekCharset, "\xD9\xEC"},
        {"Turkish", kAnsiCharset, u"\u011F\u0131", kTurkishCharset, "\xF0\xFD"},
        {"Hebrew", kAnsiCharset, u"\u05E9", kHebrewCharset, "\xF9"},
        {"Arabic", kAnsiCharset, u"\u0639", kArabicCharset, "\xDA"},
        {"Thai", kAnsiCharset, u"\u0E01", kThaiCharset, "\xA1"},
        {"Vietnamese", kAnsiCharset, u"\u01A1\u20AB", kVietnameseCharset, "\xF5\xFE"},
        {"Japanese", kAnsiCharset, u"\u65E5\u672C\u30C6", kShiftJisCharset, "\x93\xFA\x96\x7B\x83\x65"},
        {"Chinese", kAnsiCharset, u"\u4E2D\u6587", kGb2312Charset, "\xD6\xD0\xCE\xC4"},
        {"Korean", kAnsiCharset, u"\uD55C\uAD6D", kHangulCharset, "\xC7\xD1\xB1\xB9"},
        {"Chinese in a Big5 font", kChineseBig5Charset, u"\u4E2DA", kChineseBig5Charset,
         "\xA4\xA4"
         "A"},
        {"no code page holds it", kAnsiCharset, u"A\U0001F600", kAnsiCharset, "A??"},
    };
    const int k = units_per_pixel(96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> dx;
        for (std::size_t i = 0; i < c.text.size(); ++i) dx.push_back(std::int32_t(5 + i));
        Bytes records;
        records.append(utf16_font(1, -12, c.font_charset, u"Arial"));
        records.append(emr(37, {1}));
        records.append(text_out(10, 20, c.text, dx));
        const auto wmf = converted(records.v, 3);
        const auto texts = texts_of(wmf);
        ASSERT_EQ(texts.size(), 1u);
        // A question mark stands where the WMF has lost a character, so the two pictures cannot be
        // expected to match.
        if (c.bytes.find('?') == std::string::npos) {
            // Drawn as the EMF draws it.
            Bytes e = emf_96dpi(2540, 2540);
            // The EMF is built again because converted() hands back only the WMF; 5 is the three
            // records plus header and end.
            e.append(records.v);
            e.append(emr_eof());
            EXPECT_GE(
                inked_agreement(playback::play_metafile(read(finish_emf(e, 5))), playback::play_metafile(read(wmf))),
                99.0);
        }
        EXPECT_EQ(texts[0].charset, c.charset);
        EXPECT_EQ(texts[0].bytes, bytes_of(c.bytes));
        // One advance per byte: a two-byte character's on its first byte.
        std::vector<std::int16_t> expected;
        // The Big5 text has pixel advances 5 and 6 but three bytes, A4 A4 41, so the list expected
        // is 5k, 0, 6k: the zero leaves the total width unchanged. ASCII stays one byte in these
        // code pages, so only units above 0x7F get the extra entry.
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            expected.push_back(std::int16_t((5 + i) * k));
            const bool double_byte = c.charset == kShiftJisCharset || c.charset == kGb2312Charset ||
                                     c.charset == kHangulCharset || c.charset == kChineseBig5Charset;
            if (double_byte && c.text[i] > 0x7F) expected.push_back(0);
        }
        EXPECT_EQ(texts[0].dx, expected);
    }
}

TEST(MetafileWriteText, FontReturnsToItsOwnCharacterSetAfterARunInAnother) {
    Bytes records;
    records.append(utf16_font(1, -12, kAnsiCharset, u"Arial"));
    records.append(emr(37, {1}));
    records.append(text_out(10, 20, u"\u0436", {}));
    // Byte 0xE9 is this accented e in the Western code page but a Cyrillic letter in the Russian
    // one, so a font left as the first run needed it would draw the wrong letter.
    records.append(text_out(10, 40, u"\u00E9", {}));
    const auto texts = texts_of(converted(records.v, 4));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].charset, kRussianCharset);
    EXPECT_EQ(texts[1].charset, kAnsiCharset);
    EXPECT_EQ(texts[1].bytes, bytes_of("\xE9"));
}

TEST(MetafileWriteText, DoubleByteTablesAgreeWithThePlayersDecoder) {
    // The tables are made from the C library's iconv; the player decodes with Qt's codecs.
    struct Page {
        int code_page;
        std::uint8_t charset;
        std::size_t least;  // characters past ASCII the page holds at the least
    };
    const Page pages[] = {{932, kShiftJisCharset, 7000},
                          {936, kGb2312Charset, 21000},
                          {949, kHangulCharset, 17000},
                          {950, kChineseBig5Charset, 13000}};
    for (const Page& p : pages) {
        SCOPED_TRACE(p.code_page);
        const auto table = double_byte_table(p.code_page);
        // Without this floor an empty or cut-off table would pass, since the loop checks only the
        // pairs it finds.
        EXPECT_GE(table.size(), p.least);
        std::size_t disagree = 0;
        for (const CodePair& pair : table) {
            std::vector<std::uint8_t> bytes;
            if (pair.code > 0xFF) bytes.push_back(std::uint8_t(pair.code >> 8));
            bytes.push_back(std::uint8_t(pair.code));
            const QString back = playback::decode_ansi(bytes, p.charset);
            // Where two characters share a code the decoder gives one of them: it must be written
            // with the same code.
            const std::u16string u = back.toStdU16String();
            if (u.size() != 1 ||
                (u[0] != pair.unicode && encode_text(std::vector<std::uint16_t>{u[0]}, p.code_page) != bytes))
                ++disagree;
        }
        EXPECT_EQ(disagree, 0u) << "of " << table.size();
    }
}

TEST(MetafileWriteText, CyrillicLineOfDrawingProgramsSurvivesSavingAsWmf) {
    // "Кириллица: съешь же ещё" in a Western font, written by LibreOffice 7.4 and Inkscape 1.2.
    for (const char* name : {"lo_01_text.emf", "inktext_01_text.emf"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::filesystem::path(TEST_DATA_DIR) / "producers" / name, std::ios::binary);
        ASSERT_TRUE(in);
        const TMetafile emf = read(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {}));
        const auto wmf_bytes = write_metafile(emf, true);
        // The line has 23 characters, each one byte in the Russian code page, and 0xCA is its
        // capital first letter. A run of just that length shows that the line was not split.
        bool cyrillic = false;
        for (const WrittenText& t : texts_of(wmf_bytes))
            cyrillic = cyrillic || (t.charset == kRussianCharset && t.bytes.size() == 23 && t.bytes[0] == 0xCA);
        EXPECT_TRUE(cyrillic);
        EXPECT_GE(inked_agreement(playback::play_metafile(emf), playback::play_metafile(read(wmf_bytes))), 98.0);
    }
}

TEST(MetafileWriteText, TextNoOneCodePageHoldsIsWrittenARunAtATime) {
    // "Да café": Cyrillic and a Western accent. Each run starts where the advances before it end.
    struct Case {
        const char* name;
        std::int32_t align;
        double first_x;  // pixels
    };
    // The seven advances add up to 91, so a line anchored at 10 starts at -35.5 when centred and
    // at -81 when right-aligned.
    const Case cases[] = {{"left", 0, 10}, {"centred", 6, 10 - 91 / 2.0}, {"right", 2, 10 - 91}};
    const int k = units_per_pixel(96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes records;
        records.append(utf16_font(1, -12, kAnsiCharset, u"Arial"));
        records.append(emr(37, {1}));
        records.append(emr(22, {c.align}));  // EMR_SETTEXTALIGN
        records.append(text_out(10, 20, u"\u0414\u0430 caf\u00E9", {10, 11, 12, 13, 14, 15, 16}));
        const auto wmf = converted(records.v, 4);
        const auto texts = texts_of(wmf);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].charset, kRussianCharset);
        // The first run carries on through the Latin letters, which the Russian code page also
        // holds; only the accented letter forces a new run.
        EXPECT_EQ(texts[0].bytes, bytes_of("\xC4\xE0 caf"));
        EXPECT_EQ(texts[1].charset, kAnsiCharset);
        EXPECT_EQ(texts[1].bytes, bytes_of("\xE9"));
        const auto outs = with_function(records_of(wmf), kMetaExtTextOut);
        EXPECT_EQ(outs[0].words[1], std::int16_t(std::lround(c.first_x * k)));
        // 75 is the sum of the first six advances, 10 to 15, so the second run starts at pixel 85,
        // 39.5 or -6 in the three cases.
        EXPECT_EQ(outs[1].words[1], std::int16_t(std::lround((c.first_x + 75) * k)));
        // The starts above are left edges, so the horizontal alignment bits must be clear;
        // otherwise a player would shift each run by its own width.
        for (const Meta& m : with_function(records_of(wmf), kMetaSetTextAlign)) EXPECT_EQ(m.words[0] & 6, 0);
    }
}
