// The rectangle rule behind every hit test of the game.
#include "core/overlap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelmo {
namespace {

// Two top left corners and whether squares of 10 x 10 placed there share a pixel.
struct overlap_case {
    int x1, y1, x2, y2;
    bool overlaps;
};

class rectangle_rule : public testing::TestWithParam<overlap_case> {};

TEST_P(rectangle_rule, is_strict_on_every_side) {
    const picture_size ten{10, 10};
    const overlap_case c = GetParam();
    EXPECT_EQ(rectangles_overlap(c.x1, c.y1, ten, c.x2, c.y2, ten), c.overlaps);
    // The same pair in the other order, as the answer must not depend on which rectangle comes
    // first.
    EXPECT_EQ(rectangles_overlap(c.x2, c.y2, ten, c.x1, c.y1, ten), c.overlaps);
    EXPECT_FALSE(rectangles_overlap(c.x1, c.y1, ten, c.x2, c.y2, picture_size{})) << "empty slot";
}

// At a distance of 9 one column or row is shared, at 10 none. The extreme corners rule out plain
// 32-bit sums: INT32_MAX + 10 does not fit, and the distance from INT32_MIN to INT32_MAX,
// 4294967295, would wrap to -1 and look like an overlap.
INSTANTIATE_TEST_SUITE_P(
    cases, rectangle_rule,
    testing::Values(overlap_case{0, 0, 10, 0, false},  // touching along an edge
                    overlap_case{0, 0, 0, 10, false},  // touching below
                    overlap_case{0, 0, 10, 10, false}, // touching at a corner
                    overlap_case{0, 0, 9, 9, true},    // one pixel shared
                    overlap_case{0, 0, -9, -9, true}, overlap_case{0, 0, -10, 0, false},
                    overlap_case{-5000, 3, -4995, 8, true},
                    overlap_case{INT32_MAX, INT32_MAX, INT32_MAX - 9, INT32_MAX - 9, true},
                    overlap_case{INT32_MAX, 0, INT32_MIN, 0, false},
                    overlap_case{INT32_MIN, INT32_MIN, INT32_MIN + 9, INT32_MIN + 9, true}));

} // namespace
} // namespace kelmo
