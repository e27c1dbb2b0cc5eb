// Drawing and hit tests of the shared software display, checked on the page's real pixels.
#include "platform/software/software_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Queued frames, of which only what differs from the frame before last is drawn, must show
// exactly what drawing every call at once shows, on both pages; and the rectangles an exchange
// reports, copied onto what was shown before, must give the new page.
class queued_drawing : public testing::Test {
  public:
    software_display queued;
    software_display immediate;
    std::vector<std::uint32_t> window; // what a face that copies only the damage shows
    std::mt19937 random{7};
    int frames_shown = 0;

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
        window.assign(std::size_t(screen_width) * screen_height, 0);
    }

    // Key-coloured borders and a hole, so a keyed picture covers only part of its box.
    static decoded_picture numbered(int width, int height, bool holes, int seed = 0) {
        decoded_picture picture{width, height, {}};
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const bool hole = holes && (row < height / 10 || col % 97 == 5 ||
                                            (row == height / 2 && col > width / 3));
                picture.pixels.push_back(
                    hole ? magenta
                         : 0x010000u + static_cast<std::uint32_t>(
                                           (row * 7 + col * 13 + width + seed) & 0xFFFF));
            }
        }
        return picture;
    }

    static constexpr std::array<std::string_view, 4> words{"Uhr Zeit: 12:34:56",
                                                           "Uhr Zeit: 12:34:57", "10", "-7"};

    struct call {
        sprite_id slot;
        std::int32_t x, y;
        bool keyed;
        bool text;
        std::size_t word = 0;
    };
    using frame = std::vector<call>;

    frame random_frame(std::size_t calls) {
        std::uniform_int_distribution<int> slot(0, 4), x(-800, 1500), y(-700, 1150), kind(0, 9);
        frame calls_made;
        for (std::size_t i = 0; i < calls; ++i) {
            const int k = kind(random);
            calls_made.push_back({slot(random), x(random), y(random), k < 4, k == 9});
        }
        return calls_made;
    }

    void issue(const frame& calls) {
        for (const call& c : calls) {
            if (c.text) {
                queue_text(queued, c.x, c.y, words[c.word], rgb{0, 0, 0});
                if (immediate.active) {
                    draw_text_on(immediate.glyphs,
                                 {back_page(immediate), screen_width, screen_height}, c.x, c.y,
                                 words[c.word], rgb{0, 0, 0});
                }
            } else {
                queue_sprite(queued, c.slot, c.x, c.y, c.keyed);
                (c.keyed ? draw_keyed : draw_opaque)(immediate, c.slot, c.x, c.y);
            }
        }
    }

    void show(const frame& calls) {
        issue(calls);
        const std::span<const pixel_rect> changed = exchange_pages(queued);
        exchange_pages(immediate);
        const std::uint32_t* page = visible_page(queued);
        for (const pixel_rect& r : changed) {
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= screen_width &&
                        r.bottom <= screen_height && r.left < r.right && r.top < r.bottom)
                << "rectangle " << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom;
            for (int y = r.top; y < r.bottom; ++y) {
                const std::size_t row = std::size_t(y) * screen_width;
                std::copy(page + row + r.left, page + row + r.right, window.begin() + row + r.left);
            }
        }
        ++frames_shown;
    }

    // The display goes to the background for some frames, whose drawing is dropped, and comes
    // back; the frame of its return is not shown, as on both faces.
    void away(const frame& calls, int frames_away) {
        queued.active = false;
        immediate.active = false;
        for (int i = 0; i < frames_away; ++i) {
            issue(calls);
        }
        queued.active = true;
        immediate.active = true;
    }

    static void expect_same(const std::uint32_t* got, const std::uint32_t* want, const char* what,
                            int frame_number) {
        const std::size_t size = std::size_t(screen_width) * screen_height;
        const auto differs = std::mismatch(got, got + size, want);
        ASSERT_EQ(differs.first, got + size)
            << what << " after frame " << frame_number << ": first difference at pixel ("
            << (differs.first - got) % screen_width << ", " << (differs.first - got) / screen_width
            << ")";
    }

    void expect_same_pages() {
        expect_same(visible_page(queued), visible_page(immediate), "visible page", frames_shown);
        expect_same(back_page(queued), back_page(immediate), "back page", frames_shown);
        expect_same(window.data(), visible_page(queued), "damage copied onto the shown page",
                    frames_shown);
    }
};

TEST_F(queued_drawing, random_frames_match_immediate_drawing) {
    ASSERT_TRUE(queued.glyphs.loaded);
    for (int n = 0; n < 60; ++n) {
        show(random_frame(1 + static_cast<std::size_t>(n % 25)));
        expect_same_pages();
    }
}

TEST_F(queued_drawing, repeated_frames_are_skipped_without_a_trace) {
    ASSERT_TRUE(queued.glyphs.loaded);
    auto a = random_frame(20), b = random_frame(3), c = random_frame(12);
    // Text standing on a bar drawn before it in the same frame: such frames may be skipped.
    auto d = random_frame(8), e = random_frame(8);
    for (auto* calls : {&d, &e}) {
        calls->insert(calls->begin() + 2, {4, 0, 950, false, false});
        calls->insert(calls->begin() + 3, {0, 10, 970, false, true});
    }
    // Text inside a keyed picture's box but over its transparent top rows, on what the bar of
    // earlier frames left there: such frames are drawn again every time. The tile away from the
    // text makes the frame hold an opaque picture, so the search for what the text stands on
    // runs and meets the keyed picture first.
    frame bar{{4, 0, 100, false, false}};
    frame gap{{0, 1200, 800, false, false}, {2, 100, 100, true, false}, {0, 150, 110, false, true}};
    // Text whose top rows stand above the bar it overlaps, on what a higher bar of earlier
    // frames left there: drawn again every time too.
    frame high_bar{{4, 0, 900, false, false}};
    frame ledge{{4, 0, 950, false, false}, {0, 10, 940, false, true}};
    // Repeats of period one and two, broken by frames that differ.
    for (const frame* calls :
         {&a,   &a,   &a,        &b,        &a,     &b,     &a,     &b,    &c,   &a,
          &c,   &a,   &a,        &b,        &b,     &b,     &d,     &d,    &d,   &e,
          &d,   &e,   &d,        &a,        &d,     &d,     &bar,   &bar,  &gap, &gap,
          &gap, &gap, &high_bar, &high_bar, &ledge, &ledge, &ledge, &ledge}) {
        show(*calls);
        expect_same_pages();
    }
}

TEST_F(queued_drawing, a_frame_with_more_calls_than_the_queue_holds_is_drawn_in_parts) {
    for (int n = 0; n < 3; ++n) {
        show(random_frame(frame_queue::max_draws * 2 + 17));
        expect_same_pages();
    }
}

// A game-like scene that changes a little from frame to frame: a field of tiles that may move
// as a whole, pictures across every edge, a bar with stable texts, a free text that darkens
// wherever nothing lies under it, a keyed pointer, and now and then a frame that repeats, one of
// random calls over whatever the pages hold, a queue that overflows, a picture replaced, a key
// changed, or a spell in the background.
TEST_F(queued_drawing, random_sequences_drawn_by_damage_match_full_drawing) {
    ASSERT_TRUE(queued.glyphs.loaded);
    std::uniform_int_distribution<int> percent(0, 99), small(-3, 3), slot(0, 4);
    std::uniform_int_distribution<std::size_t> word(0, words.size() - 1);
    struct scene {
        bool field = true;
        int field_x = 0, field_y = 0;
        std::vector<call> pictures;
        std::size_t clock = 0, counter = 2;
        bool free_text = true;
        point text_at{500, 500};
        bool panel = false;
        point pointer{700, 500};
    } now;
    // The four edges, and just inside and just outside each, for a picture of w x h.
    const auto edge_place = [&](int w, int h) {
        const std::array<int, 6> xs{-w, -w + 1, 0, screen_width - 1, screen_width, 600};
        const std::array<int, 6> ys{-h, -h + 1, 0, screen_height - 1, screen_height, 400};
        std::uniform_int_distribution<std::size_t> pick(0, 5);
        return point{xs[pick(random)] + small(random), ys[pick(random)] + small(random)};
    };
    const std::array<point, 5> sizes{{{100, 100}, {300, 420}, {700, 600}, {48, 72}, {1400, 100}}};
    for (int i = 0; i < 6; ++i) {
        const sprite_id s = slot(random);
        const point at = edge_place(sizes[std::size_t(s)].x, sizes[std::size_t(s)].y);
        now.pictures.push_back({s, at.x, at.y, percent(random) < 50, false});
    }
    const auto compose = [&](const scene& sc) {
        frame calls;
        if (sc.field) {
            for (int x = sc.field_x % 100 - 100; x < screen_width; x += 100) {
                for (int y = sc.field_y % 100 - 100; y < screen_height; y += 100) {
                    calls.push_back({0, x, y, false, false});
                }
            }
        }
        calls.insert(calls.end(), sc.pictures.begin(), sc.pictures.end());
        calls.push_back({4, 0, 950, false, false});
        calls.push_back({0, 10, 970, false, true, sc.clock});
        calls.push_back({0, 1200, 970, false, true, sc.counter});
        if (sc.free_text) {
            calls.push_back({0, sc.text_at.x, sc.text_at.y, false, true, sc.clock});
        }
        if (sc.panel) {
            calls.push_back({1, 1100, 50, false, false});
        }
        calls.push_back({3, sc.pointer.x, sc.pointer.y, true, false});
        return calls;
    };
    std::vector<frame> shown;
    for (int n = 0; n < 400; ++n) {
        const int roll = percent(random);
        frame calls;
        if (roll < 8 && shown.size() >= 2) {
            calls = shown[shown.size() - 2]; // the frame before last again
        } else if (roll < 14 && !shown.empty()) {
            calls = shown.back();
        } else if (roll < 18) {
            calls = random_frame(1 + std::size_t(percent(random) % 30));
        } else if (roll < 19) {
            calls = random_frame(frame_queue::max_draws + 5);
        } else if (roll < 21) {
            const sprite_id s = slot(random);
            const point size = sizes[std::size_t(s)];
            for (software_display* display : {&queued, &immediate}) {
                put_picture(*display, s, numbered(size.x, size.y, s == 2 || s == 3, n));
                if (s == 2 || s == 3) {
                    set_sprite_key(*display, s, rgb{128, 0, 128});
                }
            }
            calls = compose(now);
        } else if (roll < 22) {
            // The pointer's key swapped between the colour of its holes and one of its own
            // colours: its holes show, or a few of its pixels are left out.
            sprite_picture& pointer = queued.slots[3];
            const std::uint32_t colour =
                pointer.key == magenta ? pointer.pixels[pointer.pixels.size() / 2] : magenta;
            for (software_display* display : {&queued, &immediate}) {
                set_sprite_key(*display, 3,
                               rgb{std::uint8_t(colour >> 16), std::uint8_t(colour >> 8),
                                   std::uint8_t(colour)});
            }
            calls = compose(now);
        } else if (roll < 23) {
            // Drawn straight onto the back page, outside the queue.
            const point at = edge_place(300, 420);
            for (software_display* display : {&queued, &immediate}) {
                draw_opaque(*display, 1, at.x, at.y);
            }
            calls = compose(now);
        } else if (roll < 25) {
            away(compose(now), 1 + percent(random) % 3);
            issue(compose(now)); // drawn while still in the background, the frame of the return
            calls = compose(now);
        } else {
            // The scene moves on: the pointer by a pixel, a panel with it, a picture, a text, or
            // the whole field.
            const int change = percent(random);
            if (change < 30) {
                now.pointer.x += small(random);
                now.pointer.y += small(random);
            } else if (change < 35) {
                // The panel before the pointer appears or goes as the pointer moves, as the
                // shop's does when the farmer reaches the house or leaves it: the frame has
                // other last calls than the one before, and another number of them.
                now.panel = !now.panel;
                now.pointer.x += now.panel ? 30 : -30;
            } else if (change < 50 && !now.pictures.empty()) {
                call& c = now.pictures[std::size_t(percent(random)) % now.pictures.size()];
                const point at =
                    percent(random) < 50
                        ? edge_place(sizes[std::size_t(c.slot)].x, sizes[std::size_t(c.slot)].y)
                        : point{c.x + small(random), c.y + small(random)};
                c.x = at.x;
                c.y = at.y;
            } else if (change < 60) {
                now.clock = word(random);
                now.counter = word(random);
            } else if (change < 68) {
                now.text_at = {now.text_at.x + small(random), now.text_at.y + small(random)};
                now.free_text = percent(random) < 70;
            } else if (change < 85) {
                now.field_y += 5; // the top edge pushed: the whole field moves down
            } else if (change < 92) {
                now.field = !now.field;
            } else {
                now.pictures.push_back({slot(random), 0, 0, percent(random) < 50, false});
                const point at = edge_place(sizes[std::size_t(now.pictures.back().slot)].x,
                                            sizes[std::size_t(now.pictures.back().slot)].y);
                now.pictures.back().x = at.x;
                now.pictures.back().y = at.y;
                if (now.pictures.size() > 10) {
                    now.pictures.erase(now.pictures.begin());
                }
            }
            calls = compose(now);
        }
        show(calls);
        shown.push_back(calls);
        expect_same_pages();
        if (HasFatalFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace kelmo

namespace kelmo {
namespace {

// What one exchange reports after a frame that both pages already show, for the changes a game
// makes: the rectangles follow what changed, not the size of the screen.
struct change_case {
    const char* name;
    std::vector<queued_drawing::call> before, after;
    bool replace_picture = false;
    std::vector<pixel_rect> (*expected)(const glyph_atlas&); // texts depend on the glyphs
};

text_box both_boxes(const glyph_atlas& glyphs, std::int32_t x, std::int32_t y, std::string_view a,
                    std::string_view b) {
    const text_box one = measure_text(glyphs, x, y, a), two = measure_text(glyphs, x, y, b);
    return {std::min(one.left, two.left), std::min(one.top, two.top),
            std::max(one.right, two.right), std::max(one.bottom, two.bottom)};
}

pixel_rect as_rect(const text_box& box) {
    return {std::int32_t(box.left), std::int32_t(box.top), std::int32_t(box.right),
            std::int32_t(box.bottom)};
}

class damage_extent : public queued_drawing, public testing::WithParamInterface<change_case> {};

TEST_P(damage_extent, covers_exactly_what_changed) {
    ASSERT_TRUE(queued.glyphs.loaded);
    for (software_display* display : {&queued, &immediate}) {
        put_picture(*display, 5, numbered(screen_width, screen_height, false));
        // Opened again after the pictures and glyphs came, so that both pages are known to be
        // the same.
        open_pages(*display);
    }
    const change_case& c = GetParam();
    for (int i = 0; i < 3; ++i) {
        show(c.before);
    }
    if (c.replace_picture) {
        for (software_display* display : {&queued, &immediate}) {
            put_picture(*display, 0, numbered(100, 100, false, 99));
        }
    }
    issue(c.after);
    const std::span<const pixel_rect> changed = exchange_pages(queued);
    exchange_pages(immediate);
    const std::vector<pixel_rect> expected = c.expected(queued.glyphs);
    EXPECT_EQ(std::vector<pixel_rect>(changed.begin(), changed.end()), expected);
    EXPECT_EQ(std::vector<pixel_rect>(queued.redrawn.view().begin(), queued.redrawn.view().end()),
              expected)
        << "both pages showed the frame before, so what is drawn again is what changed";
    expect_same(visible_page(queued), visible_page(immediate), "visible page", 4);
}

using call = queued_drawing::call;
constexpr call full_picture{5, 0, 0, false, false};
constexpr call bar{4, 0, 950, false, false};

INSTANTIATE_TEST_SUITE_P(
    frames, damage_extent,
    testing::Values(
        change_case{"still",
                    {full_picture, {3, 700, 500, true, false}},
                    {full_picture, {3, 700, 500, true, false}},
                    false,
                    [](const glyph_atlas&) { return std::vector<pixel_rect>{}; }},
        change_case{"pointer_moves_a_pixel",
                    {full_picture, {3, 700, 500, true, false}},
                    {full_picture, {3, 701, 500, true, false}},
                    false,
                    [](const glyph_atlas&) {
                        return std::vector<pixel_rect>{{700, 500, 749, 572}};
                    }},
        change_case{"pointer_at_the_corner",
                    {full_picture, {3, 1380, 1040, true, false}},
                    {full_picture, {3, 1381, 1041, true, false}},
                    false,
                    [](const glyph_atlas&) {
                        return std::vector<pixel_rect>{{1380, 1040, 1400, 1050}};
                    }},
        change_case{"pointer_and_figure_far_apart",
                    {full_picture, {3, 100, 200, true, false}, {3, 900, 700, true, false}},
                    {full_picture, {3, 105, 200, true, false}, {3, 900, 699, true, false}},
                    false,
                    [](const glyph_atlas&) {
                        return std::vector<pixel_rect>{{100, 200, 153, 272}, {900, 699, 948, 772}};
                    }},
        change_case{"counter_on_the_bar",
                    {full_picture, bar, {0, 1200, 970, false, true, 2}},
                    {full_picture, bar, {0, 1200, 970, false, true, 3}},
                    false,
                    [](const glyph_atlas& glyphs) {
                        return std::vector<pixel_rect>{
                            as_rect(both_boxes(glyphs, 1200, 970, queued_drawing::words[2],
                                               queued_drawing::words[3]))};
                    }},
        change_case{"text_on_nothing_darkens_every_frame",
                    {{0, 20, 20, false, true, 0}},
                    {{0, 20, 20, false, true, 0}},
                    false,
                    [](const glyph_atlas& glyphs) {
                        return std::vector<pixel_rect>{
                            as_rect(measure_text(glyphs, 20, 20, queued_drawing::words[0]))};
                    }},
        change_case{"tile_moving_under_the_bar",
                    {full_picture, {0, 300, 960, false, false}, bar},
                    {full_picture, {0, 305, 960, false, false}, bar},
                    false,
                    [](const glyph_atlas&) { return std::vector<pixel_rect>{}; }},
        change_case{"picture_replaced",
                    {full_picture, {0, 300, 300, false, false}},
                    {full_picture, {0, 300, 300, false, false}},
                    true,
                    [](const glyph_atlas&) {
                        return std::vector<pixel_rect>{{0, 0, screen_width, screen_height}};
                    }}),
    [](const testing::TestParamInfo<change_case>& param) { return std::string(param.param.name); });

} // namespace
} // namespace kelmo
