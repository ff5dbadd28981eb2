#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/symbol_fonts.h"
#include "platform/metafile_playback/qt_application.h"
#include "platform/metafile_playback/device.h"
#include "platform/metafile_playback/text_encoding.h"

namespace playback {
namespace {

// A font height of 0 asks for the default size, in device pixels.
constexpr double kDefaultFontPixels = 12;
// How far glyphs are drawn right of their reference point, in output pixels.
constexpr double kGlyphShift = 0.5;
// Characters of one run drawn; the rest of a longer run is dropped.
constexpr qsizetype kLongestRun = 1 << 16;

// For text in a symbol font, what each character of the run shows: the Unicode equivalent of the
// font code it stands for, or nothing where Unicode has none. Empty for any other font.
std::vector<QString> shown_characters(const QString& text, const LogFont& font) {
    const gfx::SymbolFont symbol_font = gfx::symbol_font_of(font.face.toStdU16String());
    if (symbol_font == gfx::SymbolFont::none) return {};
    std::vector<QString> shown;
    shown.reserve(std::size_t(text.size()));
    for (const QChar c : text) {
        const int code = font_code_of(c, font.charset);
        const char32_t u =
            code < 0 ? char32_t(c.unicode()) : gfx::symbol_font_character(symbol_font, std::uint8_t(code));
        shown.push_back(u == 0 ? QString() : QString::fromUcs4(&u, 1));
    }
    return shown;
}

}  // namespace

void Device::text_out(const TextRun& run) {
    const QTransform& m = logical_to_output();
    apply_clip();

    if (run.rect && (run.options & gfx::kEtoOpaque)) {
        QPainterPath box;
        box.addPolygon(m.map(QPolygonF(run.rect->normalized())));
        box.closeSubpath();
        painter_.fillPath(box, state_.bk_color);
    }
    if (run.text.isEmpty()) return;
    ensure_qt_application();

    const QString text = run.text.left(kLongestRun);
    const QPointF logical_ref = (state_.text_align & gfx::kTaUpdateCp) ? state_.position : run.reference;
    // Half a pixel right of the reference point's exact position: there Qt's glyph images of the
    // metric-compatible faces fall where the platform's glyphs do.
    const QPointF origin = m.map(logical_ref) - QPointF(kSampleOffset - kGlyphShift, kSampleOffset);
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y())) return;

    // Baseline direction u and "down" direction v of the text, in output pixels per logical unit.
    QPointF u(m.m11(), m.m12());
    QPointF v(m.m21(), m.m22());
    const double sx = std::hypot(u.x(), u.y());
    const double sy = std::hypot(v.x(), v.y());
    if (sx == 0 || sy == 0) return;
    const bool follow_transform = run.advanced && (m.m12() != 0 || m.m21() != 0);
    if (follow_transform) {
        u /= sx;
        v /= sy;
        if (m.determinant() < 0) v = -v;
    } else {
        u = QPointF(1, 0);
        v = QPointF(0, 1);
    }
    // The escapement turns counter-clockwise in logical space: on a mapping that mirrors one axis
    // it turns clockwise as seen.
    const double mirrored = !follow_transform && m.determinant() < 0 ? -1 : 1;
    const double escapement = mirrored * state_.font.escapement / 10.0 * M_PI / 180.0;
    if (escapement != 0) {
        const double c = std::cos(escapement), s = std::sin(escapement);
        const QPointF u2 = c * u - s * v;
        const QPointF v2 = s * u + c * v;
        u = u2;
        v = v2;
    }

    const LogFont& lf = state_.font;
    const double height_px = lf.height == 0 ? kDefaultFontPixels : std::abs(double(lf.height)) * sy;
    QFont font = fonts_.font(lf, height_px, lf.height > 0);
    if (lf.width != 0) {
        QFontMetricsF probe(font);
        const double average = probe.averageCharWidth();
        if (average > 0) {
            // In floating point: a font record's width may be any 32-bit value.
            const double stretch = std::round(100.0 * std::abs(double(lf.width)) * sx / average);
            font.setStretch(stretch >= 4000 ? 4000 : stretch >= 1 ? int(stretch) : 1);
        }
    }
    const QFontMetricsF metrics(font);
    const std::vector<QString> glyphs = shown_characters(text, lf);
    const bool symbols = !glyphs.empty();

    // Where each character starts along the baseline, in output pixels.
    const qsizetype n = text.size();
    std::vector<QPointF> at(std::size_t(n) + 1);
    const bool spaced = !run.dx.empty();
    const double extra = state_.text_char_extra * sx;
    double x = 0, y = 0;
    for (qsizetype i = 0; i < n; ++i) {
        at[std::size_t(i)] = QPointF(x, y);
        if (spaced) {
            const auto k = std::size_t(i);
            x += (k < run.dx.size() ? run.dx[k] : 0) * sx;
            if (k < run.dy.size()) y -= run.dy[k] * sy;
        } else {
            x += (symbols ? metrics.horizontalAdvance(glyphs[std::size_t(i)]) : metrics.horizontalAdvance(text.at(i))) +
                 extra;
        }
    }
    at[std::size_t(n)] = QPointF(x, y);
    const double width = spaced || symbols ? x : metrics.horizontalAdvance(text) + extra * double(n);

    double x0 = 0;
    switch (state_.text_align & gfx::kTaHorizontalMask) {
        case gfx::kTaRight: x0 = -width; break;
        case gfx::kTaCenter: x0 = -width / 2; break;
        default: break;
    }
    // The platform's text metrics are whole pixels.
    const double ascent = std::round(metrics.ascent()), descent = std::round(metrics.descent());
    double y0 = 0;
    switch (state_.text_align & gfx::kTaVerticalMask) {
        case gfx::kTaBaseline: break;
        case gfx::kTaBottom: y0 = -descent; break;
        default: y0 = ascent; break;
    }

    const QTransform frame(u.x(), u.y(), v.x(), v.y(), origin.x(), origin.y());
    painter_.setTransform(frame);
    if (run.rect && (run.options & gfx::kEtoClipped)) {
        QPainterPath box;
        box.addPolygon(frame.inverted().map(m.map(QPolygonF(run.rect->normalized()))));
        box.closeSubpath();
        painter_.setClipPath(box, state_.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
        clip_dirty_ = true;
    }
    if (state_.bk_mode == gfx::kOpaque && !(run.options & gfx::kEtoOpaque))
        painter_.fillRect(QRectF(x0, y0 - ascent, width, ascent + descent), state_.bk_color);
    painter_.setFont(font);
    painter_.setPen(state_.text_color);
    if (spaced || extra != 0 || symbols) {
        for (qsizetype i = 0; i < n; ++i) {
            const QString c = symbols ? glyphs[std::size_t(i)] : QString(text.at(i));
            if (c.isEmpty() || c.at(0).isSpace()) continue;
            painter_.drawText(QPointF(x0, y0) + at[std::size_t(i)], c);
        }
    } else {
        painter_.drawText(QPointF(x0, y0), text);
    }
    painter_.resetTransform();

    if (state_.text_align & gfx::kTaUpdateCp) {
        const QPointF end = frame.map(QPointF(x0 + width, 0));
        bool ok = false;
        const QTransform back = m.inverted(&ok);
        if (ok && (state_.text_align & gfx::kTaHorizontalMask) == 0) state_.position = back.map(end);
    }
}

}  // namespace playback
