#pragma once

#include <string>

#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"

namespace tools {

// Loads a picture as the Open command does (a metafile played as far as `part` reaches), with
// what metafile playback needs of Qt made ready first.
gfx::TPicture load(const std::string& name, picture_files::ShownPart part = {});

// Prints the error's text alone on stderr; returns pictool's exit status for it.
int report(const gfx::EditorError& e);

}  // namespace tools
