#include "platform/widgets/form_font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include <QStringList>

namespace {

// Asks fontconfig itself: Qt's own font list may still be being filled on another thread.
bool is_installed(const QString& family) {
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.constData(), nullptr);
    FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* found = pattern && wanted ? FcFontList(nullptr, pattern, wanted) : nullptr;
    const bool installed = found && found->nfont > 0;
    if (found) FcFontSetDestroy(found);
    if (wanted) FcObjectSetDestroy(wanted);
    if (pattern) FcPatternDestroy(pattern);
    return installed;
}

}  // namespace

QFont form_font() {
    // The first installed face of the list is named alone: Qt looks up fallbacks for every family
    // it is given that is missing, a few milliseconds of the window's start each.
    static const QStringList wanted = {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                       QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
    QFont font;
    const auto first = std::find_if(wanted.begin(), wanted.end(), is_installed);
    if (first != wanted.end()) font.setFamily(*first);
    else font.setFamilies(wanted);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}
