// Text ink on the page, checked against values worked out by hand rather than by the blend.
#include "platform/software/glyph_atlas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace kelmo {
namespace {

constexpr std::array<std::uint8_t, 7> coverage{0, 1, 64, 128, 200, 254, 255};

struct blend_case {
    const char* what;
    std::uint32_t background;
    rgb ink;
    std::array<std::uint32_t, 7> expected; // one pixel per coverage above
};

// Each channel is (page * (255 - c) + ink * c + 127) / 255, rounded down.
const blend_case cases[] = {
    // Red falls from 255 as the coverage rises, green rises with it, blue stays.
    {"full channels",
     0xFF0064,
     {0, 255, 100},
     {0xFF0064, 0xFE0164, 0xBF4064, 0x7F8064, 0x37C864, 0x01FE64, 0x00FF64}},
    // Red 100 + (100c + 127) / 255: 100, 125, 150, 178, 200 for c = 1..254.
    // Green (100 (255 - c) + 127) / 255: 100, 75, 50, 22, 0.
    // Blue 100 + (c + 127) / 255: 100 up to c = 127, 101 from c = 128 on.
    {"rounding",
     0x646464,
     {200, 0, 101},
     {0x646464, 0x646464, 0x7D4B64, 0x963265, 0xB21665, 0xC80065, 0xC80065}},
};

TEST(text_blend, a_glyph_of_known_coverage_gives_the_pixels_worked_out_by_hand) {
    for (const blend_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::uint32_t, 7> page{};
        page.fill(c.background);
        blend_coverage({page.data(), 7, 1}, 0, 0, {coverage.data(), 7, 1}, c.ink);
        for (std::size_t i = 0; i < page.size(); ++i) {
            EXPECT_EQ(page[i], c.expected[i]) << "coverage " << int(coverage[i]);
        }
    }
}

} // namespace
} // namespace kelmo
