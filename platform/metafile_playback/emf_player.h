#pragma once

#include <QImage>

#include "platform/graphics/metafiles/metafile.h"

namespace playback {

// Plays an enhanced metafile's records onto `target`, its frame stretched over a picture of the
// size `shown` whose top-left part, from row `first_row` down, the image holds.
void play_emf(const gfx::TMetafile& metafile, QImage& target, QSize shown, int first_row = 0);

}  // namespace playback
