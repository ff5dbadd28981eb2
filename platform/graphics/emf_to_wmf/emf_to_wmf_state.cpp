/*
 * Keeps the drawing state that EMF records change and turns it into one transform and one clip in
 * WMF units. state_record stores mapping, colours, text settings, position and saved states in
 * dc_, and calls update_transform after records that touch the mapping; box_to_wmf, the scales and
 * the clip code read the result. clip_record turns clip records into boxes or regions and hands
 * them to the apply_clip functions, which edit dc_.clip. Clips are converted as they arrive, so a
 * later change of mapping does not move them. effective_clip joins the clip with the meta clip and
 * changes neither.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/saturating.h"
#include "platform/graphics/metafiles/emf_record_types.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"

namespace gfx::emf_to_wmf {
namespace {

// More nested SaveDC than this are counted but not kept.
constexpr std::size_t kDeepestSave = 1024;
// Once a clip has this many cut-out boxes, apply_clip_box leaves further ones out, and
// apply_clip_boxes asks for no more gaps than there is room for.
constexpr std::size_t kMostExcludedBoxes = 64;
constexpr double kLargestMiterLimit = 1000;
// A clip region of more rectangles than this stands as its bounds.
constexpr std::uint32_t kMostRegionBoxes = 1024;
// Past the 16-bit coordinates of the WMF.
constexpr double kBeyondPicture = 32768;

// The platform plays the fixed mapping modes with the resolution of the display it plays on,
// not with the reference device the metafile was recorded for.
constexpr double kDisplayPixelsPerMm = 96 / 25.4;

// Millimetres per logical unit of the fixed mapping modes MM_LOMETRIC .. MM_TWIPS.
double mm_per_unit(int map_mode) {
    switch (map_mode) {
        case kMmLoMetric: return 0.1;
        case kMmHiMetric: return 0.01;
        case kMmLoEnglish: return 0.254;
        case kMmHiEnglish: return 0.0254;
        // A twip is 1/1440 inch, so at 96 pixels to the inch one unit comes to 96 / 1440 = 1/15 of
        // a pixel.
        case kMmTwips: return 25.4 / 1440;
        // Zero means that the mode has no physical unit, so callers test for a result above 0.
        default: return 0;
    }
}

// Only in these two modes do the extents set the scale; state_record ignores extent records in the
// others.
bool scalable(int map_mode) { return map_mode == kMmIsotropic || map_mode == kMmAnisotropic; }

// Takes 24 bytes from `at`: four floats of scale and rotation, then the two of the shift.
Affine xform_at(const RecordReader& f, std::size_t at) {
    return {f.finite_f32(at),      f.finite_f32(at + 4),  f.finite_f32(at + 8),
            f.finite_f32(at + 12), f.finite_f32(at + 16), f.finite_f32(at + 20)};
}

// Boxes that do not meet come out with left past right or top past bottom. That is left standing,
// since region_of_box makes an empty region of such a box.
RectD intersect(const RectD& a, const RectD& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
// The smallest box around both, which may take in ground that neither covers.
RectD unite(const RectD& a, const RectD& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Region region_of(const RectD& r) {
    // Clamping comes before rounding so that far values stay in range. A box wholly past one side,
    // say from 40000 to 50000, gets both edges at 32768 and so an empty region.
    auto whole = [](double v) { return gfx::rounded<std::int32_t>(std::clamp(v, -kBeyondPicture, kBeyondPicture)); };
    return region_of_box(whole(r.left), whole(r.top), whole(r.right), whole(r.bottom));
}

}  // namespace

// Rebuilds transform_ and unequal_scaling_ from dc_ and device_to_wmf_. It has to run after a
// change of mapping mode, extents, origins or world transform, or later points and clips are
// placed by the old mapping.
void Converter::update_transform() {
    double sx = 1, sy = 1;
    if (const double mm = mm_per_unit(dc_.map_mode); mm > 0) {
        sx = mm * kDisplayPixelsPerMm;
        // In the fixed modes y grows upwards, on the device downwards, hence the minus.
        sy = -mm * kDisplayPixelsPerMm;
    } else if (scalable(dc_.map_mode)) {
        // A window extent of 0 cannot be divided by, so that axis gets scale 1. A window of 2000
        // on a viewport of 500 gives 0.25.
        sx = dc_.window_ext.x != 0 ? dc_.viewport_ext.x / dc_.window_ext.x : 1;
        sy = dc_.window_ext.y != 0 ? dc_.viewport_ext.y / dc_.window_ext.y : 1;
        if (dc_.map_mode == kMmIsotropic) {
            // Both axes take the smaller scale but keep their own signs, so a flipped axis stays
            // flipped: 0.5 and -0.25 become 0.25 and -0.25.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // The shift takes the window origin to the viewport origin. With origins 100 and 20 and a
    // scale of 0.5 it is 20 - 50 = -30, and x = 100 lands on 50 - 30 = 20.
    const Affine page{
        sx, 0, 0, sy, dc_.viewport_org.x - dc_.window_org.x * sx, dc_.viewport_org.y - dc_.window_org.y * sy};
    // The order matters: a logical point goes through the world transform, then the page mapping,
    // then from device to WMF units.
    transform_ = then(then(dc_.world, page), device_to_wmf_);
    // Scales within a hundredth of each other, at right angles, keep a round pen round.
    constexpr double kTolerance = 0.01;
    const double along_x = scale_x(), along_y = scale_y();
    // Zero when the transformed axes are at right angles. It is compared with the product of their
    // lengths, so that the test does not depend on the size of the scale.
    const double dot = transform_.a * transform_.c + transform_.b * transform_.d;
    // Scales of 1 and 1.02 differ by 0.02, more than 0.01 * 1.02, and count as unequal.
    unequal_scaling_ = std::abs(along_x - along_y) > kTolerance * std::max(along_x, along_y) ||
                       std::abs(dot) > kTolerance * along_x * along_y;
}

// Under rotation or shear any corner can become the outermost, so all four are transformed and the
// box is drawn around them. Its edges come out in order even when an axis is flipped.
RectD Converter::box_to_wmf(double l, double t, double r, double b) const {
    const PointD c[4] = {to_wmf(l, t), to_wmf(r, t), to_wmf(r, b), to_wmf(l, b)};
    RectD box{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const PointD& p : c) box = unite(box, {p.x, p.y, p.x, p.y});
    return box;
}

// The length in WMF units of one logical unit along x, rotation included; it is never negative, so
// flips do not show here.
double Converter::scale_x() const { return std::hypot(transform_.a, transform_.b); }
double Converter::scale_y() const { return std::hypot(transform_.c, transform_.d); }

// Applies one record to dc_; other types change nothing. Parameters start at byte 8, after the
// record's type and size. The second switch lists the records whose values feed transform_, so a
// new case that touches the mapping has to be named there as well.
void Converter::state_record(std::uint32_t type, const RecordReader& f) {
    switch (type) {
        case kEmrSetWindowExtEx:
            if (scalable(dc_.map_mode)) dc_.window_ext = {double(f.i32(8)), double(f.i32(12))};
            break;
        case kEmrSetWindowOrgEx: dc_.window_org = {double(f.i32(8)), double(f.i32(12))}; break;
        case kEmrSetViewportExtEx:
            if (scalable(dc_.map_mode)) dc_.viewport_ext = {double(f.i32(8)), double(f.i32(12))};
            break;
        case kEmrSetViewportOrgEx: dc_.viewport_org = {double(f.i32(8)), double(f.i32(12))}; break;
        case kEmrScaleViewportExtEx:
        case kEmrScaleWindowExtEx: {
            if (!scalable(dc_.map_mode)) break;
            const std::int32_t xn = f.i32(8), xd = f.i32(12), yn = f.i32(16), yd = f.i32(20);
            // One zero denominator leaves both axes as they were.
            if (xd == 0 || yd == 0) break;
            PointD& ext = type == kEmrScaleViewportExtEx ? dc_.viewport_ext : dc_.window_ext;
            ext = {ext.x * xn / xd, ext.y * yn / yd};
            break;
        }
        case kEmrSetMapMode: {
            const int mode = int(f.u32(8));
            if (mode < kMmText || mode > kMmAnisotropic) break;
            if (!scalable(mode)) {
                // Extents that give the fixed mode's scale, kept if the mode later turns scalable.
                const double mm = mm_per_unit(mode);
                // For MM_LOENGLISH the viewport becomes 1000 * 0.254 * 96 / 25.4 = 960 by -960,
                // over a window of 1000 by 1000.
                dc_.window_ext = {1000, 1000};
                dc_.viewport_ext = mm > 0 ? PointD{1000 * mm * kDisplayPixelsPerMm, -1000 * mm * kDisplayPixelsPerMm}
                                          : PointD{1000, 1000};
            }
            dc_.map_mode = mode;
            break;
        }
        case kEmrSetBkMode: dc_.bk_mode = int(f.u32(8)); break;
        case kEmrSetPolyFillMode: dc_.fill_mode = int(f.u32(8)); break;
        case kEmrSetRop2: dc_.rop2 = int(f.u32(8)); break;
        case kEmrSetStretchBltMode: dc_.stretch_mode = int(f.u32(8)); break;
        case kEmrSetTextAlign: dc_.text_align = int(f.u32(8) & 0xFFFF); break;
        case kEmrSetTextColor: dc_.text_color = f.u32(8) & 0xFFFFFF; break;
        case kEmrSetBkColor: dc_.bk_color = f.u32(8) & 0xFFFFFF; break;
        case kEmrSetArcDirection: dc_.arcs_clockwise = f.u32(8) == kClockwise; break;
        case kEmrSetMiterLimit: {
            // Some writers store the limit as a float.
            const std::uint32_t v = f.u32(8);
            // The size of the value tells the two forms apart: a whole 10 is just 10, while the
            // float 10.0 has the bits 0x41200000, far above 0x10000. A limit below 1 leaves the
            // old one in force.
            const double limit = v < 0x10000 ? double(v) : double(f.finite_f32(8));
            if (limit >= 1) dc_.miter_limit = std::min(limit, kLargestMiterLimit);
            break;
        }
        case kEmrMoveToEx:
            dc_.position = figure_point(f.i32(8), f.i32(12));
            if (in_path_) add_figure({{dc_.position}, false});
            break;
        case kEmrSaveDc:
            // Saves past the limit are still counted, so that the restores paired with them do not
            // take an older state.
            if (saved_.size() < kDeepestSave) saved_.push_back(dc_);
            else ++saves_not_kept_;
            break;
        case kEmrRestoreDc: {
            // A negative number counts back from the newest save, a positive one names a save from
            // 1 up. With 5 saves, -2 and 4 both give target 3, which is the index of the state to
            // bring back and also the number of saves that remain.
            const std::int32_t which = f.i32(8);
            std::size_t depth = saved_.size() + saves_not_kept_;
            std::size_t target;
            // Widened to 64 bits before the sign is turned, as the lowest 32-bit value has no
            // positive counterpart.
            if (which < 0 && std::uint64_t(-std::int64_t(which)) <= depth)
                target = depth - std::size_t(-std::int64_t(which));
            else if (which > 0 && std::size_t(which) <= depth) target = std::size_t(which) - 1;
            else break;
            // States above the kept ones were never stored: drop those first.
            while (depth > target && saves_not_kept_ > 0) --saves_not_kept_, --depth;
            // Still deeper than the target means that no uncounted saves are left, so depth equals
            // saved_.size() and target is a valid index. If the target was itself not kept, dc_
            // stays as it is.
            if (depth > target) {
                dc_ = saved_[target];
                saved_.resize(target);
            }
            break;
        }
        case kEmrSetWorldTransform: dc_.world = xform_at(f, 8); break;
        case kEmrModifyWorldTransform: {
            const Affine x = xform_at(f, 8);
            switch (f.u32(32)) {
                case kMwtIdentity: dc_.world = Affine{}; break;
                // Left multiply puts the record's transform before the present one, right multiply
                // after it. With a world that shifts by 10 and a record that doubles, x = 1 goes
                // to 12 from the left and to 22 from the right.
                case kMwtLeftMultiply: dc_.world = then(x, dc_.world); break;
                case kMwtRightMultiply: dc_.world = then(dc_.world, x); break;
                case kMwtSet: dc_.world = x; break;
                default: break;
            }
            break;
        }
        default: break;
    }
    switch (type) {
        case kEmrSetWindowExtEx:
        case kEmrSetWindowOrgEx:
        case kEmrSetViewportExtEx:
        case kEmrSetViewportOrgEx:
        case kEmrScaleViewportExtEx:
        case kEmrScaleWindowExtEx:
        case kEmrSetMapMode:
        case kEmrRestoreDc:
        case kEmrSetWorldTransform:
        case kEmrModifyWorldTransform: update_transform(); break;
        default: break;
    }
}

// Takes a box in WMF units. A clip lets through what lies inside its region and its box, where it
// has them, and outside its excluded boxes, so narrowing the box needs no change to the other
// parts.
void Converter::apply_clip_box(int mode, const RectD& box) {
    Clip& clip = dc_.clip;
    switch (mode) {
        case kRgnCopy: clip = Clip{nullptr, box, {}}; break;
        case kRgnAnd: clip.box = clip.box ? intersect(*clip.box, box) : box; break;
        case kRgnOr:
            if (clip.box) clip.box = unite(*clip.box, box);
            break;
        case kRgnDiff:
            if (clip.excluded.size() < kMostExcludedBoxes) clip.excluded.push_back(box);
            break;
        default: break;
    }
}

// Narrows or sets the clip to several boxes without building a region: their common bounds become
// the box, and the gaps between them are cut out. Boxes from 0 to 10 and from 20 to 30 of equal
// height give bounds of 0 to 30 and a gap of 10 to 20. If there are no gaps to be had, the bounds
// alone stand.
void Converter::apply_clip_boxes(int mode, const std::vector<RectD>& boxes) {
    if (boxes.empty()) return;
    RectD bounds = boxes.front();
    for (const RectD& b : boxes) bounds = unite(bounds, b);
    if (mode == kRgnDiff) {
        for (const RectD& b : boxes) apply_clip_box(kRgnDiff, b);
        return;
    }
    // A copy discards the present cut-outs, so they do not count against the limit.
    const std::size_t kept = mode == kRgnCopy ? 0 : dc_.clip.excluded.size();
    std::optional<std::vector<RectD>> gaps;
    if ((mode == kRgnAnd || mode == kRgnCopy) && kept < kMostExcludedBoxes)
        gaps = gaps_between(bounds, boxes, kMostExcludedBoxes - kept);
    // The bounds go first, because in copy mode this call resets the clip and would wipe gaps
    // added before it.
    apply_clip_box(mode, bounds);
    if (gaps)
        for (const RectD& g : *gaps) apply_clip_box(kRgnDiff, g);
}

// Flattens the three parts of a clip into one region. A clip without a region starts from the
// whole coordinate range, so an unclipped state gives that range and not an empty region.
Region region_of(const Clip& clip) {
    Region r =
        clip.region ? *clip.region : region_of(RectD{-kBeyondPicture, -kBeyondPicture, kBeyondPicture, kBeyondPicture});
    if (clip.box) r = combined(r, region_of(*clip.box), kRgnAnd);
    for (const RectD& e : clip.excluded) r = combined(r, region_of(e), kRgnDiff);
    return r;
}

// For kRgnAnd the box and the cut-outs can stay, as they go on narrowing the result. The or, xor
// and diff modes cannot be applied part by part, so the clip is flattened first and the result
// replaces all its parts.
void Converter::apply_clip_region(int mode, const Region& region) {
    Clip& clip = dc_.clip;
    switch (mode) {
        // Regions are held const and shared, so saved states can point to the same one; a change
        // makes a new region and leaves theirs alone.
        case kRgnCopy: clip = Clip{std::make_shared<const Region>(region), std::nullopt, {}}; break;
        case kRgnAnd:
            clip.region =
                std::make_shared<const Region>(clip.region ? combined(*clip.region, region, kRgnAnd) : region);
            break;
        case kRgnOr:
        case kRgnXor:
        case kRgnDiff: {
            const bool clipped = clip.region || clip.box || !clip.excluded.empty();
            if (mode == kRgnOr && !clipped) break;  // everything is let through already
            clip = Clip{std::make_shared<const Region>(combined(region_of(clip), region, mode)), std::nullopt, {}};
            break;
        }
        default: break;
    }
}

void Converter::clip_record(std::uint32_t type, const RecordReader& f) {
    Clip& clip = dc_.clip;
    switch (type) {
        case kEmrIntersectClipRect:
            apply_clip_box(kRgnAnd, box_to_wmf(f.i32(8), f.i32(12), f.i32(16), f.i32(20)));
            break;
        case kEmrExcludeClipRect:
            apply_clip_box(kRgnDiff, box_to_wmf(f.i32(8), f.i32(12), f.i32(16), f.i32(20)));
            break;
        case kEmrExtSelectClipRgn: {
            const std::uint32_t data_bytes = f.u32(8);
            const int mode = int(f.u32(12));
            // Without region data there is no header, so the byte count is tested before the
            // rectangle count at 24 is read.
            if (data_bytes == 0 || f.u32(24) == 0) {
                if (mode == kRgnCopy) clip = Clip{};
                break;
            }
            // RGNDATA in device units: its header, then its rectangles.
            const std::uint32_t count = f.u32(24);
            std::vector<RectD> boxes;
            auto add_device_box = [&](std::size_t at) {
                // Device units bypass the world and page mapping and need only the last step of
                // the transform. The minima and maxima below put the corners in order if that step
                // flips an axis.
                const PointD a = device_to_wmf_.apply({double(f.i32(at)), double(f.i32(at + 4))});
                const PointD b = device_to_wmf_.apply({double(f.i32(at + 8)), double(f.i32(at + 12))});
                boxes.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
            };
            // The rectangles start at 48, after 16 bytes of record fields and a 32-byte header, so
            // three of them need 96 bytes. The sum is made in 64 bits so that a huge count cannot
            // wrap round and pass.
            if (count <= kMostRegionBoxes && 48 + std::uint64_t(count) * 16 <= f.size()) {
                for (std::uint32_t i = 0; i < count; ++i) add_device_box(48 + 16 * std::size_t(i));
            } else {
                add_device_box(32);  // the bounds of all its rectangles stand for it
            }
            // The boxes are united before the mode is applied, so that overlapping ones do not
            // cancel each other under xor.
            if (mode == kRgnOr || mode == kRgnXor) {
                Region region;
                for (const RectD& b : boxes) region = combined(region, region_of(b), kRgnOr);
                apply_clip_region(mode, region);
            } else {
                apply_clip_boxes(mode, boxes);
            }
            break;
        }
        case kEmrOffsetClipRgn: {
            // The offset is a distance, so it is transformed as a vector, without the shift of the
            // origin.
            const PointD d = transform_.apply_vector({double(f.i32(8)), double(f.i32(12))});
            auto shift = [&](RectD& r) { r = {r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y}; };
            if (clip.box) shift(*clip.box);
            for (RectD& r : clip.excluded) shift(r);
            if (clip.region)
                clip.region = std::make_shared<const Region>(
                    moved(*clip.region, gfx::rounded<std::int32_t>(std::clamp(d.x, -kBeyondPicture, kBeyondPicture)),
                          gfx::rounded<std::int32_t>(std::clamp(d.y, -kBeyondPicture, kBeyondPicture))));
            break;
        }
        case kEmrSetMetaRgn:
            if (clip.region || !clip.excluded.empty()) {
                // effective_clip already includes the old meta clip, so the new region replaces it
                // and meta_clip can go. A clip that is only a box takes the branch below and stays
                // a box.
                dc_.meta_region = std::make_shared<const Region>(region_of(effective_clip()));
                dc_.meta_clip.reset();
            } else if (clip.box) {
                dc_.meta_clip = dc_.meta_clip ? intersect(*dc_.meta_clip, *clip.box) : *clip.box;
            }
            // The clip starts again with everything let through; the old one lives on in the meta
            // clip, which effective_clip still applies.
            clip = Clip{};
            break;
        case kEmrSelectClipPath: {
            // A path of upright rectangles, where it replaces or narrows the clip, clips to them as
            // boxes; any other path to the region of its pixels.
            const int mode = int(f.u32(8));
            std::vector<RectD> boxes;
            std::vector<std::vector<PointD>> polygons;
            bool all_boxes = true;
            for (const Figure& fig : path_) {
                if (const auto box = upright_box(fig.points)) boxes.push_back(*box);
                else all_boxes = false;
                polygons.push_back(fig.points);
            }
            if (all_boxes && !boxes.empty() && boxes.size() <= kMostRegionBoxes &&
                (mode == kRgnCopy || mode == kRgnAnd))
                apply_clip_boxes(mode, boxes);
            else if (!polygons.empty() && mode >= kRgnAnd && mode <= kRgnCopy)
                apply_clip_region(
                    mode, region_of_polygons(polygons, dc_.fill_mode == kWinding, units_per_pixel_, clip_work_left_));
            // Selecting the path uses it up, whatever the mode and even if the clip did not
            // change.
            path_.clear();
            path_points_ = 0;
            in_path_ = false;
            break;
        }
        default: break;
    }
}

// Works on a copy, so that dc_ keeps the two clips apart and later records can replace one without
// the other.
Clip Converter::effective_clip() const {
    Clip c = dc_.clip;
    if (dc_.meta_clip) c.box = c.box ? intersect(*c.box, *dc_.meta_clip) : *dc_.meta_clip;
    if (dc_.meta_region)
        c.region =
            c.region ? std::make_shared<const Region>(combined(*c.region, *dc_.meta_region, kRgnAnd)) : dc_.meta_region;
    return c;
}

}  // namespace gfx::emf_to_wmf
