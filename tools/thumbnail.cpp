#include "tools/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/drawing/show_picture.h"
#include "platform/metafile_playback/play_metafile.h"

namespace tools {

namespace {

// A metafile is played at its own size, as the drawing area shows it, up to this many pixels
// (16 MiB); one that claims more is played scaled down to about this many.
constexpr std::int64_t kLargestPlayedPixels = std::int64_t(1) << 22;

// The thumbnail of a source of source_width x source_height pixels (0xFFRRGGBB from `pixel(x, y)`),
// each of its pixels the mean of the block of source pixels it covers.
template <class Pixel>
gfx::RgbaImage averaged(int source_width, int source_height, ThumbnailSize size, Pixel pixel) {
    gfx::RgbaImage out(size.width, size.height);
    auto block_start = [](int i, int source, int target) { return int(std::int64_t(i) * source / target); };
    std::vector<std::uint64_t> sums(3 * std::size_t(size.width));
    std::vector<int> columns(std::size_t(size.width) + 1);
    for (int x = 0; x <= size.width; ++x) columns[std::size_t(x)] = block_start(x, source_width, size.width);
    for (int ty = 0; ty < size.height; ++ty) {
        const int y0 = block_start(ty, source_height, size.height),
                  y1 = block_start(ty + 1, source_height, size.height);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y)
            for (int tx = 0; tx < size.width; ++tx)
                for (int x = columns[std::size_t(tx)]; x < columns[std::size_t(tx) + 1]; ++x) {
                    const std::uint32_t c = pixel(x, y);
                    sums[3 * std::size_t(tx)] += (c >> 16) & 0xFF;
                    sums[3 * std::size_t(tx) + 1] += (c >> 8) & 0xFF;
                    sums[3 * std::size_t(tx) + 2] += c & 0xFF;
                }
        for (int tx = 0; tx < size.width; ++tx) {
            const std::uint64_t n =
                std::uint64_t(y1 - y0) * std::uint64_t(columns[std::size_t(tx) + 1] - columns[std::size_t(tx)]);
            auto mean = [&](int channel) { return std::uint32_t((sums[3 * std::size_t(tx) + channel] + n / 2) / n); };
            out.at(tx, ty) = 0xFF000000u | (mean(0) << 16) | (mean(1) << 8) | mean(2);
        }
    }
    return out;
}

gfx::RgbaImage averaged(const gfx::RgbaImage& shown, ThumbnailSize size) {
    return averaged(shown.width, shown.height, size, [&](int x, int y) { return shown.at(x, y); });
}

// The metafile as the drawing area would paint it were it `width` x `height` pixels large.
gfx::RgbaImage shown_at(const gfx::TMetafile& metafile, int width, int height, gfx::TColor background) {
    gfx::TMetafile resized = metafile;
    resized.width = width;
    resized.height = height;
    resized.shown = std::make_shared<gfx::RgbaImage>(playback::play_metafile(resized));
    return gfx::show_picture(gfx::TPicture(std::move(resized)), background, width, height);
}

// The size a metafile of width x height is played at for a thumbnail of `target`.
ThumbnailSize played_size(int width, int height, ThumbnailSize target) {
    const std::int64_t pixels = std::int64_t(width) * height;
    if (pixels <= kLargestPlayedPixels) return {width, height};
    const double scale = std::sqrt(double(kLargestPlayedPixels) / double(pixels));
    ThumbnailSize played{int(width * scale), int(height * scale)};
    // A very narrow picture keeps at least the thumbnail's pixels across and gives up length.
    if (played.width < target.width) {
        played.width = target.width;
        played.height = int(std::min<std::int64_t>(height, kLargestPlayedPixels / played.width));
    } else if (played.height < target.height) {
        played.height = target.height;
        played.width = int(std::min<std::int64_t>(width, kLargestPlayedPixels / played.height));
    }
    return played;
}

}  // namespace

ThumbnailSize thumbnail_size(int width, int height, int size) {
    const int longer = std::max(width, height);
    if (longer <= size) return {width, height};
    auto scaled = [&](int side) { return std::max(1, int((std::int64_t(side) * size + longer / 2) / longer)); };
    return {scaled(width), scaled(height)};
}

gfx::RgbaImage make_thumbnail(const gfx::TPicture& picture, int size, gfx::TColor background) {
    const int width = gfx::shown_width(picture), height = gfx::shown_height(picture);
    if (width <= 0 || height <= 0) throw gfx::EditorError(kPictureIsEmpty);
    const ThumbnailSize target = thumbnail_size(width, height, size);

    if (const gfx::TBitmap* bitmap = picture.bitmap())
        return averaged(width, height, target,
                        [&](int x, int y) { return 0xFF000000u | bitmap->pixel_color(x, y).rgb(); });
    if (const gfx::TMetafile* metafile = picture.metafile()) {
        const ThumbnailSize played = played_size(width, height, target);
        return averaged(shown_at(*metafile, played.width, played.height, background), target);
    }
    return averaged(gfx::show_picture(picture, background, width, height), target);
}

}  // namespace tools
