#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/graphics/metafiles/gdi_flags.h"

namespace playback {

// A COLORREF: 0x00BBGGRR.
inline QColor colorref(std::uint32_t v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

struct LogBrush {
    std::uint32_t style = gfx::kBsSolid;
    QColor color = Qt::white;
    std::uint32_t hatch = 0;
    QImage pattern;           // BS_PATTERN / BS_DIBPATTERN
    bool monochrome = false;  // a 1-bit pattern: drawn in the text and background colours
};

struct LogPen {
    std::uint32_t style = gfx::kPsSolid;
    double width = 0;  // logical units; 0 is one device pixel
    QColor color = Qt::black;
    // PS_USERSTYLE dash and gap lengths: logical units for a geometric pen, style units (three
    // pixels each on a display) for a cosmetic one.
    std::vector<double> dashes;
    // What a geometric pen's strokes are painted with; solid in `color` unless it is hatched or a
    // pattern.
    LogBrush brush;
    bool geometric() const { return (style & gfx::kPsGeometric) != 0; }
};

struct LogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;  // tenths of a degree, counter-clockwise
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    std::uint8_t charset = 0;
    std::uint8_t quality = 0;  // lfQuality: whether the letters' edges are smoothed
    std::uint8_t pitch_and_family = 0;
    QString face;
};

struct Palette {};

// A region as its rectangles in the units it was recorded in.
struct LogRegion {
    std::vector<QRect> rects;
};

using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont, Palette, LogRegion>;

// The pixels of the images a metafile's object table may hold at once (pattern brushes); a
// picture that would hold more fails as a failed allocation would.
inline constexpr std::uint64_t kMostHeldObjectBytes = std::uint64_t(256) << 20;

// Bytes of the images an object holds.
std::uint64_t held_bytes(const GdiObject& object);

// The stock object of an index, or monostate when there is none.
GdiObject stock_object(std::uint32_t index);

LogFont default_font();

}  // namespace playback
