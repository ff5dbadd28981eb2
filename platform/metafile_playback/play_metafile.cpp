#include "platform/metafile_playback/play_metafile.h"

namespace playback {

gfx::RgbaImage play_metafile(const gfx::TMetafile& metafile) { return gfx::RgbaImage(metafile.width, metafile.height); }

}  // namespace playback
