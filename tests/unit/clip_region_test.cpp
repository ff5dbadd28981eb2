// Clip regions from file data are cut to a window around the picture and refused past a size,
// without changing the pixels they hold inside the window.
#include <gtest/gtest.h>

#include <QPolygonF>
#include <QRegion>
#include <cmath>
#include <new>
#include <vector>

#include "platform/metafile_playback/clip_region.h"

namespace {

using playback::region_of_polygons;
using playback::region_of_rects;

const QRect kWindow(-400, -400, 1161, 1161);  // a 361 x 361 image with its margin

TEST(ClipRegion, SmallPolygonsHoldTheSamePixelsAsQtsOwnRegion) {
    const QPolygonF star({{10, 10}, {300, 120}, {20, 250}, {200, 0}, {150, 330}});
    for (Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill})
        EXPECT_EQ(region_of_polygons({star}, rule, kWindow), QRegion(star.toPolygon(), rule)) << rule;
}

TEST(ClipRegion, PolygonsOfManyShortEdgesAreMade) {
    // A circle of 100,000 corners: many edges, few rectangles.
    QPolygonF circle;
    for (int i = 0; i < 100000; ++i)
        circle << QPointF(180 + 150 * std::cos(i * 2 * M_PI / 100000), 180 + 150 * std::sin(i * 2 * M_PI / 100000));
    EXPECT_EQ(region_of_polygons({circle}, Qt::WindingFill, kWindow), QRegion(circle.toPolygon(), Qt::WindingFill));
}

TEST(ClipRegion, PolygonsWhoseRegionWouldPassTheLimitAreRefused) {
    // A comb of 40,000 teeth each 4000 rows long: 80 million rectangles.
    QPolygonF comb;
    for (int i = 0; i < 40000; ++i) comb << QPointF(-2000 + i * 0.2, i % 2 ? -2000 : 2000);
    EXPECT_THROW(region_of_polygons({comb}, Qt::OddEvenFill, QRect(-4000, -4000, 8000, 8000)), std::bad_alloc);
}

TEST(ClipRegion, AFigureMillionsOfPixelsTallIsCutToTheWindow) {
    // A thin slanted bar from four million pixels above the picture to as far below it: as a
    // region of its own it would hold a rectangle for each of its eight million rows.
    const QPolygonF bar({{100, -4e6}, {110, -4e6}, {260, 4e6}, {250, 4e6}});
    const QRegion made = region_of_polygons({bar}, Qt::WindingFill, kWindow);
    EXPECT_TRUE(kWindow.contains(made.boundingRect()));
    EXPECT_LE(made.rectCount(), kWindow.height());
    // Across the picture the bar's edges are at 175 and 185.
    EXPECT_EQ(made & QRegion(0, 0, 361, 361), QRegion(175, 0, 10, 361));
}

TEST(ClipRegion, RectangleUnionsPastTheLimitAreRefused) {
    // Every other row and column of an 8000-pixel square: rows united with columns would make
    // 16 million rectangles.
    std::vector<QRect> lines;
    for (int i = 0; i < 4000; ++i) lines.emplace_back(-400, -400 + 2 * i, 4000, 1);
    for (int i = 0; i < 4000; ++i) lines.emplace_back(-400 + 2 * i, -400, 1, 4000);
    const QRect big(-400, -400, 8000, 8000);
    EXPECT_THROW(region_of_rects(lines, big), std::bad_alloc);
}

TEST(ClipRegion, RectanglesInARegionsOwnOrderAreTakenAsTheyAre) {
    const std::vector<QRect> banded{QRect(0, 0, 10, 5), QRect(20, 0, 10, 5), QRect(0, 5, 30, 5)};
    QRegion expected;
    for (const QRect& r : banded) expected += r;
    EXPECT_EQ(region_of_rects(banded, kWindow), expected);
    const std::vector<QRect> overlapping{QRect(0, 0, 10, 10), QRect(5, 5, 10, 10), QRect(-1000, 0, 3000, 1)};
    EXPECT_EQ(region_of_rects(overlapping, kWindow),
              QRegion(0, 0, 10, 10) + QRegion(5, 5, 10, 10) + QRegion(QRect(-1000, 0, 3000, 1) & kWindow));
}

}  // namespace
