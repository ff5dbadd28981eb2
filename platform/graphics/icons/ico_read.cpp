#include "platform/graphics/icons/ico.h"

#include <memory>

#include "platform/graphics/errors.h"
#include "platform/graphics/icons/ico_directory.h"
#include "platform/graphics/icons/ico_image.h"
#include "platform/graphics/icons/ico_pick.h"

namespace gfx {

TIcon read_icon(const ByteSource& source) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(source.size()));
    source.read(0, *bytes);
    const MemorySource file(*bytes);

    const std::vector<IconDirEntry> entries = read_icon_directory(file);
    const std::size_t shown =
        pick_shown_image(entries, [&](std::size_t i) { return icon_image_depth(file, entries[i]); });
    IconImage image = decode_icon_image(file, entries[shown]);

    TIcon icon;
    icon.file_bytes = std::move(bytes);
    icon.shown = std::move(image.shown);
    icon.invert_mask = std::move(image.invert_mask);
    return icon;
}

IconImage read_icon_image(const ByteSource& source, std::size_t index) {
    const std::vector<IconDirEntry> entries = read_icon_directory(source);
    if (index >= entries.size()) fail_invalid("icon: no such image");
    return decode_icon_image(source, entries[index]);
}

std::vector<std::uint8_t> write_icon(const TIcon& icon) {
    if (!icon.file_bytes) return {};
    return *icon.file_bytes;
}

}  // namespace gfx
