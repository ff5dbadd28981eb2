#pragma once

#include <QImage>

#include "platform/graphics/metafile.h"

namespace playback {

// Plays a placeable Windows metafile's records onto `target`: its window (at first the bounding
// box) is stretched over the whole image.
void play_wmf(const gfx::TMetafile& metafile, QImage& target);

}  // namespace playback
