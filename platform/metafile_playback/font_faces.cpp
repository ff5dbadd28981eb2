#include "platform/metafile_playback/font_faces.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/graphics/saturating.h"

namespace playback {
namespace {

constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";
// Faces with the letter widths of the office faces Calibri and Cambria.
constexpr const char* kCalibriMetrics = "Carlito";
constexpr const char* kCambriaMetrics = "Caladea";
// One face for Chinese, Japanese and Korean text, whatever face the file names: it holds the
// ideographs, kana and hangul. Its character cell is 1.17 ems; the platform's faces for these
// scripts have cells one em tall, and a height given as a cell is taken so here.
constexpr const char* kEastAsian = "WenQuanYi Micro Hei";
// The symbol fonts' characters, mapped to Unicode (gfx::symbol_font_character), are drawn in a
// serif face with Symbol's Greek letters and mathematical signs, and in one that holds the
// pictographs Unicode took from Wingdings, Wingdings 2 and 3 and Webdings.
constexpr const char* kSymbolFace = "STIXGeneral";
constexpr const char* kPictographs = "Symbola";

struct Substitute {
    const char* face;  // lower case
    const char* family;
};

constexpr Substitute kSubstitutes[] = {
    {"arial", kSans},
    {"helvetica", kSans},
    {"helv", kSans},
    {"swiss", kSans},
    {"arial unicode ms", kSans},
    {"ms sans serif", kSans},
    {"microsoft sans serif", kSans},
    {"ms shell dlg", kSans},
    {"ms shell dlg 2", kSans},
    {"system", kSans},
    {"tahoma", kSans},
    {"verdana", kSans},
    {"segoe ui", kSans},
    {"calibri", kCalibriMetrics},
    {"trebuchet ms", kSans},
    {"lucida sans unicode", kSans},
    {"century gothic", kSans},
    {"arial narrow", "Liberation Sans Narrow"},
    {"times new roman", kSerif},
    {"times", kSerif},
    {"tms rmn", kSerif},
    {"ms serif", kSerif},
    {"roman", kSerif},
    {"georgia", kSerif},
    {"cambria", kCambriaMetrics},
    {"cambria math", kCambriaMetrics},
    {"book antiqua", kSerif},
    {"garamond", kSerif},
    {"century schoolbook", kSerif},
    {"mt extra", kSerif},
    {"symbol", kSymbolFace},
    {"wingdings", kPictographs},
    {"wingdings 2", kPictographs},
    {"wingdings 3", kPictographs},
    {"webdings", kPictographs},
    {"courier new", kMono},
    {"courier", kMono},
    {"lucida console", kMono},
    {"consolas", kMono},
    {"fixedsys", kMono},
    {"terminal", kMono},
    {"modern", kMono},
    {"simsun", kEastAsian},
    {"nsimsun", kEastAsian},
    {"simhei", kEastAsian},
    {"kaiti", kEastAsian},
    {"fangsong", kEastAsian},
    {"microsoft yahei", kEastAsian},
    {"mingliu", kEastAsian},
    {"pmingliu", kEastAsian},
    {"dfkai-sb", kEastAsian},
    {"microsoft jhenghei", kEastAsian},
    {"ms mincho", kEastAsian},
    {"ms pmincho", kEastAsian},
    {"ms gothic", kEastAsian},
    {"ms pgothic", kEastAsian},
    {"ms ui gothic", kEastAsian},
    {"meiryo", kEastAsian},
    {"yu gothic", kEastAsian},
    {"yu mincho", kEastAsian},
    {"malgun gothic", kEastAsian},
    {"gulim", kEastAsian},
    {"gulimche", kEastAsian},
    {"dotum", kEastAsian},
    {"dotumche", kEastAsian},
    {"batang", kEastAsian},
    {"batangche", kEastAsian},
    {"gungsuh", kEastAsian},
    // The same faces under the names their own languages give them, as files record them (lower
    // case: full-width Latin letters are lowered too).
    {"\u5b8b\u4f53", kEastAsian},                                 // SimSun
    {"\u65b0\u5b8b\u4f53", kEastAsian},                           // NSimSun
    {"\u9ed1\u4f53", kEastAsian},                                 // SimHei
    {"\u6977\u4f53", kEastAsian},                                 // KaiTi
    {"\u4eff\u5b8b", kEastAsian},                                 // FangSong
    {"\u5fae\u8f6f\u96c5\u9ed1", kEastAsian},                     // Microsoft YaHei
    {"\u7d30\u660e\u9ad4", kEastAsian},                           // MingLiU
    {"\u65b0\u7d30\u660e\u9ad4", kEastAsian},                     // PMingLiU
    {"\u6a19\u6977\u9ad4", kEastAsian},                           // DFKai-SB
    {"\uff4d\uff53 \u660e\u671d", kEastAsian},                    // MS Mincho
    {"\uff4d\uff53 \uff50\u660e\u671d", kEastAsian},              // MS PMincho
    {"\uff4d\uff53 \u30b4\u30b7\u30c3\u30af", kEastAsian},        // MS Gothic
    {"\uff4d\uff53 \uff50\u30b4\u30b7\u30c3\u30af", kEastAsian},  // MS PGothic
    {"\u30e1\u30a4\u30ea\u30aa", kEastAsian},                     // Meiryo
    {"\ub9d1\uc740 \uace0\ub515", kEastAsian},                    // Malgun Gothic
    {"\uad74\ub9bc", kEastAsian},                                 // Gulim
    {"\ub3cb\uc6c0", kEastAsian},                                 // Dotum
    {"\ubc14\ud0d5", kEastAsian},                                 // Batang
    {"\uad81\uc11c", kEastAsian},                                 // Gungsuh
};

// The family bits of a LOGFONT's lfPitchAndFamily.
constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t FF_ROMAN = 0x10;
constexpr std::uint8_t FF_MODERN = 0x30;
constexpr std::uint8_t FIXED_PITCH = 0x01;

// lfQuality values that decide smoothing whatever the face; the others leave it to the face.
constexpr std::uint8_t NONANTIALIASED_QUALITY = 3;
constexpr std::uint8_t ANTIALIASED_QUALITY = 4;
constexpr std::uint8_t CLEARTYPE_QUALITY = 5;
constexpr std::uint8_t CLEARTYPE_NATURAL_QUALITY = 6;

// The platform's bitmap and stroke (plotter) fonts: only outline fonts are smoothed by default.
constexpr const char* kUnsmoothedFaces[] = {
    "system",      "fixedsys", "terminal", "ms sans serif", "ms serif", "courier",
    "small fonts", "helv",     "tms rmn",  "modern",        "roman",    "script",
};

// The character sets of Chinese, Japanese and Korean code pages.
bool east_asian_charset(std::uint8_t charset) {
    constexpr std::uint8_t SHIFTJIS_CHARSET = 128, HANGUL_CHARSET = 129, JOHAB_CHARSET = 130, GB2312_CHARSET = 134,
                           CHINESEBIG5_CHARSET = 136;
    return charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == JOHAB_CHARSET ||
           charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET;
}

// A face's grid-fitting and scan-conversion table ("gasp"): for each range of sizes, up to its
// largest em in pixels, whether the face asks for smoothing (GASP_DOGRAY). A face without one is
// smoothed at every size.
constexpr std::uint16_t GASP_DOGRAY = 0x0002;

bool gasp_smooths(const QByteArray& gasp, int em_pixels) {
    auto u16 = [&](qsizetype at) { return std::uint16_t((std::uint8_t(gasp[at]) << 8) | std::uint8_t(gasp[at + 1])); };
    if (gasp.size() < 4) return true;
    const qsizetype ranges = u16(2);
    for (qsizetype i = 0; i < ranges && 4 + 4 * i + 4 <= gasp.size(); ++i)
        if (em_pixels <= u16(4 + 4 * i)) return (u16(4 + 4 * i + 2) & GASP_DOGRAY) != 0;
    return true;
}

// Windows has no font heights below this in practice; Qt draws nothing for pixel size 0.
constexpr double kSmallestPixelSize = 1;
constexpr double kLargestPixelSize = 20000;

}  // namespace

QString substitute_family(const LogFont& logical) {
    const QString face = logical.face.trimmed();
    const QString key = face.toLower();
    for (const auto& s : kSubstitutes) {
        if (key != QString::fromUtf8(s.face)) continue;
        const QString family = QString::fromUtf8(s.family);
        if (QFontDatabase::hasFamily(family)) return family;
        break;  // a substitute that is not installed: a face of the same kind
    }
    if (!key.isEmpty() && QFontDatabase::hasFamily(face)) return face;
    if (east_asian_charset(logical.charset) && QFontDatabase::hasFamily(QString::fromLatin1(kEastAsian)))
        return QString::fromLatin1(kEastAsian);
    const std::uint8_t pitch_and_family = logical.pitch_and_family;
    if ((pitch_and_family & kFamilyMask) == FF_ROMAN || key == QLatin1String("cambria"))
        return QString::fromLatin1(kSerif);
    if ((pitch_and_family & kFamilyMask) == FF_MODERN || (pitch_and_family & 0x3) == FIXED_PITCH)
        return QString::fromLatin1(kMono);
    return QString::fromLatin1(kSans);
}

Smoothing smoothing(const LogFont& logical) {
    switch (logical.quality) {
        case NONANTIALIASED_QUALITY: return Smoothing::off;
        case ANTIALIASED_QUALITY:
        case CLEARTYPE_QUALITY:
        case CLEARTYPE_NATURAL_QUALITY: return Smoothing::on;
        default: break;
    }
    const QString key = logical.face.trimmed().toLower();
    const bool outline = std::none_of(std::begin(kUnsmoothedFaces), std::end(kUnsmoothedFaces),
                                      [&](const char* face) { return key == QLatin1String(face); });
    return outline ? Smoothing::as_the_face_asks : Smoothing::off;
}

double FontResolver::em_per_cell(const QString& family) {
    auto found = em_per_cell_.find(family);
    if (found != em_per_cell_.end()) return *found;
    QFont probe(family);
    probe.setPixelSize(1000);
    QFontMetricsF metrics(probe);
    const double cell = metrics.ascent() + metrics.descent();
    const double ratio = cell > 0 ? 1000.0 / cell : 1.0;
    em_per_cell_.insert(family, ratio);
    return ratio;
}

QFont FontResolver::font(const LogFont& logical, double height_px, bool cell) {
    auto known = families_.find(logical.face);
    if (known == families_.end()) known = families_.insert(logical.face, substitute_family(logical));
    const QString& family = *known;

    const bool em_tall_cell = family == QLatin1String(kEastAsian);
    double em = cell && !em_tall_cell ? height_px * em_per_cell(family) : height_px;
    em = std::clamp(em, kSmallestPixelSize, kLargestPixelSize);
    QFont f(family);
    f.setPixelSize(std::max(1, gfx::rounded<int>(em)));
    f.setWeight(QFont::Weight(logical.weight <= 0 ? 400 : std::clamp(logical.weight, 1, 1000)));
    f.setItalic(logical.italic);
    f.setUnderline(logical.underline);
    f.setStrikeOut(logical.strike_out);
    f.setKerning(false);
    Smoothing smooth = smoothing(logical);
    if (smooth == Smoothing::as_the_face_asks) smooth = face_smooths(f) ? Smoothing::on : Smoothing::off;
    // Smoothed in grey: the picture may be saved and shown on any screen, where colour fringes
    // made for one panel's subpixels would show.
    f.setStyleStrategy(smooth == Smoothing::on
                           ? QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias)
                           : QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

bool FontResolver::face_smooths(const QFont& font) {
    const QString key =
        font.family() + QLatin1Char('/') + QString::number(font.weight()) + QLatin1Char(font.italic() ? 'i' : 'r');
    auto found = gasp_.find(key);
    if (found == gasp_.end()) {
        QByteArray gasp = QRawFont::fromFont(font).fontTable("gasp");
        // The platform's faces all carry such a table; a substitute without one (the symbol
        // fonts' stand-ins) takes that of the core faces, as the Liberation faces copy it.
        if (gasp.isEmpty() && font.family() != QLatin1String(kSerif)) {
            QFont serif = font;
            serif.setFamily(QString::fromLatin1(kSerif));
            gasp = QRawFont::fromFont(serif).fontTable("gasp");
        }
        found = gasp_.insert(key, gasp);
    }
    return gasp_smooths(*found, font.pixelSize());
}

}  // namespace playback
