#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>
#include <optional>
#include <string>

#include "picture_files/picture_io.h"
#include "picture_files/replace_file.h"
#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/drawing/show_picture.h"
#include "platform/metafile_playback/play_metafile.h"
#include "tools/pictool_commands.h"
#include "tools/pictool_report.h"

namespace {

// The editor's drawing area, 361 pixels square.
constexpr picture_files::ShownPart kDrawingArea{361, 361};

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

// A metafile's rendering is played and written a band of rows at a time, from the bottom up as a
// BMP file holds its rows, so that neither its whole image nor a copy of the file is held. Bands
// hold about kBandPixels pixels and start at multiples of kBandRowStep rows, a multiple of every
// brush pattern's height that repeats within it (hatches are 8 rows), so that patterns lie as in
// the whole image; a picture of up to kBandPixels is played whole, exactly as the editor shows it.
constexpr std::int64_t kBandPixels = std::int64_t(1) << 24;
constexpr int kBandRowStep = 512;

int band_rows(int width, int height) {
    if (std::int64_t(width) * height <= kBandPixels) return std::max(1, height);
    const std::int64_t rows = kBandPixels / std::max(1, width) / kBandRowStep * kBandRowStep;
    return int(std::clamp<std::int64_t>(rows, kBandRowStep, height));
}

// One played pixel (colours multiplied by alpha) as a BMP's blue, green and red over an opaque
// background.
std::uint32_t shown_on(std::uint32_t pixel, std::uint32_t opaque_background) {
    const std::uint32_t a = pixel >> 24;
    return a == 255 ? pixel
           : a == 0 ? opaque_background
                    : gfx::over_background(playback::unpremultiplied(pixel), opaque_background);
}

// The band's played rows over the background as 24-bit BMP rows, the bottom row first.
void write_rows_bgr(const gfx::RgbaImage& band, gfx::TColor background, gfx::PixelBytes& out) {
    const std::size_t width = std::size_t(band.width);
    const std::size_t stride = gfx::TBitmap::stride_for(std::uint64_t(width), 24);
    // One byte more, so that every pixel, the band's last one too, may be one 32-bit store whose
    // fourth byte the next pixel or the row's padding overwrites.
    out.resize(stride * std::size_t(band.height) + 1);
    const std::uint32_t opaque_background = 0xFF000000u | background.rgb();
    for (int y = band.height - 1, at = 0; y >= 0; --y, ++at) {
        std::uint8_t* row = out.data() + std::size_t(at) * stride;
        const std::uint32_t* in = band.pixels.data() + std::size_t(y) * width;
        std::size_t x = 0;
        const auto put_pixel = [&](std::size_t at_x) {
            const std::uint32_t c = shown_on(in[at_x], opaque_background);
            std::memcpy(row + 3 * at_x, &c, 4);
        };
        for (; x + 4 <= width; x += 4) {
            std::uint32_t p0 = in[x], p1 = in[x + 1], p2 = in[x + 2], p3 = in[x + 3];
            const std::uint32_t a0 = p0 >> 24, a1 = p1 >> 24, a2 = p2 >> 24, a3 = p3 >> 24;
            // (a + 1) & 0xFE is zero for alpha 0 and 255 only.
            if ((((a0 + 1) | (a1 + 1) | (a2 + 1) | (a3 + 1)) & 0xFE) == 0) {
                p0 = a0 ? p0 : opaque_background;
                p1 = a1 ? p1 : opaque_background;
                p2 = a2 ? p2 : opaque_background;
                p3 = a3 ? p3 : opaque_background;
                // Four pixels that need no blending are three words.
                const std::uint32_t w0 = (p0 & 0xFFFFFF) | p1 << 24, w1 = (p1 >> 8 & 0xFFFF) | p2 << 16,
                                    w2 = (p2 >> 16 & 0xFF) | p3 << 8;
                std::memcpy(row + 3 * x, &w0, 4);
                std::memcpy(row + 3 * x + 4, &w1, 4);
                std::memcpy(row + 3 * x + 8, &w2, 4);
            } else {
                for (std::size_t k = 0; k < 4; ++k) put_pixel(x + k);
            }
        }
        for (; x < width; ++x) put_pixel(x);
        std::memset(row + 3 * width, 0, stride - 3 * width);
    }
    out.pop_back();
}

void render_metafile(const gfx::TMetafile& metafile, gfx::TColor background, const std::string& name) {
    if (!playback::playable_whole(metafile)) throw std::bad_alloc();
    const int width = std::max(0, metafile.width), height = std::max(0, metafile.height);
    // Two sets of rows: one is made while the other is being written. Like the headers, they
    // outlive the maker, as the last piece may still be being written when it returns.
    const std::vector<std::uint8_t> headers = gfx::rgb24_bmp_headers(width, height);
    gfx::PixelBytes rows[2];
    picture_files::replace_file_streamed(name, [&](const picture_files::PutBytes& put) {
        if (!put(headers)) return false;
        int made = 0;
        gfx::RgbaImage played;
        const int band = band_rows(width, height);
        // Room for whole bands from the start, so that each block is faulted in once, as pixel
        // memory does it, and never regrown: the first band, the picture's last rows, may be short.
        played.pixels.reserve(std::size_t(width) * std::size_t(band));
        const std::size_t band_bytes = gfx::TBitmap::stride_for(std::uint64_t(width), 24) * std::size_t(band);
        for (gfx::PixelBytes& set : rows) set.reserve(band_bytes + 1);
        for (int top = (height - 1) / band * band; top >= 0; top -= band) {
            const int bottom = std::min(height, top + band);
            playback::play_metafile_rows(metafile, top, bottom - top, played);
            write_rows_bgr(played, background, rows[made]);
            if (!put(rows[made])) return false;
            made ^= 1;
        }
        return true;
    });
}

}  // namespace

int pictool_info(int argc, char** argv) {
    if (argc != 1) return usage("info FILE");
    try {
        // A metafile is checked and sized without being played; one too large to play whole is
        // refused as playing it would be.
        const gfx::TPicture picture = picture_files::load_picture(argv[0], picture_files::ShownPart{0, 0});
        if (const gfx::TMetafile* m = picture.metafile(); m && !playback::playable_whole(*m))
            throw gfx::EditorError(gfx::kOutOfMemory);
        if (const gfx::TBitmap* b = picture.bitmap())
            std::printf("bitmap %d %d %d\n", b->width(), b->height(), b->bits_per_pixel());
        else if (picture.icon()) std::printf("icon %d %d\n", gfx::shown_width(picture), gfx::shown_height(picture));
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
        // Opened as the editor opens it, a metafile played as far as its drawing area shows it:
        // saving writes the file's own records, not the played pixels.
        const gfx::TPicture picture = picture_files::load_picture(argv[0], kDrawingArea);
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
        // A metafile is opened without being played, then played as it is written.
        const gfx::TPicture picture = picture_files::load_picture(argv[0], picture_files::ShownPart{0, 0});
        if (const gfx::TMetafile* m = picture.metafile()) {
            try {
                gfx::within_picture_budget(gfx::kPictureTakesTooLong,
                                           [&] { render_metafile(*m, background, argv[1]); });
            } catch (const std::bad_alloc&) {
                throw gfx::EditorError(gfx::kOutOfMemory);
            }
            return 0;
        }
        picture_files::save_picture(gfx::TPicture(painted(picture, background)), argv[1]);
        return 0;
    } catch (const gfx::EditorError& e) {
        return tools::report(e);
    }
}
