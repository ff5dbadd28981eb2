// Text of enhanced metafiles as played: underline and strike-out across the whole run, smoothing
// as the font's quality and face ask, and the faces that stand in for the recording system's.

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/drawing/show_picture.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/metafile_playback/font_faces.h"
#include "platform/metafile_playback/play_metafile.h"
#include "platform/metafile_playback/qt_application.h"
#include "tests/unit/metafile_test_files.h"

namespace {

using metafile_test::Bytes;

constexpr std::int32_t kTextX = 10, kTextY = 60;  // the run's reference point, on its baseline
constexpr std::uint8_t DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5;

struct Font {
    std::u16string face = u"Liberation Sans";
    std::int32_t em = 30;  // pixels
    std::uint8_t quality = NONANTIALIASED_QUALITY;
    bool underline = false;
    bool strike_out = false;
};

// An enhanced metafile of 200 x 100 pixels on a 96-dpi reference device that writes `text` in
// black with its reference point on the baseline at (10, 60), on no background, each character
// advancing by `advances` if there are any.
gfx::TMetafile emf_text(const Font& f, const std::u16string& text, const std::vector<std::int32_t>& advances = {}) {
    Bytes e = metafile_test::emf_header(0, 0, 5291, 2645);
    Bytes font;
    font.u32(82).u32(104).u32(1);                   // EMR_EXTCREATEFONTINDIRECTW, size, ihFont
    font.s32(-f.em).s32(0).s32(0).s32(0).s32(400);  // height (an em), width, escapement, orientation, weight
    font.u8(0).u8(f.underline).u8(f.strike_out);    // italic, underline, strike-out
    font.u8(0).u8(0).u8(0).u8(f.quality).u8(0);     // character set, precisions, quality, pitch and family
    for (std::size_t i = 0; i < 32; ++i) font.u16(i < f.face.size() ? f.face[i] : 0);  // face name
    e.append(font.v).append(metafile_test::emr(37, {1}));                              // EMR_SELECTOBJECT
    e.append(metafile_test::emr(18, {1}));                                             // EMR_SETBKMODE: TRANSPARENT
    e.append(metafile_test::emr(22, {24}));                                            // EMR_SETTEXTALIGN: TA_BASELINE
    const std::size_t padded = (text.size() + 1) / 2 * 2;
    const std::uint32_t dx_at = advances.empty() ? 0 : std::uint32_t(76 + 2 * padded);
    Bytes out;
    out.u32(84).u32(std::uint32_t(76 + 2 * padded + 4 * advances.size()));  // EMR_EXTTEXTOUTW, size
    out.s32(0).s32(0).s32(199).s32(99).u32(1);                              // bounds, GM_COMPATIBLE
    out.u32(0x3F800000).u32(0x3F800000);                                    // x and y scale 1.0
    out.s32(kTextX).s32(kTextY).u32(std::uint32_t(text.size())).u32(76);    // reference, characters, at
    out.u32(0).s32(0).s32(0).s32(0).s32(0).u32(dx_at);                      // options, rectangle, advances
    for (std::size_t i = 0; i < padded; ++i) out.u16(i < text.size() ? text[i] : 0);
    for (std::int32_t dx : advances) out.s32(dx);
    e.append(out.v).append(metafile_test::emr_eof());
    return gfx::read_metafile(gfx::MemorySource(metafile_test::finish_emf(e, 7)));
}

// The picture composed on white, as 0xRRGGBB.
std::uint32_t on_white(std::uint32_t argb) { return gfx::over_background(argb, 0xFFFFFFFF) & 0xFFFFFF; }

bool inked(const gfx::RgbaImage& image, int x, int y) { return on_white(image.at(x, y)) != 0xFFFFFF; }

// The runs of inked pixels along row y.
std::vector<std::pair<int, int>> ink_runs(const gfx::RgbaImage& image, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width; ++x) {
        if (!inked(image, x, y)) continue;
        if (runs.empty() || runs.back().second != x - 1) runs.push_back({x, x});
        else runs.back().second = x;
    }
    return runs;
}

TEST(PlaybackText, UnderlineAndStrikeOutAreOneLineUnderTheWholeRunSpacesIncluded) {
    // Some row is inked in one run from the first column the text inks to the last: the line,
    // unbroken at the spaces, whether the run is laid out by the font or by per-letter advances.
    const std::u16string text = u"ab  cd ee";
    const std::vector<std::int32_t> advances(text.size(), 15);
    const struct {
        const char* name;
        bool underline, strike_out;
        std::vector<std::int32_t> advances;
    } cases[] = {
        {"underline, the font's advances", true, false, {}},
        {"underline, per-letter advances", true, false, advances},
        {"strike-out, the font's advances", false, true, {}},
        {"strike-out, per-letter advances", false, true, advances},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        font.underline = c.underline;
        font.strike_out = c.strike_out;
        const gfx::RgbaImage shown = playback::play_metafile(emf_text(font, text, c.advances));
        int first = shown.width, last = -1;
        for (int y = 0; y < shown.height; ++y)
            for (const auto& [from, to] : ink_runs(shown, y)) {
                first = std::min(first, from);
                last = std::max(last, to);
            }
        ASSERT_GE(last, first);
        bool one_line = false;
        for (int y = 0; y < shown.height; ++y)
            one_line = one_line || ink_runs(shown, y) == std::vector<std::pair<int, int>>{{first, last}};
        EXPECT_TRUE(one_line) << "no row is inked from column " << first << " to " << last << " alone";
        if (!c.advances.empty()) {
            // The line runs the whole advance of the run, 9 letters of 15 pixels, from the
            // reference point (drawn, as the letters are, half a pixel right of it).
            EXPECT_EQ(last - first + 1, 9 * 15);
            EXPECT_NEAR(first, kTextX, 1);
        }
    }
}

TEST(PlaybackText, LettersAreSmoothedInGreyAsTheQualityAndTheFaceAsk) {
    // Black text on white: smoothed letters have edge pixels between black and white, always
    // grey (no colour fringes). Liberation Sans, like the face it stands for, asks for smoothing
    // at 8 pixels an em or less and 18 or more; MS Sans Serif is a bitmap face there, not smoothed
    // unless the file asks.
    const struct {
        const char* face;
        std::int32_t em;
        std::uint8_t quality;
        bool smoothed;
    } cases[] = {
        {"Liberation Sans", 30, DEFAULT_QUALITY, true},     {"Liberation Sans", 30, NONANTIALIASED_QUALITY, false},
        {"Liberation Sans", 30, ANTIALIASED_QUALITY, true}, {"Liberation Sans", 30, CLEARTYPE_QUALITY, true},
        {"Liberation Sans", 12, DEFAULT_QUALITY, false},    {"Liberation Sans", 12, ANTIALIASED_QUALITY, true},
        {"MS Sans Serif", 30, DEFAULT_QUALITY, false},      {"MS Sans Serif", 30, ANTIALIASED_QUALITY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.em) + " quality " + std::to_string(c.quality));
        Font font;
        font.face = QString::fromLatin1(c.face).toStdU16String();
        font.em = c.em;
        font.quality = c.quality;
        const gfx::RgbaImage shown = playback::play_metafile(emf_text(font, u"Sow"));
        int black = 0, between = 0, coloured = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                const std::uint32_t rgb = on_white(shown.at(x, y));
                const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                if (r != g || g != b) ++coloured;
                else if (rgb == 0) ++black;
                else if (rgb != 0xFFFFFF) ++between;
            }
        EXPECT_GT(black, 0);
        EXPECT_EQ(coloured, 0);
        EXPECT_EQ(between > 0, c.smoothed) << between << " grey pixels";
    }
}

TEST(PlaybackText, FacesOfTheRecordingSystemAreDrawnInFacesWithTheirMetricsAndCharacters) {
    playback::ensure_qt_application();
    const QString east_asian = QStringLiteral("WenQuanYi Micro Hei");
    const struct {
        std::u16string face;
        std::uint8_t charset;
        QString family;
    } cases[] = {
        {u"Calibri", 0, QStringLiteral("Carlito")},
        {u"Cambria", 0, QStringLiteral("Caladea")},
        {u"Arial", 0, QStringLiteral("Liberation Sans")},
        {u"SimSun", 134, east_asian},
        {u"\u5b8b\u4f53", 134, east_asian},  // SimSun in Chinese
        {u"MS Mincho", 128, east_asian},
        {u"\uff2d\uff33 \u30b4\u30b7\u30c3\u30af", 128, east_asian},  // MS Gothic in Japanese
        {u"Malgun Gothic", 129, east_asian},
        {u"MingLiU", 136, east_asian},
        {u"A face nobody has", 134, east_asian},  // GB2312: a face that holds Chinese
        {u"A face nobody has", 0, QStringLiteral("Liberation Sans")},
    };
    for (const auto& c : cases) {
        playback::LogFont font;
        font.face = QString::fromStdU16String(c.face);
        font.charset = c.charset;
        EXPECT_EQ(playback::substitute_family(font), c.family) << font.face.toStdString();
    }
    // The platform's East Asian faces have character cells one em tall: a height given as the
    // cell is the em of the face drawn, whose own cell is taller.
    playback::FontResolver fonts;
    playback::LogFont simsun;
    simsun.face = QStringLiteral("SimSun");
    simsun.charset = 134;
    EXPECT_EQ(fonts.font(simsun, 40, true).pixelSize(), 40);
    EXPECT_EQ(fonts.font(simsun, 40, false).pixelSize(), 40);
}

}  // namespace
