#pragma once

#include <limits>
#include <string>

#include "platform/graphics/picture.h"
#include "platform/graphics/work_budget.h"

namespace picture_files {

// The part of a metafile's picture that is played when it is loaded (the rest is never shown).
struct ShownPart {
    int width = std::numeric_limits<int>::max();
    int height = std::numeric_limits<int>::max();
};

// Loads a picture from a name: the kind from the name's extension, the file read whole into a new
// picture; a metafile is played as far as `part` reaches. Throws gfx::EditorError with the
// user-facing text; nothing is changed on failure. Setting `cancel` stops the load with
// gfx::WorkCancelled.
gfx::TPicture load_picture(const std::string& name, ShownPart part = {}, const gfx::CancelFlag* cancel = nullptr);

// Writes the picture to a name in its own kind's format. Throws gfx::EditorError; a failed write
// leaves an existing file of that name whole. Setting `cancel` stops the save with
// gfx::WorkCancelled, the file left as it was.
void save_picture(const gfx::TPicture& picture, const std::string& name, const gfx::CancelFlag* cancel = nullptr);

}  // namespace picture_files
