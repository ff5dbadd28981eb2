#include "picture_files/picture_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <new>

#include "picture_files/full_path.h"
#include "picture_files/picture_kind.h"
#include "picture_files/replace_file.h"
#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/file_source.h"
#include "platform/graphics/icons/ico.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/metafile_playback/play_metafile.h"

namespace picture_files {

namespace {

[[noreturn]] void fail_open(const std::string& name, int error) {
    throw gfx::EditorError(gfx::cannot_open_text(full_path(name), error));
}

// Opens the file for reading; a folder cannot be opened as a picture file. Opening does not wait
// for a writer when the name is a pipe (which then reads as empty).
int open_for_reading(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) fail_open(name, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        fail_open(name, error);
    }
    return fd;
}

gfx::TPicture read_picture(PictureKind kind, const gfx::ByteSource& source, ShownPart part) {
    switch (kind) {
        case PictureKind::bitmap: return gfx::TPicture(gfx::read_bmp(source));
        case PictureKind::icon: return gfx::TPicture(gfx::read_icon(source));
        case PictureKind::metafile: {
            gfx::TMetafile m = gfx::read_metafile(source);
            m.shown = std::make_shared<gfx::RgbaImage>(playback::play_metafile_part(m, part.width, part.height));
            return gfx::TPicture(std::move(m));
        }
    }
    return {};
}

// Written whole to a temporary file that then takes the name's place: a failure leaves the old file.
void write_picture(const gfx::TPicture& picture, const std::string& name) {
    if (const gfx::TBitmap* bitmap = picture.bitmap()) {
        // Written from the bitmap's own rows: no second copy of its pixels is made.
        const gfx::BmpFileParts parts = gfx::bmp_file_parts(*bitmap);
        const std::span<const std::uint8_t> pieces[] = {parts.headers, parts.rest};
        replace_file(name, pieces);
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (const gfx::TIcon* icon = picture.icon()) bytes = gfx::write_icon(*icon);
    else if (const gfx::TMetafile* metafile = picture.metafile())
        bytes = gfx::write_metafile(*metafile, metafile->kind == gfx::MetafileKind::placeable_wmf || names_wmf(name));
    replace_file(name, bytes);
}

const char* not_valid_message(PictureKind kind) {
    switch (kind) {
        case PictureKind::bitmap: return gfx::kBitmapNotValid;
        case PictureKind::icon: return gfx::kIconNotValid;
        case PictureKind::metafile: return gfx::kMetafileNotValid;
    }
    return gfx::kBitmapNotValid;
}

}  // namespace

gfx::TPicture load_picture(const std::string& name, ShownPart part, const gfx::CancelFlag* cancel) {
    const std::string extension = file_extension(name);
    const std::optional<PictureKind> kind = kind_of_extension(extension);
    if (!kind) throw gfx::EditorError(gfx::unknown_extension_text(extension));

    const gfx::FileSource source(open_for_reading(name));
    try {
        return gfx::within_picture_budget(
            gfx::kPictureTakesTooLong, [&] { return read_picture(*kind, source, part); }, cancel);
    } catch (const gfx::DecodeError& e) {
        throw gfx::to_editor_error(e, not_valid_message(*kind));
    } catch (const std::bad_alloc&) {
        throw gfx::EditorError(gfx::kOutOfMemory);
    }
}

void save_picture(const gfx::TPicture& picture, const std::string& name, const gfx::CancelFlag* cancel) {
    gfx::within_picture_budget(
        gfx::kPictureTakesTooLongToConvert, [&] { write_picture(picture, name); }, cancel);
}

}  // namespace picture_files
