#include "platform/graphics/drawing/show_picture.h"

#include <algorithm>

namespace gfx {

namespace {

std::uint32_t opaque(TColor c) { return 0xFF000000u | c.rgb(); }

}  // namespace

std::uint32_t over_background(std::uint32_t src, std::uint32_t dst) {
    std::uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    auto mix = [a](std::uint32_t s, std::uint32_t d) { return (s * a + d * (255 - a) + 127) / 255; };
    std::uint32_t r = mix((src >> 16) & 0xFF, (dst >> 16) & 0xFF);
    std::uint32_t g = mix((src >> 8) & 0xFF, (dst >> 8) & 0xFF);
    std::uint32_t b = mix(src & 0xFF, dst & 0xFF);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

namespace {

void draw_bitmap(const TBitmap& bitmap, RgbaImage& out) {
    const int w = std::min(bitmap.width(), out.width), h = std::min(bitmap.height(), out.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = opaque(bitmap.pixel_color(x, y));
}

void draw_rgba(const RgbaImage& image, const std::vector<std::uint8_t>* invert, RgbaImage& out) {
    const int w = std::min(image.width, out.width), h = std::min(image.height, out.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t& dst = out.at(x, y);
            dst = over_background(image.at(x, y), dst);
            std::size_t i = std::size_t(y) * std::size_t(image.width) + std::size_t(x);
            // An icon pixel whose AND mask bit is set shows its colour XORed onto the background.
            if (invert && i < invert->size() && (*invert)[i]) dst ^= image.at(x, y) & 0x00FFFFFFu;
        }
}

}  // namespace

RgbaImage show_picture(const TPicture& picture, TColor background, int width, int height) {
    RgbaImage out(width, height, opaque(background));
    if (const TBitmap* b = picture.bitmap()) draw_bitmap(*b, out);
    if (const TIcon* i = picture.icon()) draw_rgba(i->shown, i->invert_mask.empty() ? nullptr : &i->invert_mask, out);
    if (const TMetafile* m = picture.metafile())
        if (m->shown) draw_rgba(*m->shown, nullptr, out);
    return out;
}

int shown_width(const TPicture& picture) {
    if (const TBitmap* b = picture.bitmap()) return b->width();
    if (const TIcon* i = picture.icon()) return i->shown.width;
    if (const TMetafile* m = picture.metafile()) return m->width;
    return 0;
}

int shown_height(const TPicture& picture) {
    if (const TBitmap* b = picture.bitmap()) return b->height();
    if (const TIcon* i = picture.icon()) return i->shown.height;
    if (const TMetafile* m = picture.metafile()) return m->height;
    return 0;
}

}  // namespace gfx
