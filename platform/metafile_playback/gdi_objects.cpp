#include "platform/metafile_playback/gdi_objects.h"

#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/stock_objects.h"

namespace playback {

LogFont default_font() {
    // The system font: a sans-serif face about 16 pixels high.
    LogFont f;
    f.height = 16;
    f.weight = 700;
    f.face = QStringLiteral("System");
    return f;
}

std::uint64_t held_bytes(const GdiObject& object) {
    if (const auto* brush = std::get_if<LogBrush>(&object)) return std::uint64_t(brush->pattern.sizeInBytes());
    if (const auto* pen = std::get_if<LogPen>(&object)) return std::uint64_t(pen->brush.pattern.sizeInBytes());
    return 0;
}

GdiObject stock_object(std::uint32_t index) {
    auto brush = [](std::uint32_t style, QColor c) {
        LogBrush b;
        b.style = style;
        b.color = c;
        return b;
    };
    auto pen = [](std::uint32_t style, QColor c) {
        LogPen p;
        p.style = style;
        p.color = c;
        return p;
    };
    auto font = [](const char* face, std::uint8_t pitch, std::int32_t height) {
        LogFont f;
        f.face = QString::fromLatin1(face);
        f.pitch_and_family = pitch;
        f.height = height;
        return f;
    };
    switch (index) {
        case gfx::kWhiteBrush: return brush(gfx::kBsSolid, QColor(255, 255, 255));
        case gfx::kLightGrayBrush: return brush(gfx::kBsSolid, QColor(192, 192, 192));
        case gfx::kGrayBrush: return brush(gfx::kBsSolid, QColor(128, 128, 128));
        case gfx::kDarkGrayBrush: return brush(gfx::kBsSolid, QColor(64, 64, 64));
        case gfx::kBlackBrush: return brush(gfx::kBsSolid, QColor(0, 0, 0));
        case gfx::kNullBrush: return brush(gfx::kBsNull, QColor(0, 0, 0));
        case gfx::kDcBrush: return brush(gfx::kBsSolid, QColor(255, 255, 255));
        case gfx::kWhitePen: return pen(gfx::kPsSolid, QColor(255, 255, 255));
        case gfx::kBlackPen: return pen(gfx::kPsSolid, QColor(0, 0, 0));
        case gfx::kNullPen: return pen(gfx::kPsNull, QColor(0, 0, 0));
        case gfx::kDcPen: return pen(gfx::kPsSolid, QColor(0, 0, 0));
        case gfx::kOemFixedFont:
        case gfx::kAnsiFixedFont:
        case gfx::kSystemFixedFont: return font("Courier New", 0x31, 12);
        case gfx::kAnsiVarFont: return font("MS Sans Serif", 0x22, 12);
        case gfx::kSystemFont: return default_font();
        case gfx::kDeviceDefaultFont: return default_font();
        case gfx::kDefaultGuiFont: return font("MS Shell Dlg", 0x22, -11);
        case gfx::kDefaultPalette: return Palette{};
        default: return std::monostate{};
    }
}

}  // namespace playback
