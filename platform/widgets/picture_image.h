#pragma once

#include <QImage>
#include <QRect>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/rgba_image.h"

// The part `area` of a bitmap as shown (opaque RGB32), `area` lying inside the bitmap.
QImage bitmap_part_to_qimage(const gfx::TBitmap& bitmap, const QRect& area);

// A composed picture as shown (opaque RGB32).
QImage rgba_to_qimage(const gfx::RgbaImage& image);
