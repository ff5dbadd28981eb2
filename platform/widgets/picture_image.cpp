#include "platform/widgets/picture_image.h"

#include <array>

QImage bitmap_part_to_qimage(const gfx::TBitmap& bitmap, const QRect& area) {
    QImage out(area.size(), QImage::Format_RGB32);
    const int bits = bitmap.bits_per_pixel();
    if (bits <= 8) {
        // Colour-table bitmaps: look each index up once.
        std::array<QRgb, 256> table{};
        for (std::uint32_t v = 0; v < (1u << bits); ++v) table[v] = 0xFF000000u | bitmap.color_of(v).rgb();
        for (int y = 0; y < area.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            const int source_y = area.top() + y;
            if (bits == 8) {
                const std::uint8_t* row = bitmap.row(source_y) + area.left();
                for (int x = 0; x < area.width(); ++x) line[x] = table[row[x]];
            } else {
                for (int x = 0; x < area.width(); ++x) line[x] = table[bitmap.pixel(area.left() + x, source_y) & 0xFF];
            }
        }
        return out;
    }
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xFF000000u | bitmap.pixel_color(area.left() + x, area.top() + y).rgb();
    }
    return out;
}

QImage rgba_to_qimage(const gfx::RgbaImage& image) {
    QImage out(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width; ++x) line[x] = 0xFF000000u | image.at(x, y);
    }
    return out;
}
