#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QString>
#include <cstdint>

#include "platform/metafile_playback/gdi_objects.h"

namespace playback {

// The family a face name of the recording system is drawn with here: metric-compatible faces for
// the common ones, the face itself when installed, a face holding the characters of an East Asian
// character set, otherwise a generic face of the same kind.
QString substitute_family(const LogFont& logical);

enum class Smoothing { off, on, as_the_face_asks };

// Whether a logical font's letters are drawn with smoothed edges: as its quality asks; by default
// an outline face as its own table of sizes asks, and never the platform's bitmap and stroke fonts.
Smoothing smoothing(const LogFont& logical);

// Builds fonts for logical fonts at a size in output pixels, remembering what it measured.
class FontResolver {
public:
    // `height_px`: the font's height in output pixels; `cell` says the height is the character cell
    // (ascent plus descent, the Windows meaning of a positive height) rather than the em size.
    QFont font(const LogFont& logical, double height_px, bool cell);

private:
    double em_per_cell(const QString& family);
    // Whether the face asks for smoothing at the font's size.
    bool face_smooths(const QFont& font);
    QHash<QString, double> em_per_cell_;
    QHash<QString, QByteArray> gasp_;
    QHash<QString, QString> families_;
};

}  // namespace playback
