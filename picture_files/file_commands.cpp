#include "picture_files/file_commands.h"

#include "picture_files/picture_io.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/image.h"

namespace {

constexpr const char* kBackgroundFile = "fon.bmp";

// A metafile is played only as far as the drawing area shows it.
gfx::TPicture load_for(const TImage& image, const std::string& name) {
    return picture_files::load_picture(name, {image.width(), image.height()});
}

}  // namespace

// The new picture is built whole by load_picture; only then does it replace the shown one, so a
// failed load leaves the drawing as it was.

void open_picture(TImage& image, TOpenDialog& dialog) {
    // A cancelled dialog still loads: from the name confirmed earlier, or the empty name.
    dialog.Execute();
    open_picture_file(image, dialog.FileName);
}

void open_picture_file(TImage& image, const std::string& name) { image.SetPicture(load_for(image, name)); }

void save_picture_as(TImage& image, TSaveDialog& dialog) {
    if (dialog.Execute()) picture_files::save_picture(image.Picture(), dialog.FileName);
}

void reload_background(TImage& image) { image.SetPicture(load_for(image, kBackgroundFile)); }
