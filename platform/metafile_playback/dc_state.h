/*
 * Holds the drawing attributes as one copyable value, so that the device saves them by copying and
 * brings them back by assignment.
 */
#pragma once

#include <QColor>
#include <QPointF>
#include <QRegion>
#include <QTransform>
#include <cstdint>

#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/metafile_playback/gdi_objects.h"

namespace playback {

// What SaveDC saves and RestoreDC brings back.
struct DcState {
    int map_mode = gfx::kMmText;
    QPointF window_org{0, 0};
    // Divides the viewport extent in the scalable mapping modes, so neither part may be zero.
    QPointF window_ext{1, 1};
    QPointF viewport_org{0, 0};
    QPointF viewport_ext{1, 1};
    QTransform world;

    LogPen pen;
    LogBrush brush;
    LogFont font = default_font();

    QColor text_color = Qt::black;
    QColor bk_color = Qt::white;
    int bk_mode = gfx::kOpaque;
    std::uint32_t text_align = 0;
    int rop2 = gfx::kR2CopyPen;
    int fill_mode = gfx::kAlternate;
    int stretch_mode = gfx::kBlackOnWhite;
    int graphics_mode = gfx::kGmCompatible;
    bool arc_clockwise = false;
    double miter_limit = 10;
    int text_char_extra = 0;
    QPointF position;  // current position, logical units

    // False means no clip; true with an empty region means nothing is drawn.
    bool clipped = false;
    QRegion clip;  // output pixels
};

}  // namespace playback
