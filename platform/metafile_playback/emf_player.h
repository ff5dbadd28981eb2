#pragma once

#include <QImage>

#include "platform/graphics/metafile.h"

namespace playback {

// Plays an enhanced metafile's records onto `target`, its frame stretched over the whole image.
void play_emf(const gfx::TMetafile& metafile, QImage& target);

}  // namespace playback
