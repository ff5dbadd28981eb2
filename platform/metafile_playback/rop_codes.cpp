#include "platform/metafile_playback/rop_codes.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/graphics/metafiles/gdi_flags.h"

namespace playback {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kHatchSize = 8;

bool hatch_pixel(std::uint32_t hatch, int x, int y) {
    const bool h = y == kHatchSize - 1;
    const bool v = x == kHatchSize - 1;
    const bool f = x == y;
    const bool b = x + y == kHatchSize - 1;
    switch (hatch) {
        case gfx::kHsHorizontal: return h;
        case gfx::kHsVertical: return v;
        case gfx::kHsFDiagonal: return f;
        case gfx::kHsBDiagonal: return b;
        case gfx::kHsCross: return h || v;
        case gfx::kHsDiagCross: return f || b;
        default: return h;
    }
}

std::uint32_t destination_rgb(QRgb premultiplied) {
    if (qAlpha(premultiplied) == 0) return kWhite;
    return qUnpremultiply(premultiplied) & kWhite;
}

}  // namespace

std::uint8_t rop3_of_rop2(int rop2) {
    const int table = (rop2 - 1) & 0xF;  // bit (P << 1 | D)
    std::uint8_t code = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = (i >> 2) & 1, d = i & 1;
        if ((table >> (p << 1 | d)) & 1) code |= std::uint8_t(1 << i);
    }
    return code;
}

std::uint32_t apply_rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    switch (code) {
        case kSrcCopy: return s;
        case kPatCopy: return p;
        case kDstInvert: return ~d & kWhite;
        case 0x88: return s & d;  // SRCAND
        case 0xEE: return s | d;  // SRCPAINT
        case 0x66: return s ^ d;  // SRCINVERT
        case 0x5A: return p ^ d;  // PATINVERT
        default: break;
    }
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & kWhite;
}

QImage hatch_image(std::uint32_t hatch, const QColor& color, bool opaque, const QColor& background) {
    QImage tile(kHatchSize, kHatchSize, QImage::Format_ARGB32_Premultiplied);
    const QRgb fg = color.rgba();
    const QRgb bg = opaque ? background.rgba() : 0;
    for (int y = 0; y < kHatchSize; ++y)
        for (int x = 0; x < kHatchSize; ++x) tile.setPixel(x, y, hatch_pixel(hatch, x, y) ? fg : bg);
    return tile;
}

QImage pattern_over(const QImage& pattern, const QRect& area) {
    const int pw = pattern.width(), ph = pattern.height();
    QImage out(std::max(area.width(), 1), std::max(area.height(), 1), pattern.format());
    out.setColorTable(pattern.colorTable());
    if (pw <= 0 || ph <= 0) return out;
    const int bytes_per_pixel = pattern.depth() / 8;
    auto wrapped = [](int v, int period) { return (v % period + period) % period; };
    for (int y = 0; y < out.height(); ++y) {
        const uchar* from = pattern.constScanLine(wrapped(area.top() + y, ph));
        uchar* to = out.scanLine(y);
        for (int x = 0; x < out.width();) {
            const int sx = wrapped(area.left() + x, pw);
            const int n = std::min(out.width() - x, pw - sx);
            std::memcpy(to + std::size_t(x) * bytes_per_pixel, from + std::size_t(sx) * bytes_per_pixel,
                        std::size_t(n) * bytes_per_pixel);
            x += n;
        }
    }
    return out;
}

QImage colour_monochrome(const QImage& pattern, const QColor& text, const QColor& background) {
    QImage out = pattern.convertToFormat(QImage::Format_RGB32);
    const QRgb fg = text.rgb(), bg = background.rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) row[x] = (row[x] & kWhite) == 0 ? fg : bg;
    }
    return out;
}

void combine_pattern_layer(QImage& target, const QRect& area, const QImage& layer, std::uint8_t code) {
    for (int y = 0; y < area.height(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(target.scanLine(area.top() + y)) + area.left();
        const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            if (qAlpha(src[x]) == 0) continue;
            const std::uint32_t p = qUnpremultiply(src[x]) & kWhite;
            dst[x] = 0xFF000000u | apply_rop3(code, p, 0, destination_rgb(dst[x]));
        }
    }
}

void combine_rop3(QImage& target, const QRect& area, const QImage& source, const QImage* pattern,
                  const QColor& pattern_color, std::uint8_t code) {
    const std::uint32_t solid = pattern_color.rgb() & kWhite;
    for (int y = 0; y < area.height(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(target.scanLine(area.top() + y)) + area.left();
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const auto* pat = pattern ? reinterpret_cast<const QRgb*>(pattern->constScanLine(y)) : nullptr;
        for (int x = 0; x < area.width(); ++x) {
            if (qAlpha(src[x]) == 0) continue;
            const std::uint32_t s = qUnpremultiply(src[x]) & kWhite;
            const std::uint32_t p = pat ? (qUnpremultiply(pat[x]) & kWhite) : solid;
            dst[x] = 0xFF000000u | apply_rop3(code, p, s, destination_rgb(dst[x]));
        }
    }
}

}  // namespace playback
