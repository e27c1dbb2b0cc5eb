// Switching to another program and back: nothing the player did in the other program, and nothing
// drawn while the window was going, reaches the game or the screen once it is back.
#include "core/catalogue.h"
#include "core/game_state.h"
#include "game/frame_loop.h"
#include "platform/common/control.h"
#include "platform/display.h"
#include "platform/headless/control.h"
#include "platform/input.h"
#include "platform/types.h"
#include "tests/unit/frame_seen.h"
#include "tests/unit/headless_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelmo {
namespace {

// The game started afresh: both pages black, nothing shown yet.
game_state started() {
    game_state state;
    EXPECT_TRUE(start_headless_game(state));
    return state;
}

// The window comes or goes with the events of the next flip, as on the desktop.
void switch_at_next_flip(bool back) {
    platform_control::pending_input().foreground = back;
}

TEST(switching_away, a_key_held_since_the_time_away_counts_only_once_let_go) {
    game_state state = started();
    state.main_menu_active = 0;
    state.game_running = 1;
    constexpr int key_a = 30;
    switch_at_next_flip(false);
    ASSERT_TRUE(run_frame(state));
    // Back, the face finds A held (pressed in the other program); its repeats come in.
    switch_at_next_flip(true);
    input_events& input = platform_control::pending_input();
    input.keys_held_over.set(key_a);
    for (int frame = 0; frame < 3; ++frame) {
        input.key(key_a, true);
        ASSERT_TRUE(run_frame(state));
    }
    EXPECT_EQ(state.plot1.plowed, 0) << "A held since the time away, repeating";
    input.key(key_a, false);
    ASSERT_TRUE(run_frame(state));
    input.key(key_a, true);
    ASSERT_TRUE(run_frame(state));
    EXPECT_EQ(state.plot1.plowed, 1) << "A let go and pressed again";
}

TEST(switching_away, a_button_let_go_in_the_other_program_is_up_on_return) {
    game_state state = started();
    state.main_menu_active = 0;
    state.game_running = 1;
    state.player.x = 695; // on the house: the shop is open
    input_events& input = platform_control::pending_input();
    input.pointer = {1190, 130}; // on "buy water"
    input.left_button = true;
    ASSERT_TRUE(run_frame(state));
    ASSERT_EQ(state.inventory.water, 11) << "one water bought";
    ASSERT_EQ(state.inventory.gold, 5);

    // The button is let go over the other program, so the game gets no event of it.
    switch_at_next_flip(false);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(run_frame(state));
    }
    EXPECT_EQ(state.input_latches.buy_latch, 0) << "away, the button reads as up";
    switch_at_next_flip(true);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(run_frame(state));
        EXPECT_FALSE(mouse_button_down(left_mouse_button)) << "frame " << frame << " back";
    }
    EXPECT_EQ(state.inventory.water, 11) << "nothing bought after coming back";
    EXPECT_EQ(state.inventory.gold, 5);
}

// Whatever was held or pressed when the window went, and however soon it comes back, the game
// sees none of it after: the releases went to the other program.
TEST(switching_away, nothing_held_or_pressed_before_is_seen_after) {
    struct way_back {
        const char* name;
        // Away and back before the next frame, as a page hidden between two frames is.
        bool within_one_pump;
        // A driver that sets the foreground itself rather than through the face's rule.
        bool set_directly;
    };
    const way_back ways[] = {
        {"at a later frame", false, false},
        {"before the next frame", true, false},
        {"set by a driver", false, true},
    };
    for (const way_back& way : ways) {
        SCOPED_TRACE(way.name);
        started();
        input_events& input = platform_control::pending_input();
        input.key(key_arrow_right, true);
        input.key(key_a, true);
        input.key(key_a, false);
        input.button(true);
        ASSERT_EQ(take_snapshot(), (seen{{key_arrow_right, key_a}, true}));
        input.key(key_s, true);
        input.key(key_s, false);
        input.button(false);
        input.button(true);
        if (way.set_directly) {
            input.foreground = false;
        } else {
            input.switch_foreground(false);
        }
        if (!way.within_one_pump) {
            platform_control::take_window_events();
            EXPECT_EQ(take_snapshot(), seen{}) << "away";
        }
        if (way.set_directly) {
            input.foreground = true;
        } else {
            input.switch_foreground(true);
        }
        platform_control::take_window_events();
        EXPECT_EQ(take_snapshot(), seen{}) << "back";
        EXPECT_EQ(take_snapshot(), seen{}) << "a frame later";
        input.key(key_arrow_right, true);
        EXPECT_EQ(take_snapshot(), seen{{key_arrow_right}}) << "pressed anew";
    }
}

// What a flip presents, copied out of the machine.
std::vector<std::uint32_t> presented() {
    const std::uint32_t* shown = headless::the_machine().shown;
    EXPECT_NE(shown, nullptr);
    if (shown == nullptr) {
        return {};
    }
    return {shown, shown + std::size_t(screen_width) * screen_height};
}

// One frame of plain drawing calls: the farmer at x, y on whatever the page holds.
void frame_with_farmer_at(std::int32_t x, std::int32_t y) {
    poll_keyboard();
    poll_mouse();
    draw_sprite_keyed(sprite::spieler, x, y);
    flip_screen();
}

// The frame whose flip finds the window gone is never shown, nor any part of it: the first
// picture back shows only what its own frame drew, as a whole drawing of that frame does. The
// farmer is drawn on black here, so that nothing covers what a frame leaves behind.
TEST(switching_away, the_frame_the_window_went_in_leaves_nothing_behind) {
    started();
    frame_with_farmer_at(100, 100);
    switch_at_next_flip(false);
    frame_with_farmer_at(300, 100); // the window goes at this frame's flip
    frame_with_farmer_at(500, 100); // away: nothing is drawn
    switch_at_next_flip(true);
    frame_with_farmer_at(600, 100); // away until its flip, which takes the window back
    frame_with_farmer_at(700, 100);
    const std::vector<std::uint32_t> back = presented();

    // The same frame drawn whole, on the black of a fresh page.
    started();
    frame_with_farmer_at(700, 100);
    const std::vector<std::uint32_t> whole = presented();
    ASSERT_EQ(back.size(), whole.size());
    const auto differs = std::mismatch(back.begin(), back.end(), whole.begin());
    EXPECT_EQ(differs.first, back.end())
        << "first difference at (" << (differs.first - back.begin()) % screen_width << ", "
        << (differs.first - back.begin()) / screen_width << ")";
}

} // namespace
} // namespace kelmo
