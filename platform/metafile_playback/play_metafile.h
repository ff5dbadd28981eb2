#pragma once

#include <cstdint>

#include "platform/graphics/metafiles/metafile.h"
#include "platform/graphics/drawing/rgba_image.h"

namespace playback {

// Plays the metafile's records onto a transparent image of its shown size.
gfx::RgbaImage play_metafile(const gfx::TMetafile& metafile);

// The top-left part of that image, at most `width` x `height` pixels: the records are played for
// the whole picture and clipped to the part, which is all the memory taken.
gfx::RgbaImage play_metafile_part(const gfx::TMetafile& metafile, int width, int height);

// The rows [first_row, first_row + rows) of that image, at its whole width, into `band`: a picture
// too large to hold at once is played a band at a time, each into the memory of the one before.
// Their colours are left multiplied by their alpha, as drawn; `unpremultiplied` gives a pixel as
// the functions above do, for the few that are neither opaque nor clear.
void play_metafile_rows(const gfx::TMetafile& metafile, int first_row, int rows, gfx::RgbaImage& band);
std::uint32_t unpremultiplied(std::uint32_t pixel);

// Whether the picture's whole image may be made at once (or, a band at a time, written out).
bool playable_whole(const gfx::TMetafile& metafile);

}  // namespace playback
