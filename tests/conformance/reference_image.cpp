/*
 * Decodes a picture through Qt into a flat array of pixels, so that callers can compare drawings
 * without using Qt types.
 */
#include "tests/conformance/reference_image.h"

#include <QImage>
#include <QString>

namespace corpus {

std::optional<ReferenceImage> read_reference_image(const std::filesystem::path& file) {
    const QImage image = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    ReferenceImage ref;
    ref.width = image.width();
    ref.height = image.height();
    ref.rgb.reserve(std::size_t(ref.width) * std::size_t(ref.height));
    for (int y = 0; y < ref.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Format_RGB32 holds 0xFF in the top byte: red reads as 0xFFFF0000 and must become
        // 0xFF0000 to equal a masked pixel.
        for (int x = 0; x < ref.width; ++x) ref.rgb.push_back(row[x] & 0xFFFFFFu);
    }
    return ref;
}

}  // namespace corpus
