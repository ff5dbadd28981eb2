#include "picture_files/file_commands.h"

#include <optional>

#include "picture_files/picture_io.h"
#include "platform/widgets/background_work.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/image.h"

namespace {

constexpr const char* kBackgroundFile = "fon.bmp";
constexpr const char* kOpening = "Открытие файла…";
constexpr const char* kSaving = "Сохранение файла…";

}  // namespace

// The new picture is built whole by load_picture; only then does it replace the shown one, so a
// failed or cancelled load leaves the drawing as it was.

void open_picture_file(TImage& image, const std::string& name) {
    // A metafile is played only as far as the drawing area shows it.
    const picture_files::ShownPart part{image.width(), image.height()};
    std::optional<gfx::TPicture> loaded;
    run_in_background(image, kOpening, [&](const gfx::CancelFlag& cancel) {
        loaded.emplace(picture_files::load_picture(name, part, &cancel));
    });
    image.SetPicture(std::move(*loaded));
}

void open_picture(TImage& image, TOpenDialog& dialog) {
    // A cancelled dialog still loads: from the name confirmed earlier, or the empty name.
    dialog.Execute();
    open_picture_file(image, dialog.FileName);
}

void save_picture_as(TImage& image, TSaveDialog& dialog) {
    if (!dialog.Execute()) return;
    const gfx::TPicture& picture = image.Picture();
    const std::string& name = dialog.FileName;
    run_in_background(image, kSaving,
                      [&](const gfx::CancelFlag& cancel) { picture_files::save_picture(picture, name, &cancel); });
}

void reload_background(TImage& image) { open_picture_file(image, kBackgroundFile); }
