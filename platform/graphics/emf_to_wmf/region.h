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

// The cells of a grid of `cell` units whose sample point lies inside the closed polygons (winding
// or alternate fill), the corners of the polygons moved to the nearest grid corner first, as the
// player makes a clip region of a path.
Region region_of_polygons(const std::vector<std::vector<PointD>>& polygons, bool winding, double cell);

Region region_of_box(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// a OP b for the combining modes RGN_AND, RGN_OR, RGN_XOR and RGN_DIFF.
Region combined(const Region& a, const Region& b, int mode);

Region moved(Region region, std::int32_t dx, std::int32_t dy);

// The bytes of a Region Object ([MS-WMF] 2.2.1.5) for META_CREATEREGION.
std::vector<std::uint8_t> region_object(const Region& region);

// The region, or one a little larger, whose Region Object takes at most `most_bytes`: neighbouring
// bands are merged into their union until it does.
Region within_bytes(Region region, std::size_t most_bytes);

}  // namespace gfx::emf_to_wmf
