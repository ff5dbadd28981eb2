#pragma once

#include "platform/graphics/metafile.h"
#include "platform/graphics/rgba_image.h"

namespace playback {

// Plays the metafile's records onto a transparent image of its shown size.
gfx::RgbaImage play_metafile(const gfx::TMetafile& metafile);

}  // namespace playback
