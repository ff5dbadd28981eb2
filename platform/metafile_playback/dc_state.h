#pragma once

#include <QColor>
#include <QPointF>
#include <QRegion>
#include <QTransform>
#include <cstdint>

#include "platform/metafile_playback/gdi_objects.h"

namespace playback {

enum MapMode : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

enum BackgroundMode : int { TRANSPARENT = 1, OPAQUE = 2 };
enum PolyFillMode : int { ALTERNATE = 1, WINDING = 2 };
enum GraphicsMode : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum StretchMode : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

enum TextAlign : std::uint32_t {
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_HORIZONTAL_MASK = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_VERTICAL_MASK = 24,
};

inline constexpr int R2_COPYPEN = 13;

// What SaveDC saves and RestoreDC brings back.
struct DcState {
    int map_mode = MM_TEXT;
    QPointF window_org{0, 0};
    QPointF window_ext{1, 1};
    QPointF viewport_org{0, 0};
    QPointF viewport_ext{1, 1};
    QTransform world;

    LogPen pen;
    LogBrush brush;
    LogFont font = default_font();

    QColor text_color = Qt::black;
    QColor bk_color = Qt::white;
    int bk_mode = OPAQUE;
    std::uint32_t text_align = 0;
    int rop2 = R2_COPYPEN;
    int fill_mode = ALTERNATE;
    int stretch_mode = BLACKONWHITE;
    int graphics_mode = GM_COMPATIBLE;
    bool arc_clockwise = false;
    double miter_limit = 10;
    int text_char_extra = 0;
    QPointF position;  // current position, logical units

    bool clipped = false;
    QRegion clip;  // output pixels
};

}  // namespace playback
