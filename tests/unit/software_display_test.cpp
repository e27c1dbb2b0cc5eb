// Drawing and hit tests of the shared software display, checked on the page's real pixels.
#include "platform/software/software_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace kelmo {
namespace {

constexpr std::uint32_t background = 0x102030;
constexpr std::uint32_t magenta = 0x800080;

// A picture whose every pixel tells its own column and row, so a misplaced copy shows.
decoded_picture numbered_picture(int width, int height) {
    decoded_picture picture{width, height, {}};
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            picture.pixels.push_back(0x010000u + static_cast<std::uint32_t>(row * 256 + col));
        }
    }
    return picture;
}

std::uint32_t pixel_of(int col, int row) {
    return 0x010000u + static_cast<std::uint32_t>(row * 256 + col);
}

struct display_fixture : testing::Test {
    software_display display;
    void SetUp() override {
        open_pages(display);
        std::fill(display.pages[0].begin(), display.pages[0].end(), background);
        put_picture(display, 5, numbered_picture(10, 6));
    }
    std::uint32_t at(int x, int y) {
        return back_page(display)[static_cast<std::size_t>(y) * screen_width + x];
    }
    // Every page pixel is the picture's (col, row) inside the expected screen rectangle, and
    // the background outside it.
    void expect_drawn(int x, int y, int first_col, int end_col, int first_row, int end_row) {
        int drawn = 0;
        for (int sy = 0; sy < screen_height; ++sy) {
            for (int sx = 0; sx < screen_width; ++sx) {
                const std::int64_t col = std::int64_t{sx} - x, row = std::int64_t{sy} - y;
                const bool inside =
                    col >= first_col && col < end_col && row >= first_row && row < end_row;
                const std::uint32_t want =
                    inside ? pixel_of(static_cast<int>(col), static_cast<int>(row)) : background;
                if (at(sx, sy) != want) {
                    FAIL() << "pixel (" << sx << ", " << sy << ") for a draw at (" << x << ", " << y
                           << ")";
                }
                drawn += inside ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn, (end_col - first_col) * (end_row - first_row));
    }
};

struct clip_case {
    int x, y;
    int first_col, end_col, first_row, end_row; // the picture's part that must show
};

class clipping : public display_fixture, public testing::WithParamInterface<clip_case> {};

TEST_P(clipping, draws_exactly_the_part_on_the_screen) {
    const clip_case c = GetParam();
    draw_opaque(display, 5, c.x, c.y);
    expect_drawn(c.x, c.y, c.first_col, c.end_col, c.first_row, c.end_row);
}

// A 10 x 6 picture at the screen's edges.
INSTANTIATE_TEST_SUITE_P(edges, clipping,
                         testing::Values(clip_case{0, 0, 0, 10, 0, 6},  // wholly inside
                                         clip_case{-10, 0, 0, 0, 0, 0}, // x = -w: nothing
                                         clip_case{-9, 0, 9, 10, 0,
                                                   6}, // x = -w + 1: last column only
                                         clip_case{1399, 0, 0, 1, 0, 6},   // first column only
                                         clip_case{1400, 0, 0, 0, 0, 0},   // nothing
                                         clip_case{0, -6, 0, 0, 0, 0},     // y = -h: nothing
                                         clip_case{0, -5, 0, 10, 5, 6},    // last row only
                                         clip_case{0, 1049, 0, 10, 0, 1},  // first row only
                                         clip_case{0, 1050, 0, 0, 0, 0},   // nothing
                                         clip_case{-3, 1046, 3, 10, 0, 4}, // a corner
                                         clip_case{INT32_MIN, INT32_MIN, 0, 0, 0, 0},
                                         clip_case{INT32_MAX, INT32_MAX, 0, 0, 0, 0}));

TEST_F(display_fixture, keyed_drawing_leaves_out_exactly_the_key_colour) {
    decoded_picture picture{4, 1, {magenta, 0x000000, magenta + 1, magenta}};
    put_picture(display, 7, picture);
    draw_keyed(display, 7, 10, 10); // key is black until set
    EXPECT_EQ(at(10, 10), magenta);
    EXPECT_EQ(at(11, 10), background);
    EXPECT_EQ(at(12, 10), magenta + 1);

    std::fill(display.pages[0].begin(), display.pages[0].end(), background);
    set_sprite_key(display, 7, rgb{128, 0, 128});
    draw_keyed(display, 7, -1, 10); // clipped at the left edge as well
    EXPECT_EQ(at(0, 10), 0x000000u);
    EXPECT_EQ(at(1, 10), magenta + 1);
    EXPECT_EQ(at(2, 10), background);
}

TEST_F(display_fixture, empty_slots_and_an_inactive_display_draw_nothing) {
    draw_opaque(display, 6, 0, 0);
    draw_keyed(display, 6, 0, 0);
    draw_opaque(display, -1, 0, 0);
    draw_opaque(display, max_sprite_slots, 0, 0);
    display.active = false;
    draw_opaque(display, 5, 0, 0);
    EXPECT_EQ(at(0, 0), background);
}

TEST_F(display_fixture, pages_exchange_so_the_back_holds_the_frame_before_last) {
    draw_opaque(display, 5, 0, 0);
    exchange_pages(display);
    EXPECT_EQ(visible_page(display)[0], pixel_of(0, 0));
    EXPECT_EQ(back_page(display)[0], 0u);
    exchange_pages(display);
    EXPECT_EQ(back_page(display)[0], pixel_of(0, 0));
}

} // namespace
} // namespace kelmo

namespace kelmo {
namespace {

// Queued frames, drawn when the pages are exchanged and skipped when they repeat the page,
// must show exactly what drawing every call at once shows.
class queued_drawing : public testing::Test {
  protected:
    software_display queued;
    software_display immediate;
    std::mt19937 random{7};

    void SetUp() override {
        for (software_display* display : {&queued, &immediate}) {
            open_pages(*display);
            load_glyphs_from(*display, std::filesystem::path(KELMO_SOURCE_DIR) / "font/glyphs.bmp");
            put_picture(*display, 0, numbered(100, 100, false)); // a tile
            put_picture(*display, 1, numbered(300, 420, false)); // large enough to cover
            put_picture(*display, 2, numbered(700, 600, true));  // keyed, hides with its middle
            put_picture(*display, 3, numbered(48, 72, true));    // a small keyed figure
            put_picture(*display, 4, numbered(1400, 100, false));
            for (sprite_id slot : {2, 3}) {
                set_sprite_key(*display, slot, rgb{128, 0, 128});
            }
        }
    }

    // Key-coloured borders and a hole, so a keyed picture covers only part of its box.
    static decoded_picture numbered(int width, int height, bool holes) {
        decoded_picture picture{width, height, {}};
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const bool hole = holes && (row < height / 10 || col % 97 == 5 ||
                                            (row == height / 2 && col > width / 3));
                picture.pixels.push_back(
                    hole ? magenta
                         : 0x010000u +
                               static_cast<std::uint32_t>((row * 7 + col * 13 + width) & 0xFFFF));
            }
        }
        return picture;
    }

    struct call {
        sprite_id slot;
        std::int32_t x, y;
        bool keyed;
        bool text;
    };

    std::vector<call> random_frame(std::size_t calls) {
        std::uniform_int_distribution<int> slot(0, 4), x(-800, 1500), y(-700, 1150), kind(0, 9);
        std::vector<call> frame;
        for (std::size_t i = 0; i < calls; ++i) {
            const int k = kind(random);
            frame.push_back({slot(random), x(random), y(random), k < 4, k == 9});
        }
        return frame;
    }

    void show(const std::vector<call>& frame) {
        for (const call& c : frame) {
            if (c.text) {
                queue_text(queued, c.x, c.y, "Uhr Zeit: 12:34:56", rgb{0, 0, 0});
                draw_text_on(immediate.glyphs, {back_page(immediate), screen_width, screen_height},
                             c.x, c.y, "Uhr Zeit: 12:34:56", rgb{0, 0, 0});
            } else {
                queue_sprite(queued, c.slot, c.x, c.y, c.keyed);
                (c.keyed ? draw_keyed : draw_opaque)(immediate, c.slot, c.x, c.y);
            }
        }
        exchange_pages(queued);
        exchange_pages(immediate);
    }

    void expect_same_pages(const char* when) {
        const std::uint32_t* a = visible_page(queued);
        const std::uint32_t* b = visible_page(immediate);
        const std::size_t size = std::size_t(screen_width) * screen_height;
        const auto differs = std::mismatch(a, a + size, b);
        ASSERT_EQ(differs.first, a + size)
            << when << ": first difference at pixel (" << (differs.first - a) % screen_width << ", "
            << (differs.first - a) / screen_width << ")";
    }
};

TEST_F(queued_drawing, random_frames_match_immediate_drawing) {
    ASSERT_TRUE(queued.glyphs.loaded);
    for (int frame = 0; frame < 60; ++frame) {
        show(random_frame(1 + static_cast<std::size_t>(frame % 25)));
        expect_same_pages("random frame");
    }
}

TEST_F(queued_drawing, repeated_frames_are_skipped_without_a_trace) {
    ASSERT_TRUE(queued.glyphs.loaded);
    auto a = random_frame(20), b = random_frame(3), c = random_frame(12);
    // Text standing on a bar drawn before it in the same frame: such frames may be skipped.
    auto d = random_frame(8), e = random_frame(8);
    for (auto* frame : {&d, &e}) {
        frame->insert(frame->begin() + 2, {4, 0, 950, false, false});
        frame->insert(frame->begin() + 3, {0, 10, 970, false, true});
    }
    // Text inside a keyed picture's box but over its transparent top rows, on what the bar of
    // earlier frames left there: such frames are drawn again every time.
    std::vector<call> bar{{4, 0, 100, false, false}};
    std::vector<call> gap{{2, 100, 100, true, false}, {0, 150, 110, false, true}};
    // Repeats of period one and two, broken by frames that differ.
    for (const std::vector<call>* frame :
         {&a, &a, &a, &b, &a, &b, &a, &b, &c, &a, &c,   &a,   &a,   &b,   &b,   &b,
          &d, &d, &d, &e, &d, &e, &d, &a, &d, &d, &bar, &bar, &gap, &gap, &gap, &gap}) {
        show(*frame);
        expect_same_pages("repeated frame");
    }
}

TEST_F(queued_drawing, a_frame_with_more_calls_than_the_queue_holds_is_drawn_in_parts) {
    for (int frame = 0; frame < 3; ++frame) {
        show(random_frame(frame_queue::max_draws * 2 + 17));
        expect_same_pages("long frame");
    }
}

} // namespace
} // namespace kelmo
