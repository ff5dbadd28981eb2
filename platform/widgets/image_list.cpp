#include "platform/widgets/image_list.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include "platform/graphics/errors.h"
#include "platform/graphics/icons/png_read.h"

namespace {

// The PNG at a file or resource path, decoded here: Qt's own image reader would first look
// through every image-format plug-in installed, the longest step of the window's icons.
QImage read_png_image(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(1) << 20)) return {};
    const QByteArray bytes = file.readAll();
    try {
        const gfx::RgbaImage image =
            gfx::read_png({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
        // 0xAARRGGBB words with straight alpha are Qt's ARGB32 pixels.
        return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
                      QImage::Format_ARGB32)
            .copy();
    } catch (const gfx::DecodeError&) {
        return {};
    }
}

}  // namespace

int TImageList::Add(const QString& path) {
    const QImage image = read_png_image(path);
    if (image.isNull() || image.width() != Width || image.height() != Height)
        throw gfx::EditorError("Invalid image size");
    images_.emplace_back(QPixmap::fromImage(image));
    return Count() - 1;
}

QIcon TImageList::Image(int index) const {
    if (index < 0 || index >= Count()) return {};
    return images_[std::size_t(index)];
}
