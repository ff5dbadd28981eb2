#include "picture_files/picture_io.h"

namespace picture_files {

gfx::TPicture load_picture(const std::string&) { throw gfx::EditorError("not built yet"); }
void save_picture(const gfx::TPicture&, const std::string&) { throw gfx::EditorError("not built yet"); }

}  // namespace picture_files
