#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "picture_files/picture_io.h"
#include "picture_files/picture_kind.h"
#include "platform/graphics/show_picture.h"
#include "tools/pictool_commands.h"

namespace {

int usage(const char* call) {
    std::fprintf(stderr, "usage: pictool %s\n", call);
    return 2;
}

// stderr carries only the editor's error text: Qt's own notes (such as a missing runtime folder on
// the offscreen platform) are dropped; its critical and fatal messages still show.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Metafile playback may draw text, which needs a running GUI application; without a display it
// runs on the offscreen platform. Made once, only for metafiles, and kept until the process ends.
void prepare_for(const std::string& name) {
    using picture_files::PictureKind;
    if (picture_files::kind_of_extension(picture_files::file_extension(name)) != PictureKind::metafile) return;
    if (QGuiApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quiet_qt_messages);
    static int argc = 1;
    static char name_arg[] = "pictool";
    static char* argv[] = {name_arg, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

gfx::TPicture load(const std::string& name) {
    prepare_for(name);
    return picture_files::load_picture(name);
}

int report(const gfx::EditorError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
}

// The picture as the drawing area paints it, at its own size, as a 24-bit bitmap.
gfx::TBitmap painted(const gfx::TPicture& picture, gfx::TColor background) {
    const int w = gfx::shown_width(picture);
    const int h = gfx::shown_height(picture);
    const gfx::RgbaImage shown = gfx::show_picture(picture, background, w, h);
    gfx::TBitmap out(w, h, 24);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = shown.at(x, y);
            row[3 * x] = std::uint8_t(c);
            row[3 * x + 1] = std::uint8_t(c >> 8);
            row[3 * x + 2] = std::uint8_t(c >> 16);
        }
        std::memset(row + 3 * std::size_t(w), 0, out.stride() - 3 * std::size_t(w));
    }
    return out;
}

}  // namespace

int pictool_info(int argc, char** argv) {
    if (argc != 1) return usage("info FILE");
    try {
        const gfx::TPicture picture = load(argv[0]);
        if (const gfx::TBitmap* b = picture.bitmap())
            std::printf("bitmap %d %d %d\n", b->width(), b->height(), b->bits_per_pixel());
        else if (picture.icon())
            std::printf("icon %d %d\n", gfx::shown_width(picture), gfx::shown_height(picture));
        else if (const gfx::TMetafile* m = picture.metafile())
            std::printf("metafile %d %d %s\n", m->width, m->height,
                        m->kind == gfx::MetafileKind::placeable_wmf ? "wmf" : "emf");
        return 0;
    } catch (const gfx::EditorError& e) {
        return report(e);
    }
}

int pictool_convert(int argc, char** argv) {
    if (argc != 2) return usage("convert IN OUT");
    try {
        const gfx::TPicture picture = load(argv[0]);
        picture_files::save_picture(picture, argv[1]);
        return 0;
    } catch (const gfx::EditorError& e) {
        return report(e);
    }
}

int pictool_render(int argc, char** argv) {
    gfx::TColor background = gfx::clWhite;
    if (argc == 4 && std::strcmp(argv[2], "--background") == 0) {
        const std::optional<gfx::TColor> c = gfx::parse_hex_color(argv[3]);
        if (!c) return usage("render IN OUT.bmp [--background RRGGBB]");
        background = *c;
    } else if (argc != 2) {
        return usage("render IN OUT.bmp [--background RRGGBB]");
    }
    try {
        const gfx::TPicture picture = load(argv[0]);
        picture_files::save_picture(gfx::TPicture(painted(picture, background)), argv[1]);
        return 0;
    } catch (const gfx::EditorError& e) {
        return report(e);
    }
}
