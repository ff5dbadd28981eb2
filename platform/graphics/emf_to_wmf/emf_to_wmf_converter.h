#pragma once

// Internal to the EMF to WMF conversion: the converter's state and its record handlers.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/emf_to_wmf/emf_geometry.h"
#include "platform/graphics/emf_to_wmf/region.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/metafile.h"
#include "platform/graphics/metafiles/record_reader.h"
#include "platform/graphics/metafiles/windows_code_pages.h"
#include "platform/graphics/metafiles/wmf_writer.h"

namespace gfx::emf_to_wmf {

struct RectD {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct EmfBrush {
    std::uint32_t style = 0;  // BS_*
    std::uint32_t color = 0xFFFFFF;
    std::uint32_t hatch = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> dib;  // packed BITMAPINFO and bits
    std::uint16_t usage = 0;
    bool monochrome = false;       // drawn in the text and background colours
    std::uint32_t info_bytes = 0;  // of `dib`, the BITMAPINFO with its colour table
};

struct EmfPen {
    std::uint32_t style = 0;  // PS_* with end cap, join and PS_GEOMETRIC bits
    double width = 0;         // logical units; 0 draws one pixel
    bool cosmetic = true;
    std::uint32_t color = 0;
    std::vector<double> dashes;  // PS_USERSTYLE: dash and gap lengths, logical units
    EmfBrush brush;              // what a geometric pen's strokes are filled with
};

struct EmfFont {
    std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    std::array<std::uint8_t, 8> flags{};  // italic .. pitch-and-family, as in LOGFONT
    std::u16string face = u"System";
};

struct EmfPalette {};
using EmfObject = std::variant<EmfPen, EmfBrush, EmfFont, EmfPalette>;

// Clipping in the WMF's coordinates: a region (of a clip path, say), an intersection box and
// excluded boxes, each there or not.
struct Clip {
    std::shared_ptr<const Region> region;
    std::optional<RectD> box;
    std::vector<RectD> excluded;
    bool operator==(const Clip&) const;
};

// What an EMF device context holds, saved and restored as a whole.
struct EmfDc {
    Affine world;
    int map_mode = kMmText;
    PointD window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
    EmfPen pen;
    EmfBrush brush;
    EmfFont font;
    std::uint32_t text_color = 0, bk_color = 0xFFFFFF;
    int bk_mode = kOpaque, text_align = 0, fill_mode = kAlternate, rop2 = kR2CopyPen, stretch_mode = kBlackOnWhite;
    double miter_limit = 10;
    bool arcs_clockwise = false;
    PointD position;  // current position, WMF coordinates
    Clip clip;
    std::optional<RectD> meta_clip;
    std::shared_ptr<const Region> meta_region;  // where the metaregion is more than a box
};

// What a clip lets through, as one region; without clipping, all the WMF's coordinates.
Region region_of(const Clip& clip);

struct WmfPen {
    std::uint16_t style = 0;
    std::int16_t width = 0;
    std::uint32_t color = 0;
    bool operator==(const WmfPen&) const = default;
};
struct WmfBrush {
    std::uint16_t style = 0;
    std::uint32_t color = 0xFFFFFF;
    std::uint16_t hatch = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> dib;
    std::uint16_t usage = 0;
    bool operator==(const WmfBrush& o) const {
        return style == o.style && color == o.color && hatch == o.hatch && usage == o.usage &&
               (dib == o.dib || (dib && o.dib && *dib == *o.dib));
    }
};
using WmfFont = std::array<std::uint8_t, 50>;  // the 16-bit LOGFONT with a 32-byte face name

// What the WMF being written holds at this point of its records.
struct WmfDc {
    WmfPen pen;
    WmfBrush brush;
    std::optional<WmfFont> font;  // none: the player's default font
    std::optional<std::uint16_t> pen_slot, brush_slot, font_slot;
    std::uint32_t text_color = 0, bk_color = 0xFFFFFF;
    int bk_mode = kOpaque, text_align = 0, fill_mode = kAlternate, rop2 = kR2CopyPen, stretch_mode = kBlackOnWhite;
    std::optional<PointD> position;
};

struct Figure {
    std::vector<PointD> points;  // WMF coordinates
    bool closed = false;
};

// A text output of any of the EMF's text records.
struct Text {
    PointD reference;  // logical
    std::uint32_t options = 0;
    std::optional<RectD> rect;        // logical
    std::vector<std::uint8_t> text;   // of an 8-bit record, in the font's code page
    std::vector<std::uint16_t> wide;  // of a wide record, UTF-16
    bool is_wide = false;
    std::vector<std::int32_t> advances;  // logical, one per character, or none
    bool advanced = false;               // drawn in the advanced graphics mode: a turn of the axes turns it
};

// Characters of wide text from `start` on, up to the next run, written in `code_page`.
struct TextRun {
    std::size_t start;
    int code_page;
};
// Text as the WMF writes it, in the character set of the selected font or in `charset`.
struct TextBytes {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> widths;  // bytes of each character
    std::optional<std::uint8_t> charset;
};

// Where a bitmap record puts its bitmap: destination (logical) and source (bitmap pixels).
struct BitmapPlacement {
    double x, y, w, h;
    std::int32_t xs, ys, ws, hs;
    std::uint32_t rop;
};

// Which parts of the DC a drawing operation uses.
enum Uses : unsigned { kUsesPen = 1, kUsesBrush = 2, kUsesText = 4, kUsesBitmap = 8 };

class Converter {
public:
    Converter(const TMetafile& emf);
    std::vector<std::uint8_t> run();

private:
    // Records.
    void record(std::uint32_t type, const RecordReader& f);
    void state_record(std::uint32_t type, const RecordReader& f);
    void object_record(std::uint32_t type, const RecordReader& f);
    void clip_record(std::uint32_t type, const RecordReader& f);
    void path_record(std::uint32_t type, const RecordReader& f);
    void shape_record(std::uint32_t type, const RecordReader& f);
    void text_record(std::uint32_t type, const RecordReader& f);
    // The code pages wide text may be written in, the selected font's first.
    std::vector<int> code_pages_for(std::span<const std::uint16_t> units) const;
    // Wide text in a code page that holds it: the selected font's if it does, else the first
    // that does (or lacks the fewest of its characters).
    std::pair<int, EncodedText> text_in_code_page(std::span<const std::uint16_t> units) const;
    // Wide text cut where the code page that holds it changes.
    std::vector<TextRun> text_runs(std::span<const std::uint16_t> units) const;
    void draw_text(const Text& t);
    // One META_EXTTEXTOUT of `t` (or of a run of it, placed at `at`, WMF units).
    void write_text(const Text& t, const TextBytes& text, std::span<const std::int32_t> advances,
                    std::optional<PointD> at, std::uint32_t options);
    void bitmap_record(std::uint32_t type, const RecordReader& f);
    void region_record(std::uint32_t type, const RecordReader& f);
    // The rectangles of a record's RGNDATA (device units) in WMF coordinates.
    std::vector<RectD> region_boxes(const RecordReader& f, std::size_t data_at) const;
    // The brush an object index names, the stock ones included.
    std::optional<EmfBrush> brush_at(std::uint32_t index) const;

    // Coordinates.
    void update_transform();
    PointD to_wmf(double x, double y) const { return transform_.apply({x, y}); }
    // A point of a figure: in a path, on the nearest pixel corner, where the player puts a path's
    // points (its curves' control points too) before it fills or clips with the path.
    PointD figure_point(double x, double y) const;
    RectD box_to_wmf(double l, double t, double r, double b) const;  // bounding box of the corners
    double scale_x() const;                                          // length of a logical x unit in WMF units
    double scale_y() const;

    // Drawing.
    void sync(unsigned uses);
    void sync_clip();
    void apply_clip_box(int mode, const RectD& box);
    // Clips to the union of boxes as their bounds less the gaps between them.
    void apply_clip_boxes(int mode, const std::vector<RectD>& boxes);
    void apply_clip_region(int mode, const Region& region);
    Clip effective_clip() const;
    void use_pen(const WmfPen& pen);
    void use_brush(const WmfBrush& brush);
    void use_font(const WmfFont& font);
    WmfPen wmf_pen() const;
    WmfBrush wmf_brush(const EmfBrush& brush) const;
    std::shared_ptr<const std::vector<std::uint8_t>> coloured_monochrome(const EmfBrush& brush) const;
    // The selected font for text drawn in the given graphics mode, in another character set if given.
    WmfFont wmf_font(bool advanced, std::optional<std::uint8_t> charset = std::nullopt) const;
    void set_value(int& held, int wanted, WmfFunction function);
    void set_color(std::uint32_t& held, std::uint32_t wanted, WmfFunction function);
    void release(std::optional<std::uint16_t>& slot);
    void select_made(std::optional<std::uint16_t>& slot, std::uint16_t made);
    void move_wmf_to(PointD p);

    void draw_polyline(const std::vector<PointD>& pts);
    void emit_polyline(const std::vector<PointD>& pts, std::optional<WmfPen> pen = std::nullopt);
    void draw_polygons(const std::vector<std::vector<PointD>>& polys, unsigned uses);
    void emit_polygons(const std::vector<std::vector<PointD>>& polys);
    // The dash pattern (WMF units) the converter draws itself: a WMF pen wider than a pixel
    // draws solid whatever its style. Empty for any other pen.
    std::vector<double> wide_dashes() const;
    // The width of a geometric pen's strokes as the picture shows them: whole pixels, in WMF units.
    double pen_width() const;
    // A wide pen filled with a hatch or a pattern: its strokes are drawn as filled outlines.
    bool patterned_pen() const;
    // Whether the converter draws the pen's strokes itself rather than with a WMF pen.
    // A wide geometric pen under a mapping that scales x and y unequally: its strokes follow the
    // mapping, wider one way than the other, which no WMF pen draws.
    bool stretched_pen() const;
    bool strokes_itself() const {
        return patterned_pen() || stretched_pen() || !wide_dashes().empty() || !pixel_dashes().empty();
    }
    // The pattern (WMF units, along the main axis) of a one-pixel pen with a style WMF lacks
    // (PS_USERSTYLE, PS_ALTERNATE), drawn as pieces of a solid pen. Empty for any other pen.
    std::vector<double> pixel_dashes() const;
    void fill_strokes(const std::vector<std::vector<PointD>>& pieces);
    void fill_box(const RectD& box, const WmfBrush& brush);
    // Adds to the path when one is open, else draws.
    void add_line_to(PointD p);
    void add_polyline(std::vector<PointD> pts, bool from_position);
    void add_closed(std::vector<PointD> pts);
    void add_figure(Figure figure);
    void extend_path(const std::vector<PointD>& pts);
    void add_arc_shape(std::uint32_t type, const RecordReader& f);
    std::vector<PointD> arc_points(const RectD& box_logical, PointD start, PointD end) const;
    int curve_segments(const std::vector<PointD>& control) const;

    RectD dest_to_wmf(double x, double y, double w, double h) const;
    void emit_turned_bitmap(const BitmapPlacement& b, std::span<const std::uint8_t> bmi,
                            std::span<const std::uint8_t> bits);
    void emit_stretch_dib(const RectD& dest, std::int32_t xs, std::int32_t ys, std::int32_t ws, std::int32_t hs,
                          std::uint32_t rop, std::uint16_t usage, std::span<const std::uint8_t> bmi,
                          std::span<const std::uint8_t> bits);

    const TMetafile& emf_;
    WmfWriter out_;
    Affine device_to_wmf_;
    Affine transform_;              // logical to WMF coordinates
    bool unequal_scaling_ = false;  // whether transform_ turns a round pen's tip into an ellipse
    double device_px_per_mm_x_ = 96 / 25.4, device_px_per_mm_y_ = 96 / 25.4;
    MetafileRect box_;
    double units_per_pixel_ = 1;  // WMF units per pixel of the shown picture
    std::uint16_t units_per_inch_ = 96;

    EmfDc dc_;
    std::vector<EmfDc> saved_;
    std::size_t saves_not_kept_ = 0;
    std::map<std::uint32_t, EmfObject> objects_;

    WmfDc wmf_;
    std::optional<WmfDc> wmf_saved_;  // the state under the SaveDC that holds the clip
    Clip wmf_clip_;
    std::map<std::uint16_t, int> slot_uses_;

    bool in_path_ = false;
    bool text_advanced_ = false;                // the graphics mode of the text being written
    std::optional<std::uint8_t> text_charset_;  // of the text being written, where not the font's
    std::vector<Figure> path_;
    std::size_t path_points_ = 0;
    bool path_widened_ = false;
    // Rows crossed by the edges of clip paths, over the whole conversion; past it a clip path
    // clips to its bounds.
    std::size_t clip_work_left_ = std::size_t(1) << 26;
};

std::int16_t to16(double v);

struct StrokeShape {
    double width = 0;         // WMF units
    std::uint32_t style = 0;  // the pen's style, for its end caps and joins
    double miter_limit = 10;
    double unit = 1;  // WMF units per pixel, for the number of points of round caps and joins
};
// The area a wide pen covers along a polyline (closed when its ends meet), as polygons to be
// filled together with the winding rule: one per segment, join and cap.
std::vector<std::vector<PointD>> stroke_outline(const std::vector<PointD>& points, const StrokeShape& shape);

// The upright rectangle a figure traces, if it traces one.
std::optional<RectD> upright_box(const std::vector<PointD>& figure);
// The parts of `bounds` that none of `boxes` covers, as at most `most` rectangles.
std::optional<std::vector<RectD>> gaps_between(const RectD& bounds, const std::vector<RectD>& boxes, std::size_t most);

}  // namespace gfx::emf_to_wmf
