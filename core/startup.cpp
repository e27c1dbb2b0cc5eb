#include "core/startup.h"

#include "core/catalogue.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/facilities.h"
#include "platform/input.h"

#include <string>

namespace kelmo {

namespace {

// Every record starts from its constant initial values, in the order the game has always set them.
void set_starting_values(game_state& state) {
    state.game_running = 0;
    state.ingame_menu_state = {};
    state.quit_requested = 0;
    state.shop_panel = {};
    state.world_bounds = {};
    state.hud_layout = {};
    state.player = {};
    state.inventory = {};
    state.plot1 = {};
    state.plot2 = {};
    state.input_latches = {};
    state.main_menu_layout = {};
    state.main_menu_active = 1;
    state.startup_failed = 0;
}

} // namespace

bool startup(game_state& state) {
    set_starting_values(state);

    // All five are tried, whatever the earlier ones said.
    const bool facilities_ready[] = {init_display(), init_keyboard(), init_mouse(), init_movie(),
                                     init_sound()};
    for (const bool ready : facilities_ready) {
        if (!ready) {
            state.startup_failed = 1;
        }
    }
    if (state.startup_failed == 1) {
        show_message(game_title, std::string(game_title) + std::string(cannot_start_text));
        return false;
    }

    show_message(game_title, welcome_text);
    if (!open_screen(screen_width, screen_height, 24, window_title)) {
        // Without the game's screen there is nothing to play on: the same farewell as above.
        state.startup_failed = 1;
        show_message(game_title, std::string(game_title) + std::string(cannot_start_text));
        return false;
    }
    for (const catalogue_entry& entry : asset_catalogue) {
        load_sprite(entry.slot, entry.file);
        if (entry.keyed) {
            set_key_colour(entry.slot, key_colour);
        }
    }
    return true;
}

void shutdown() {
    release_sound();
    release_movie();
    release_mouse();
    release_keyboard();
    release_display();
}

} // namespace kelmo
