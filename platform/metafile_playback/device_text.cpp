#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/graphics/saturating.h"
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

// The directions of a run's baseline (u) and of "down" across it (v) on the output, and the
// output pixels a logical unit spans along each axis of the mapping (sx, sy).
struct TextAxes {
    QPointF u, v;
    double sx = 0, sy = 0;
};

// The axes of a run drawn through `m`; sx or sy is 0 when the mapping flattens the text.
TextAxes text_axes(const QTransform& m, bool advanced, std::int32_t escapement_tenths) {
    TextAxes a{QPointF(m.m11(), m.m12()), QPointF(m.m21(), m.m22())};
    a.sx = std::hypot(a.u.x(), a.u.y());
    a.sy = std::hypot(a.v.x(), a.v.y());
    if (a.sx == 0 || a.sy == 0) return a;
    const bool follow_transform = advanced && (m.m12() != 0 || m.m21() != 0);
    if (follow_transform) {
        a.u /= a.sx;
        a.v /= a.sy;
        if (m.determinant() < 0) a.v = -a.v;
    } else {
        a.u = QPointF(1, 0);
        a.v = QPointF(0, 1);
    }
    // The escapement turns counter-clockwise in logical space: on a mapping that mirrors one axis
    // it turns clockwise as seen.
    const double mirrored = !follow_transform && m.determinant() < 0 ? -1 : 1;
    const double escapement = mirrored * escapement_tenths / 10.0 * M_PI / 180.0;
    if (escapement != 0) {
        const double c = std::cos(escapement), s = std::sin(escapement);
        const QPointF u2 = c * a.u - s * a.v;
        const QPointF v2 = s * a.u + c * a.v;
        a.u = u2;
        a.v = v2;
    }
    return a;
}

// Where the run's start lies from its reference point, along the baseline (x) and down (y): by its
// width for right and centred text, by the ascent or descent for text aligned by its top or bottom.
QPointF aligned_start(std::uint32_t text_align, double width, double ascent, double descent) {
    double x0 = 0;
    switch (text_align & gfx::kTaHorizontalMask) {
        case gfx::kTaRight: x0 = -width; break;
        case gfx::kTaCenter: x0 = -width / 2; break;
        default: break;
    }
    double y0 = 0;
    switch (text_align & gfx::kTaVerticalMask) {
        case gfx::kTaBaseline: break;
        case gfx::kTaBottom: y0 = -descent; break;
        default: y0 = ascent; break;
    }
    return QPointF(x0, y0);
}

}  // namespace

// A run laid out along its baseline, in output pixels from its start.
struct RunLayout {
    QString text;
    std::vector<QString> glyphs;  // for a symbol font what each character shows; empty otherwise
    std::vector<QPointF> at;      // where each character starts, then where the run ends
    double width = 0;
    bool one_by_one = false;         // each character drawn at its place rather than the run at once
    QPointF start;                   // from the reference point, after the alignment
    double ascent = 0, descent = 0;  // whole pixels, as the platform's text metrics are
};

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

    const QPointF logical_ref = (state_.text_align & gfx::kTaUpdateCp) ? state_.position : run.reference;
    // Half a pixel right of the reference point's exact position: there Qt's glyph images of the
    // metric-compatible faces fall where the platform's glyphs do.
    const QPointF origin = m.map(logical_ref) - QPointF(kSampleOffset - kGlyphShift, kSampleOffset);
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y())) return;
    const TextAxes axes = text_axes(m, run.advanced, state_.font.escapement);
    if (axes.sx == 0 || axes.sy == 0) return;

    const QFont font = text_font(axes.sx, axes.sy);
    const RunLayout layout = lay_out_run(run, font, axes.sx, axes.sy);
    const QTransform frame(axes.u.x(), axes.u.y(), axes.v.x(), axes.v.y(), origin.x(), origin.y());
    draw_run(run, font, layout, frame);

    if (state_.text_align & gfx::kTaUpdateCp) {
        const QPointF end = frame.map(QPointF(layout.start.x() + layout.width, 0));
        bool ok = false;
        const QTransform back = m.inverted(&ok);
        if (ok && (state_.text_align & gfx::kTaHorizontalMask) == 0) state_.position = back.map(end);
    }
}

QFont Device::text_font(double sx, double sy) {
    const LogFont& lf = state_.font;
    const double height_px = lf.height == 0 ? kDefaultFontPixels : std::abs(double(lf.height)) * sy;
    QFont font = fonts_.font(lf, height_px, lf.height > 0);
    if (lf.width != 0) {
        QFontMetricsF probe(font);
        const double average = probe.averageCharWidth();
        if (average > 0) {
            // In floating point: a font record's width may be any 32-bit value.
            const double stretch = std::round(100.0 * std::abs(double(lf.width)) * sx / average);
            font.setStretch(std::clamp(gfx::saturated<int>(stretch), 1, 4000));
        }
    }
    return font;
}

RunLayout Device::lay_out_run(const TextRun& run, const QFont& font, double sx, double sy) const {
    RunLayout l;
    l.text = run.text.left(kLongestRun);
    const QFontMetricsF metrics(font);
    l.glyphs = shown_characters(l.text, state_.font);
    const bool symbols = !l.glyphs.empty();

    const qsizetype n = l.text.size();
    l.at.resize(std::size_t(n) + 1);
    const bool spaced = !run.dx.empty();
    const double extra = state_.text_char_extra * sx;
    double x = 0, y = 0;
    for (qsizetype i = 0; i < n; ++i) {
        l.at[std::size_t(i)] = QPointF(x, y);
        if (spaced) {
            const auto k = std::size_t(i);
            x += (k < run.dx.size() ? run.dx[k] : 0) * sx;
            if (k < run.dy.size()) y -= run.dy[k] * sy;
        } else {
            x += (symbols ? metrics.horizontalAdvance(l.glyphs[std::size_t(i)])
                          : metrics.horizontalAdvance(l.text.at(i))) +
                 extra;
        }
    }
    l.at[std::size_t(n)] = QPointF(x, y);
    l.width = spaced || symbols ? x : metrics.horizontalAdvance(l.text) + extra * double(n);
    l.one_by_one = spaced || extra != 0 || symbols;

    l.ascent = std::round(metrics.ascent());
    l.descent = std::round(metrics.descent());
    l.start = aligned_start(state_.text_align, l.width, l.ascent, l.descent);
    return l;
}

void Device::draw_run(const TextRun& run, const QFont& font, const RunLayout& l, const QTransform& frame) {
    const QTransform& m = logical_to_output();
    painter_.setTransform(frame);
    if (run.rect && (run.options & gfx::kEtoClipped)) {
        QPainterPath box;
        box.addPolygon(frame.inverted().map(m.map(QPolygonF(run.rect->normalized()))));
        box.closeSubpath();
        painter_.setClipPath(box, state_.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
        clip_dirty_ = true;
    }
    const double x0 = l.start.x(), y0 = l.start.y();
    if (state_.bk_mode == gfx::kOpaque && !(run.options & gfx::kEtoOpaque))
        painter_.fillRect(QRectF(x0, y0 - l.ascent, l.width, l.ascent + l.descent), state_.bk_color);
    // Underline and strike-out are drawn once across the whole run, spaces and all, not letter by letter.
    QFont letters = font;
    letters.setUnderline(false);
    letters.setStrikeOut(false);
    painter_.setFont(letters);
    painter_.setPen(state_.text_color);
    if (l.one_by_one) {
        const bool symbols = !l.glyphs.empty();
        for (qsizetype i = 0; i < l.text.size(); ++i) {
            const QString c = symbols ? l.glyphs[std::size_t(i)] : QString(l.text.at(i));
            if (c.isEmpty() || c.at(0).isSpace()) continue;
            painter_.drawText(QPointF(x0, y0) + l.at[std::size_t(i)], c);
        }
    } else {
        painter_.drawText(QPointF(x0, y0), l.text);
    }
    const QFontMetricsF metrics(font);
    const double thickness = std::max(1.0, std::round(metrics.lineWidth()));
    // Each line's position is of its middle, below (underline) or above (strike-out) the baseline.
    auto line = [&](double below_baseline) {
        const double top = std::round(below_baseline - thickness / 2);
        painter_.fillRect(QRectF(x0, y0 + top, l.width, thickness), state_.text_color);
    };
    if (font.underline()) line(metrics.underlinePos());
    if (font.strikeOut()) line(-metrics.strikeOutPos());
    painter_.resetTransform();
}

}  // namespace playback
