/*
 * Checks which image of an icon directory gfx::pick_shown_image chooses, using bare sizes and
 * depths with no icon data behind them. Sizes go in as directory entries and depths come back
 * through a callback by index, so a test can set both and also record which depths were asked for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/icons/ico_pick.h"

namespace {

struct Candidate {
    int width, height, bits;
};

struct PickCase {
    const char* rule;
    std::vector<Candidate> images;
    // Index into images of the one that must be chosen.
    std::size_t shown;
};

std::size_t pick(const std::vector<Candidate>& images) {
    // Entries keep the order of images, so the callback's index finds the depth of the same
    // candidate.
    std::vector<gfx::IconDirEntry> entries;
    for (const Candidate& c : images) entries.push_back({.width = c.width, .height = c.height});
    return gfx::pick_shown_image(entries, [&](std::size_t i) { return images[i].bits; });
}

TEST(PickShownImage, FollowsThePlatformsRule) {
    // Distance is measured from 32 x 32: {10, 16} is 22 + 16 = 38 away and {11, 22} is 21 + 10 =
    // 31, so index 1 wins.
    const std::vector<PickCase> cases = {
        {"only image", {{256, 256, 32}}, 0},
        {"exact size over larger and smaller", {{16, 16, 32}, {48, 48, 32}, {32, 32, 4}}, 2},
        {"nearest by width plus height", {{10, 16, 32}, {11, 22, 32}}, 1},
        {"equally near: the first", {{48, 48, 8}, {16, 16, 8}}, 0},
        {"same size: deepest colour", {{32, 32, 4}, {32, 32, 32}, {32, 32, 8}}, 1},
        {"same depth twice: the first", {{32, 32, 8}, {32, 32, 8}}, 0},
        {"deeper than the display loses", {{32, 32, 64}, {32, 32, 8}}, 1},
        {"all deeper than the display: the shallowest", {{32, 32, 64}, {32, 32, 48}}, 1},
        {"depth counts only within the nearest size", {{32, 32, 1}, {48, 48, 32}}, 0},
        {"a narrow image is not the standard size", {{5, 32, 32}, {32, 32, 4}}, 1},
        {"unreadable header counts as depth 0", {{32, 32, 0}, {32, 32, 1}}, 1},
    };
    for (const PickCase& c : cases) EXPECT_EQ(pick(c.images), c.shown) << c.rule;
}

TEST(PickShownImage, ReadsDepthsOnlyOfTheNearestSize) {
    std::vector<gfx::IconDirEntry> entries = {{.width = 16, .height = 16},
                                              {.width = 32, .height = 32},
                                              {.width = 256, .height = 256},
                                              {.width = 32, .height = 32}};
    std::vector<std::size_t> asked;
    gfx::pick_shown_image(entries, [&](std::size_t i) {
        asked.push_back(i);
        return 8;
    });
    // Comparing the whole list also fails on a depth read twice or out of order.
    EXPECT_EQ(asked, (std::vector<std::size_t>{1, 3}));
}

}  // namespace
