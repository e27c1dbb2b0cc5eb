#include "game/frame_loop.h"

#include "core/catalogue.h"
#include "farm/field.h"
#include "farm/hud.h"
#include "farm/plots.h"
#include "farm/shop.h"
#include "menus/ingame_menu.h"
#include "menus/main_menu.h"
#include "platform/display.h"
#include "platform/input.h"

namespace kelmo {

namespace {

void draw_pointer() {
    // The position is read at each call, as the pointer may have moved in between.
    const point base = cursor_position();
    draw_sprite(sprite::pointer, base.x, base.y);
    const point arrow = cursor_position();
    draw_sprite_keyed(sprite::maus, arrow.x, arrow.y);
}

} // namespace

bool run_frame(game_state& state) {
    poll_keyboard();
    poll_mouse();
    if (state.main_menu_active == 1) {
        main_menu_frame(state);
    }
    // Read after the main menu, so a start click shows the farm in the same frame.
    if (state.game_running == 1) {
        farm_frame(state);
    }
    draw_pointer();
    flip_screen();
    // The desktop's request to end (a signal) ends the loop as the key 0 does, so the game goes
    // out through its own shutdown.
    return !(state.quit_requested == 1 || key_down(key_0) || end_requested());
}

void frame_loop(game_state& state) {
    while (run_frame(state)) {
    }
}

void farm_frame(game_state& state) {
    field_step(state);
    plots_step(state);
    draw_house_and_player(state);
    hud_step(state);
    ingame_menu_step(state);
    shop_step(state);
    release_latches(state);
}

void release_latches(game_state& state) {
    auto& latches = state.input_latches;
    if (!key_down(key_s)) {
        latches.plant_latch = 0;
    }
    if (!key_down(key_a)) {
        latches.plow_latch = 0;
    }
    if (!key_down(key_w)) {
        latches.water_latch = 0;
    }
    if (!key_down(key_esc)) {
        latches.menu_latch = 0;
    }
    if (!mouse_button_down(left_mouse_button)) {
        latches.buy_latch = 0;
    }
}

} // namespace kelmo
