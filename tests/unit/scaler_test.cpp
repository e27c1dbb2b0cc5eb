// The page scaled into windows of other sizes: damage presents that agree with whole ones, whole
// factors that repeat pixels, and edges that stay sharp in between.
#include "platform/software/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo {
namespace {

constexpr std::uint32_t untouched = 0xDEADBEEF;
constexpr pixel_rect whole_page{0, 0, screen_width, screen_height};

using page = std::vector<std::uint32_t>;

struct window {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    window(int w, int h)
        : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), untouched) {}
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Blocks of a few pixels in random colours, and single pixels among them: pixel art.
void paint_blocks(page& p, const pixel_rect& r, std::mt19937& random) {
    std::uniform_int_distribution<int> size(1, 9);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    for (int y = r.top; y < r.bottom;) {
        const int h = std::min(size(random), r.bottom - y);
        for (int x = r.left; x < r.right;) {
            const int w = std::min(size(random), r.right - x);
            const std::uint32_t c = colour(random);
            for (int yy = y; yy < y + h; ++yy) {
                std::fill_n(p.begin() + std::ptrdiff_t(yy) * screen_width + x, w, c);
            }
            x += w;
        }
        y += h;
    }
}

// A present to a window that lost what it showed: told of no change, it still covers it all.
window present_whole(prepared_scale& scale, const page& p) {
    window shown(scale.window_width, scale.window_height);
    scale_page(scale, p.data(), {}, true, shown.pixels.data(), shown.width);
    return shown;
}

struct window_size {
    int width, height;
};

class scaled_damage : public testing::TestWithParam<window_size> {};

// A window kept up to date by scaling only what changed shows what scaling the whole page shows.
TEST_P(scaled_damage, matches_a_whole_present_pixel_for_pixel) {
    const window_size size = GetParam();
    std::mt19937 random(size.width);
    page p(std::size_t(screen_width) * screen_height);
    paint_blocks(p, whole_page, random);
    prepared_scale scale = prepare_scale(size.width, size.height);
    window kept = present_whole(scale, p);
    ASSERT_EQ(std::count(kept.pixels.begin(), kept.pixels.end(), untouched), 0);

    std::uniform_int_distribution<int> x(0, screen_width - 1), y(0, screen_height - 1),
        extent(1, 120), count(1, 6);
    for (int frame = 0; frame < 10; ++frame) {
        std::vector<pixel_rect> damage;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            const int left = frame == 0 && i == 0 ? 0 : x(random);
            const int top = frame == 1 && i == 0 ? screen_height - 1 : y(random);
            const pixel_rect r{left, top, std::min(screen_width, left + extent(random)),
                               std::min(screen_height, top + extent(random))};
            damage.push_back(r);
            paint_blocks(p, r, random);
        }
        // A single pixel at a corner, and one in the middle.
        if (frame == 2) {
            damage.push_back({screen_width - 1, screen_height - 1, screen_width, screen_height});
            damage.push_back({700, 525, 701, 526});
            p[std::size_t(screen_height) * screen_width - 1] ^= 0xFFFFFF;
            p[std::size_t(525) * screen_width + 700] ^= 0xFFFFFF;
        }
        const std::span<const pixel_rect> written =
            scale_page(scale, p.data(), damage, false, kept.pixels.data(), kept.width);
        for (const pixel_rect& w : written) {
            ASSERT_TRUE(w.left >= scale.box.x && w.top >= scale.box.y &&
                        w.right <= scale.box.x + scale.box.width &&
                        w.bottom <= scale.box.y + scale.box.height)
                << "written outside the picture";
        }
        const window whole = present_whole(scale, p);
        const auto differs =
            std::mismatch(kept.pixels.begin(), kept.pixels.end(), whole.pixels.begin());
        ASSERT_EQ(differs.first, kept.pixels.end())
            << "frame " << frame << ": window pixel ("
            << (differs.first - kept.pixels.begin()) % kept.width << ", "
            << (differs.first - kept.pixels.begin()) / kept.width << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(windows, scaled_damage,
                         testing::Values(window_size{1920, 1080}, window_size{2560, 1440},
                                         window_size{3840, 2160}, window_size{1000, 700},
                                         window_size{2800, 2100},  // twice the page
                                         window_size{1400, 1050},  // the page itself
                                         window_size{1440, 1400}), // bars above and below
                         [](const testing::TestParamInfo<window_size>& param) {
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

TEST(scaled_page, whole_factors_repeat_every_page_pixel) {
    std::mt19937 random(3);
    page p(std::size_t(screen_width) * screen_height);
    paint_blocks(p, whole_page, random);
    for (const int k : {1, 2}) {
        // A window wider than the picture: bars left and right.
        prepared_scale scale = prepare_scale(screen_width * k + 2 * 7, screen_height * k);
        ASSERT_EQ(scale.box.x, 7);
        const window shown = present_whole(scale, p);
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                const int px = x - 7;
                const std::uint32_t want =
                    px < 0 || px >= screen_width * k
                        ? 0u
                        : p[std::size_t(y / k) * screen_width + std::size_t(px / k)];
                ASSERT_EQ(shown.at(x, y), want)
                    << "factor " << k << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// The page pixels under window pixel i of an axis of D window pixels over S page pixels, and how
// much of it each covers: the window pixel spans page positions i * S / D to (i + 1) * S / D.
// The shares are in 256ths of the window pixel, the scaler's precision: each boundary between two
// page pixels is put at its nearest 256th, so they are whole and add up to 256.
struct coverage {
    int first = 0;
    std::vector<std::int64_t> share;
};

coverage under(int i, int page_length, int window_length) {
    // Positions counted in D-ths of a page pixel.
    const std::int64_t start = std::int64_t{i} * page_length, end = start + page_length;
    const auto in_256ths = [&](std::int64_t at) {
        return ((at - start) * 256 + page_length / 2) / page_length;
    };
    coverage c;
    c.first = int(start / window_length);
    for (std::int64_t j = c.first; j * window_length < end; ++j) {
        c.share.push_back(in_256ths(std::min(end, (j + 1) * window_length)) -
                          in_256ths(std::max(start, j * window_length)));
    }
    return c;
}

int channel(std::uint32_t pixel, int shift) {
    return int((pixel >> shift) & 0xFF);
}

struct sharp_case {
    const char* picture;
    int window_width, window_height;
};

class sharp_scaling : public testing::TestWithParam<sharp_case> {};

// Each window pixel is the mean of the page pixels under it weighted by how much of it each
// covers, worked out here in exact fractions, to within one step of each channel (one row or
// column too few under it is far more); where it lies inside one page pixel it is that pixel's
// colour, and across a hard edge at most one window pixel is blended.
TEST_P(sharp_scaling, weighs_the_page_pixels_exactly_and_keeps_edges_hard) {
    const sharp_case c = GetParam();
    constexpr std::uint32_t dark = 0x102030, light = 0xF0E0D0;
    const std::string_view picture = c.picture;
    page p(std::size_t(screen_width) * screen_height);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            const bool on = picture == "checkerboard" ? (x + y) % 2 == 0 : (x >= 701) != (y >= 523);
            // A colour of its own for every pixel, each far from its neighbours'.
            const std::uint32_t distinct =
                (std::uint32_t(y * screen_width + x) * 0x9E3779u) & 0xFFFFFFu;
            p[std::size_t(y) * screen_width + x] = picture == "distinct" ? distinct
                                                   : on                  ? light
                                                                         : dark;
        }
    }
    prepared_scale scale = prepare_scale(c.window_width, c.window_height);
    const window shown = present_whole(scale, p);
    const letterbox& box = scale.box;
    std::vector<coverage> columns, rows;
    for (int x = 0; x < box.width; ++x) {
        columns.push_back(under(x, screen_width, box.width));
    }
    for (int y = 0; y < box.height; ++y) {
        rows.push_back(under(y, screen_height, box.height));
    }
    constexpr std::int64_t whole = 256 * 256;
    for (int y = 0; y < box.height; ++y) {
        const coverage& row = rows[std::size_t(y)];
        int blended_run = 0;
        for (int x = 0; x < box.width; ++x) {
            const coverage& column = columns[std::size_t(x)];
            const std::uint32_t got = shown.at(box.x + x, box.y + y);
            for (const int shift : {0, 8, 16}) {
                std::int64_t want = 0; // in 65536ths of a step
                for (std::size_t j = 0; j < row.share.size(); ++j) {
                    const std::uint32_t* page_row =
                        &p[std::size_t(row.first + int(j)) * screen_width];
                    for (std::size_t i = 0; i < column.share.size(); ++i) {
                        want += row.share[j] * column.share[i] *
                                channel(page_row[column.first + int(i)], shift);
                    }
                }
                ASSERT_LE(std::abs(channel(got, shift) * whole - want), whole)
                    << "window pixel (" << x << ", " << y << ") is " << channel(got, shift)
                    << " in the channel at bit " << shift << ", not the weighted mean "
                    << double(want) / double(whole);
            }
            if (row.share.size() == 1 && column.share.size() == 1) {
                ASSERT_EQ(got, p[std::size_t(row.first) * screen_width + std::size_t(column.first)])
                    << "(" << x << ", " << y << ") lies inside one pixel";
            }
            // Within a single page row the picture changes only across columns: a blended pixel
            // lies on a column edge, and no two blended pixels stand side by side across one.
            if (row.share.size() == 1 && picture == "edges") {
                blended_run = got == dark || got == light ? 0 : blended_run + 1;
                ASSERT_LE(blended_run, 1) << "a soft edge at (" << x << ", " << y << ")";
            }
        }
    }
    if (picture == "edges") {
        // And down each column across the edge between rows 522 and 523.
        for (int x = 0; x < box.width; ++x) {
            if (columns[std::size_t(x)].share.size() != 1) {
                continue;
            }
            int blended = 0;
            for (int y = 0; y < box.height; ++y) {
                const std::uint32_t got = shown.at(box.x + x, box.y + y);
                blended += got == dark || got == light ? 0 : 1;
            }
            ASSERT_LE(blended, 1) << "column " << x;
        }
    }
}

// Enlarged 1.0286 times (1440 x 1080, as in a 1920 x 1080 window), 1.5 and 2.057 times (2880 x
// 2160, as in a 3840 x 2160 window), where one or two page pixels lie under a window pixel either
// way; and made smaller by as much, where two to four do.
INSTANTIATE_TEST_SUITE_P(
    factors, sharp_scaling,
    testing::Values(sharp_case{"checkerboard", 1440, 1080}, sharp_case{"checkerboard", 3840, 2160},
                    sharp_case{"edges", 1440, 1080}, sharp_case{"edges", 3840, 2160},
                    sharp_case{"distinct", 1440, 1080}, sharp_case{"distinct", 2100, 1575},
                    sharp_case{"distinct", 3840, 2160}, sharp_case{"distinct", 1361, 1021},
                    sharp_case{"distinct", 933, 700}, sharp_case{"distinct", 681, 511}),
    [](const testing::TestParamInfo<sharp_case>& param) {
        return std::string(param.param.picture) + "_" + std::to_string(param.param.window_width);
    });

TEST(scaled_page, a_page_with_nothing_new_writes_nothing) {
    prepared_scale scale = prepare_scale(1000, 700);
    page p(std::size_t(screen_width) * screen_height, 1);
    window shown(scale.window_width, scale.window_height);
    EXPECT_TRUE(scale_page(scale, p.data(), {}, false, shown.pixels.data(), shown.width).empty());
    EXPECT_EQ(std::count(shown.pixels.begin(), shown.pixels.end(), untouched),
              std::ptrdiff_t(shown.pixels.size()));
}

TEST(scaled_page, a_window_of_no_size_gets_nothing) {
    prepared_scale scale = prepare_scale(0, 0);
    page p(std::size_t(screen_width) * screen_height, 1);
    std::uint32_t pixel = untouched;
    EXPECT_TRUE(scale_rects(scale, p.data(), std::span(&whole_page, 1), &pixel, 1).empty());
    EXPECT_EQ(pixel, untouched);
}

} // namespace
} // namespace kelmo
