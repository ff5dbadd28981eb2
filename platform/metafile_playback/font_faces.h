#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <cstdint>

#include "platform/metafile_playback/gdi_objects.h"

namespace playback {

// The family a face name of the recording system is drawn with here: metric-compatible faces for
// the common ones, the face itself when installed, otherwise a generic face of the same kind.
QString substitute_family(const QString& face, std::uint8_t pitch_and_family);

// Builds fonts for logical fonts at a size in output pixels, remembering what it measured.
class FontResolver {
public:
    // `height_px`: the font's height in output pixels; `cell` says the height is the character cell
    // (ascent plus descent, the Windows meaning of a positive height) rather than the em size.
    QFont font(const LogFont& logical, double height_px, bool cell);

private:
    double em_per_cell(const QString& family);
    QHash<QString, double> em_per_cell_;
    QHash<QString, QString> families_;
};

}  // namespace playback
