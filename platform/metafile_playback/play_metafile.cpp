#include "platform/metafile_playback/play_metafile.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/metafile_playback/emf_player.h"
#include "platform/metafile_playback/wmf_player.h"

namespace playback {

namespace {

// A few header bytes can claim any size, so an image whose pixels would take more than 1 GiB is
// refused as a failed allocation before any memory is taken (the largest real-world metafiles
// seen need 190 million pixels).
constexpr std::uint64_t kLargestShownPixels = std::uint64_t(1) << 28;

enum class Colours { straight, premultiplied };

// Plays the rows [top, top + height) of the picture's image, `width` pixels of each from the left,
// into `shown`, whose memory is reused when it has room.
void play_area(const gfx::TMetafile& metafile, int top, int width, int height, gfx::RgbaImage& shown,
               Colours colours = Colours::straight) {
    const QSize whole(std::max(0, metafile.width), std::max(0, metafile.height));
    const int part_width = std::clamp(width, 0, whole.width());
    const int part_height = std::clamp(height, 0, whole.height() - top);
    if (std::uint64_t(part_width) * std::uint64_t(part_height) > kLargestShownPixels) throw std::bad_alloc();
    shown.width = part_width;
    shown.height = part_height;
    shown.pixels.assign(std::size_t(part_width) * std::size_t(part_height), 0);
    if (shown.pixels.empty() || !metafile.file_bytes) return;

    // The image draws straight into the pixels it returns: 0xAARRGGBB words are the layout of a
    // 32-bit QImage on this byte order.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const qsizetype stride = qsizetype(shown.width) * 4;
    QImage target(reinterpret_cast<uchar*>(shown.pixels.data()), shown.width, shown.height, stride,
                  QImage::Format_ARGB32_Premultiplied);
    if (metafile.kind == gfx::MetafileKind::emf) play_emf(metafile, target, whole, top);
    else play_wmf(metafile, target, whole, top);

    if (colours == Colours::premultiplied) return;
    for (std::uint32_t& p : shown.pixels) {
        const std::uint32_t a = p >> 24;
        if (a == 0 || a == 255) continue;
        p = qUnpremultiply(p);
    }
}

}  // namespace

gfx::RgbaImage play_metafile(const gfx::TMetafile& metafile) {
    return play_metafile_part(metafile, metafile.width, metafile.height);
}

gfx::RgbaImage play_metafile_part(const gfx::TMetafile& metafile, int width, int height) {
    gfx::RgbaImage shown;
    play_area(metafile, 0, std::clamp(width, 0, std::max(0, metafile.width)), height, shown);
    return shown;
}

void play_metafile_rows(const gfx::TMetafile& metafile, int first_row, int rows, gfx::RgbaImage& band) {
    const int top = std::clamp(first_row, 0, std::max(0, metafile.height));
    play_area(metafile, top, std::max(0, metafile.width), std::min(rows, metafile.height - top), band,
              Colours::premultiplied);
}

std::uint32_t unpremultiplied(std::uint32_t pixel) { return qUnpremultiply(pixel); }

bool playable_whole(const gfx::TMetafile& metafile) {
    return std::uint64_t(std::max(0, metafile.width)) * std::uint64_t(std::max(0, metafile.height)) <=
           kLargestShownPixels;
}

}  // namespace playback
