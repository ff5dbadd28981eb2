#pragma once

// Areas of the picture as a Windows metafile's clip region holds them: bands of rows, each a list
// of spans, in whole WMF units.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/graphics/emf_to_wmf/emf_geometry.h"

namespace gfx::emf_to_wmf {

struct Band {
    std::int32_t top = 0, bottom = 0;                          // rows [top, bottom)
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;  // [left, right), left to right, apart
    bool operator==(const Band&) const = default;
};

// Bands from the top down, none empty, no two touching ones alike.
struct Region {
    std::vector<Band> bands;
    bool operator==(const Region&) const = default;
};

// The cells of a grid of `cell` units whose top left corner lies inside the closed polygons
// (winding or alternate fill), as the player makes a clip region of a path. Each row an edge
// crosses is a unit of work taken from `work_left`; polygons that would take more than is left
// stand as their bounds.
Region region_of_polygons(const std::vector<std::vector<PointD>>& polygons, bool winding, double cell,
                          std::size_t& work_left);

Region region_of_box(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// a OP b for the combining modes RGN_AND, RGN_OR, RGN_XOR and RGN_DIFF.
Region combined(const Region& a, const Region& b, int mode);

Region moved(Region region, std::int32_t dx, std::int32_t dy);

struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

// The smallest box that holds the region; all zero for an empty one.
Box bounds_of(const Region& region);

// The parts of bounds_of(region) that the region leaves out, as boxes: a part directly under one
// with the same sides continues it.
std::vector<Box> holes_of(const Region& region);

// The region, or one a little larger, with at most `most` holes: neighbouring bands are merged
// into their union until it has.
Region with_holes_at_most(Region region, std::size_t most);

}  // namespace gfx::emf_to_wmf
