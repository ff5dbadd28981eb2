#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "picture_files/picture_io.h"
#include "platform/graphics/show_picture.h"
#include "tools/pictool_commands.h"
#include "tools/pictool_load.h"

namespace {

int usage(const char* call) {
    std::fprintf(stderr, "usage: pictool %s\n", call);
    return 2;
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
        const gfx::TPicture picture = tools::load(argv[0]);
        if (const gfx::TBitmap* b = picture.bitmap())
            std::printf("bitmap %d %d %d\n", b->width(), b->height(), b->bits_per_pixel());
        else if (picture.icon())
            std::printf("icon %d %d\n", gfx::shown_width(picture), gfx::shown_height(picture));
        else if (const gfx::TMetafile* m = picture.metafile())
            std::printf("metafile %d %d %s\n", m->width, m->height,
                        m->kind == gfx::MetafileKind::placeable_wmf ? "wmf" : "emf");
        return 0;
    } catch (const gfx::EditorError& e) {
        return tools::report(e);
    }
}

int pictool_convert(int argc, char** argv) {
    if (argc != 2) return usage("convert IN OUT");
    try {
        const gfx::TPicture picture = tools::load(argv[0]);
        picture_files::save_picture(picture, argv[1]);
        return 0;
    } catch (const gfx::EditorError& e) {
        return tools::report(e);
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
        const gfx::TPicture picture = tools::load(argv[0]);
        picture_files::save_picture(gfx::TPicture(painted(picture, background)), argv[1]);
        return 0;
    } catch (const gfx::EditorError& e) {
        return tools::report(e);
    }
}
