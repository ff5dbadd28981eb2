#include "platform/metafile_playback/play_metafile.h"

#include <QImage>

#include <cstdint>
#include <new>

#include "platform/metafile_playback/emf_player.h"
#include "platform/metafile_playback/wmf_player.h"

namespace playback {

namespace {

// A metafile is played whole onto an image of its shown size. A few header bytes can claim any
// size, so a size whose pixels would take more than 1 GiB is refused as a failed allocation
// before any memory is taken (the largest real-world metafiles seen need 190 million pixels).
constexpr std::uint64_t kLargestShownPixels = std::uint64_t(1) << 28;

}  // namespace

gfx::RgbaImage play_metafile(const gfx::TMetafile& metafile) {
    if (std::uint64_t(std::max(0, metafile.width)) * std::uint64_t(std::max(0, metafile.height)) >
        kLargestShownPixels)
        throw std::bad_alloc();
    gfx::RgbaImage shown(std::max(0, metafile.width), std::max(0, metafile.height));
    if (shown.pixels.empty() || !metafile.file_bytes) return shown;

    // The image draws straight into the pixels it returns: 0xAARRGGBB words are the layout of a
    // 32-bit QImage on this byte order.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const qsizetype stride = qsizetype(shown.width) * 4;
    QImage target(reinterpret_cast<uchar*>(shown.pixels.data()), shown.width, shown.height, stride,
                  QImage::Format_ARGB32_Premultiplied);
    if (metafile.kind == gfx::MetafileKind::emf)
        play_emf(metafile, target);
    else
        play_wmf(metafile, target);

    for (std::uint32_t& p : shown.pixels) {
        const std::uint32_t a = p >> 24;
        if (a == 0 || a == 255) continue;
        p = qUnpremultiply(p);
    }
    return shown;
}

}  // namespace playback
