#include "platform/metafile_playback/font_faces.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/graphics/saturating.h"

namespace playback {
namespace {

constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";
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
    {"calibri", kSans},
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
    {"cambria", kSerif},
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
};

// The family bits of a LOGFONT's lfPitchAndFamily.
constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t FF_ROMAN = 0x10;
constexpr std::uint8_t FF_MODERN = 0x30;
constexpr std::uint8_t FIXED_PITCH = 0x01;

// Windows has no font heights below this in practice; Qt draws nothing for pixel size 0.
constexpr double kSmallestPixelSize = 1;
constexpr double kLargestPixelSize = 20000;

}  // namespace

QString substitute_family(const QString& face, std::uint8_t pitch_and_family) {
    const QString key = face.trimmed().toLower();
    for (const auto& s : kSubstitutes)
        if (key == QLatin1String(s.face)) return QString::fromLatin1(s.family);
    if (!key.isEmpty() && QFontDatabase::hasFamily(face.trimmed())) return face.trimmed();
    if ((pitch_and_family & kFamilyMask) == FF_ROMAN) return QString::fromLatin1(kSerif);
    if ((pitch_and_family & kFamilyMask) == FF_MODERN || (pitch_and_family & 0x3) == FIXED_PITCH)
        return QString::fromLatin1(kMono);
    return QString::fromLatin1(kSans);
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
    if (known == families_.end())
        known = families_.insert(logical.face, substitute_family(logical.face, logical.pitch_and_family));
    const QString& family = *known;

    double em = cell ? height_px * em_per_cell(family) : height_px;
    em = std::clamp(em, kSmallestPixelSize, kLargestPixelSize);
    QFont f(family);
    f.setPixelSize(std::max(1, gfx::rounded<int>(em)));
    f.setWeight(QFont::Weight(logical.weight <= 0 ? 400 : std::clamp(logical.weight, 1, 1000)));
    f.setItalic(logical.italic);
    f.setUnderline(logical.underline);
    f.setStrikeOut(logical.strike_out);
    f.setKerning(false);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

}  // namespace playback
