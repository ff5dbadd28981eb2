#pragma once

#include <QImage>

#include "platform/graphics/metafiles/metafile.h"

namespace playback {

// Plays a placeable Windows metafile's records onto `target`: its window (at first the bounding
// box) is stretched over a picture of the size `shown` whose top-left part, from row `first_row` down, the image holds.
void play_wmf(const gfx::TMetafile& metafile, QImage& target, QSize shown, int first_row = 0);

}  // namespace playback
