#include "platform/widgets/image_list.h"

#include <QPixmap>

#include "platform/graphics/errors.h"

int TImageList::Add(const QString& path) {
    QPixmap pixmap(path);
    if (pixmap.isNull() || pixmap.width() != Width || pixmap.height() != Height)
        throw gfx::EditorError("Invalid image size");
    images_.emplace_back(pixmap);
    return Count() - 1;
}

QIcon TImageList::Image(int index) const {
    if (index < 0 || index >= Count()) return {};
    return images_[std::size_t(index)];
}
