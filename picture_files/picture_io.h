#pragma once

#include <string>

#include "platform/graphics/picture.h"

namespace picture_files {

// Loads a picture from a name: the kind from the name's extension, the file read whole into a new
// picture. Throws gfx::EditorError with the user-facing text; nothing is changed on failure.
gfx::TPicture load_picture(const std::string& name);

// Writes the picture to a name in its own kind's format. Throws gfx::EditorError; a failed write
// leaves an existing file of that name whole.
void save_picture(const gfx::TPicture& picture, const std::string& name);

}  // namespace picture_files
