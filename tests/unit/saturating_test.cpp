// Numbers from file data turned into integers: held to the integer's range, NaN as 0, and the
// wide-pen stroke outline of a pen far wider than its unit (once an undefined conversion) bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/saturating.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

struct Conversion {
    double in;
    int truncated, rounded, floored;
};

class SaturatingToInt : public testing::TestWithParam<Conversion> {};

TEST_P(SaturatingToInt, HoldsToTheRange) {
    const Conversion& c = GetParam();
    EXPECT_EQ(gfx::saturated<int>(c.in), c.truncated);
    EXPECT_EQ(gfx::rounded<int>(c.in), c.rounded);
    EXPECT_EQ(gfx::floored<int>(c.in), c.floored);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SaturatingToInt,
    testing::Values(Conversion{0, 0, 0, 0}, Conversion{2.5, 2, 3, 2}, Conversion{-2.5, -2, -3, -3},
                    Conversion{-0.4, 0, 0, -1}, Conversion{4.9e9, kIntMax, kIntMax, kIntMax},
                    Conversion{-4.9e9, kIntMin, kIntMin, kIntMin},
                    Conversion{2147483647.0, kIntMax, kIntMax, kIntMax},
                    Conversion{2147483646.6, 2147483646, kIntMax, 2147483646},
                    Conversion{-2147483648.0, kIntMin, kIntMin, kIntMin},
                    Conversion{-2147483648.7, kIntMin, kIntMin, kIntMin}, Conversion{kInf, kIntMax, kIntMax, kIntMax},
                    Conversion{-kInf, kIntMin, kIntMin, kIntMin}, Conversion{kNaN, 0, 0, 0}));

TEST(Saturating, OtherWidths) {
    EXPECT_EQ(gfx::saturated<std::int16_t>(40000.0), 32767);
    EXPECT_EQ(gfx::rounded<std::int16_t>(-32768.6), -32768);
    EXPECT_EQ(gfx::saturated<std::int64_t>(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(gfx::saturated<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(gfx::saturated<std::uint16_t>(-5.0), 0);
    EXPECT_EQ(gfx::saturated<std::uint16_t>(70000.0), 65535);
}

// A fuzzed enhanced metafile drew with a round-capped pen 4.9e9 of its units wide: the number of
// points of its round caps, half the width over the unit, does not fit an int. The caps get the
// most points a round end has, no more.
TEST(Saturating, RoundCapsOfAPenWiderThanAnIntOfUnits) {
    gfx::emf_to_wmf::StrokeShape shape;
    shape.width = 4.9e9;
    shape.style = 0;  // round ends and joins
    shape.unit = 1;
    const auto outline = gfx::emf_to_wmf::stroke_outline({{0, 0}}, shape);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].size(), 64u);
    for (const auto& p : outline[0]) EXPECT_LE(std::hypot(p.x, p.y), 2.45e9 * (1 + 1e-12));
}

}  // namespace
