#pragma once

#include <variant>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/icons/icon.h"
#include "platform/graphics/metafiles/metafile.h"

namespace gfx {

// What the drawing area holds: exactly one of a bitmap, an icon or a metafile.
class TPicture {
public:
    TPicture() : graphic_(make_initial_bitmap()) {}
    explicit TPicture(TBitmap b) : graphic_(std::move(b)) {}
    explicit TPicture(TIcon i) : graphic_(std::move(i)) {}
    explicit TPicture(TMetafile m) : graphic_(std::move(m)) {}

    bool is_bitmap() const { return std::holds_alternative<TBitmap>(graphic_); }
    bool is_icon() const { return std::holds_alternative<TIcon>(graphic_); }
    bool is_metafile() const { return std::holds_alternative<TMetafile>(graphic_); }

    // The bitmap to draw on; any other kind raises the platform's error.
    TBitmap& bitmap_to_modify() {
        if (auto* b = std::get_if<TBitmap>(&graphic_)) return *b;
        throw EditorError(kCanOnlyModifyBitmap);
    }
    const TBitmap* bitmap() const { return std::get_if<TBitmap>(&graphic_); }
    const TIcon* icon() const { return std::get_if<TIcon>(&graphic_); }
    const TMetafile* metafile() const { return std::get_if<TMetafile>(&graphic_); }

private:
    std::variant<TBitmap, TIcon, TMetafile> graphic_;
};

}  // namespace gfx
