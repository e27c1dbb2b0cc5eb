// The one record of everything that changes while the game runs.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace kelmo {

struct position {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline constexpr std::int32_t screen_centre_x = screen_width / 2;

namespace records {

struct player {
    std::int32_t x = 700;
    std::int32_t y = 525;
    std::int32_t step = 5; // pixels per frame, and how far a pushed edge of the field moves
};

struct inventory {
    std::int32_t gold = 10;
    std::int32_t seeds = 10;
    std::int32_t water = 10;
    std::int32_t goods = 0;
};

struct world_bounds {
    std::int32_t left = 0; // never moves: the farmer may walk off the left edge
    std::int32_t top = 0;
    std::int32_t right = 1344;
    std::int32_t bottom = 879 + 100;
};

struct plot {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t plowed = 0;
    std::int32_t planted = 0;
    std::int32_t watered = 0;
    sprite_id crop_sprite = 0;
};

// An action whose latch is set waits until its key or button has been seen up in a farm frame.
struct input_latches {
    std::int32_t plow_latch = 0;
    std::int32_t plant_latch = 0;
    std::int32_t water_latch = 0;
    std::int32_t menu_latch = 0;
    std::int32_t buy_latch = 0;
};

struct main_menu_layout {
    position background{0, 0};
    position banner{screen_centre_x - 230, 100};
    position start_button{225, banner.y + 100};
    position keys_button{start_button.x, start_button.y + 70};
    position intro_button{keys_button.x, keys_button.y + 70};
    position close_button{intro_button.x, intro_button.y + 70};
    position panel{start_button.x + 225, banner.y + 50}; // key help and introduction alike
    std::int32_t keys_panel_shown = 0;
    std::int32_t intro_panel_shown = 0;
};

struct ingame_menu_state {
    std::int32_t menu_open = 0;
    std::int32_t menu_bg_shown = 0;
    std::int32_t menu_hover_enabled = 0;
    std::int32_t keys_page_shown = 0;
    std::int32_t intro_page_shown = 0;
    position panel{550, 315}; // the background and both pages
    position keys_button{panel.x + 75, panel.y + 70};
    position intro_button{keys_button.x, keys_button.y + 70};
    position back_to_main_button{intro_button.x, intro_button.y + 70};
    position close_button{back_to_main_button.x, back_to_main_button.y + 70};
    position page_back_button{panel.x + 75, panel.y + 345}; // shared by both pages
};

struct shop_panel {
    std::int32_t visible = 0;
    position bar{1100, 50};
    position buy_water{bar.x + 75, bar.y + 70};
    position buy_seeds{buy_water.x, buy_water.y + 70};
    position sell_goods{buy_seeds.x, buy_seeds.y + 70};
};

struct hud_layout {
    position bottom_bar{0, 950};
    position top_bar{0, 0};
    position clock{top_bar.x + screen_centre_x - 83, top_bar.y + 25};
    position gold_icon{top_bar.x + 1000, top_bar.y + 18};
    position gold_text{gold_icon.x + 14, gold_icon.y};
    position seeds_icon{gold_icon.x + 50, gold_icon.y};
    position seeds_text{seeds_icon.x + 14, seeds_icon.y};
    position water_icon{seeds_icon.x + 50, seeds_icon.y};
    position water_text{water_icon.x + 14, water_icon.y};
    position goods_icon{water_icon.x + 50, water_icon.y};
    position goods_text{goods_icon.x + 14, goods_icon.y};
    position title{top_bar.x + screen_centre_x - 93, top_bar.y + 3};
};

} // namespace records

inline constexpr position house_position{600, 525};
inline constexpr std::int32_t tile_step = 100;

struct game_state {
    // Screen flags, each 0 or 1.
    std::int32_t main_menu_active = 1;
    std::int32_t game_running = 0;
    std::int32_t quit_requested = 0;
    std::int32_t startup_failed = 0;

    records::player player;
    records::inventory inventory;
    records::world_bounds world_bounds;
    records::plot plot1;
    records::plot plot2;
    records::input_latches input_latches;
    records::main_menu_layout main_menu_layout;
    records::ingame_menu_state ingame_menu_state;
    records::shop_panel shop_panel;
    records::hud_layout hud_layout;
};

} // namespace kelmo
