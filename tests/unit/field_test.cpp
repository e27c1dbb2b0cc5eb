// The field draws only the tiles that touch the screen, for bounds anywhere in 32 bits.
#include "farm/field.h"

#include "core/saturating.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmo {
namespace {

// The plain loop over every grid position inside the bounds, keeping those on the screen.
std::vector<std::int64_t> plain_loop(std::int32_t start, std::int32_t end, std::int32_t extent,
                                     std::int32_t screen) {
    // Positions are 64 bits wide because the last step may pass the 32-bit limit before the loop
    // ends. The index k counts skipped tiles too. Both comparisons are strict: with extent 100, a
    // tile at -100 ends exactly at the left edge and is left out, while one at -99 is kept.
    std::vector<std::int64_t> touching;
    std::int64_t k = 0;
    for (std::int64_t at = start; at <= end; at += tile_step, ++k) {
        if (at > -std::int64_t{extent} && at < screen) {
            touching.push_back(k);
        }
    }
    return touching;
}

// Both ends belong to the span. When first is greater than last the list is empty, so differing
// empty spans compare as equal.
std::vector<std::int64_t> span_indices(tile_span span) {
    std::vector<std::int64_t> indices;
    for (std::int64_t k = span.first; k <= span.last; ++k) {
        indices.push_back(k);
    }
    return indices;
}

TEST(visible_tiles, matches_the_plain_loop) {
    // Values cluster around the edges, such as -99, -100 and -101 for a tile of extent 100.
    const std::int32_t starts[] = {0, -5, -99, -100, -101, -250, 37, 1399, 1400, -100000};
    const std::int32_t ends[] = {-1000, -1, 0, 99, 979, 1344, 1404, 1399, 1400, 5000, 200000};
    const std::int32_t extents[] = {1, 100, 150};
    for (const auto start : starts) {
        for (const auto end : ends) {
            for (const auto extent : extents) {
                EXPECT_EQ(span_indices(visible_tiles(start, end, extent, screen_width)),
                          plain_loop(start, end, extent, screen_width))
                    << "start " << start << " end " << end << " extent " << extent;
            }
        }
    }
}

// Needs its own test, as the plain loop with extent 0 would still keep positions inside the
// screen.
TEST(visible_tiles, none_for_a_missing_tile_picture) {
    const tile_span span = visible_tiles(0, 1344, 0, screen_width);
    EXPECT_GT(span.first, span.last);
}

TEST(visible_tiles, stays_small_at_the_32_bit_limits) {
    // Expected values are worked out by hand, since the plain loop would take some 43 million
    // steps over the full range. From INT32_MIN, in steps of 100, index 21474836 lands at -48, the
    // first position above -100.
    struct {
        std::int32_t start, end;
        std::int64_t first, last;
    } const cases[] = {
        {0, INT32_MAX, 0, 13}, // right bound at the limit: 14 columns show
        {INT32_MIN, INT32_MAX, 21474836, 21474850},
        {INT32_MIN + 5, 979, 21474836, 21474846},
        {INT32_MAX, INT32_MAX, 0, -1}, // wholly right of the screen: none
    };
    for (const auto& c : cases) {
        const tile_span span = visible_tiles(c.start, c.end, 100, screen_width);
        EXPECT_EQ(span.first, c.first) << c.start << ".." << c.end;
        EXPECT_EQ(span.last, c.last) << c.start << ".." << c.end;
        for (std::int64_t k = span.first; k <= span.last; ++k) {
            // k is 64 bits wide, so the product and sum do not overflow.
            const std::int64_t at = c.start + k * tile_step;
            EXPECT_TRUE(at > -100 && at < screen_width && at <= c.end);
        }
    }
}

TEST(visible_tiles, none_for_a_field_wholly_left_of_the_screen) {
    const tile_span span = visible_tiles(INT32_MIN, INT32_MIN, 100, screen_width);
    EXPECT_GT(span.first, span.last);
}

TEST(saturating, stops_at_both_limits) {
    EXPECT_EQ(saturating_add(INT32_MAX - 2, 5), INT32_MAX);
    EXPECT_EQ(saturating_sub(INT32_MIN + 2, 5), INT32_MIN);
    // The true result, 2147483648, is one more than INT32_MAX, and negating INT32_MIN first would
    // overflow.
    EXPECT_EQ(saturating_sub(0, INT32_MIN), INT32_MAX);
    EXPECT_EQ(saturating_add(-3, 5), 2);
}

} // namespace
} // namespace kelmo
