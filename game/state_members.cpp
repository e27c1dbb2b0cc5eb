/*
 * Gives int32 members of the game state a name, for lookup and for a text dump. One constant table
 * serves both, so a member listed there can be found by name and appears in the dump, and its
 * place sets its place in the output. The closing lines of a run are made here too, without the
 * table.
 */
#include "game/state_members.h"

#include <array>

namespace kelmo {

namespace {

// Makes name and accessor from one path: player.x gives the name "player.x" and a function
// returning s.player.x. As that is a reference, a caller can write the member as well as read it,
// and a member of another type than std::int32_t does not compile.
#define KELMO_MEMBER(path)                                                                         \
    state_member {                                                                                 \
#path, [](game_state & s) -> std::int32_t& { return s.path; }                              \
    }

// The array takes its size from the list. Moving a row changes the dump's order, and renaming a
// member in the state changes its name in scripts and dumps.
const std::array members{
    KELMO_MEMBER(main_menu_active),
    KELMO_MEMBER(game_running),
    KELMO_MEMBER(quit_requested),
    KELMO_MEMBER(startup_failed),
    KELMO_MEMBER(player.x),
    KELMO_MEMBER(player.y),
    KELMO_MEMBER(player.step),
    KELMO_MEMBER(world_bounds.left),
    KELMO_MEMBER(world_bounds.top),
    KELMO_MEMBER(world_bounds.right),
    KELMO_MEMBER(world_bounds.bottom),
    KELMO_MEMBER(inventory.gold),
    KELMO_MEMBER(inventory.seeds),
    KELMO_MEMBER(inventory.water),
    KELMO_MEMBER(inventory.goods),
    KELMO_MEMBER(plot1.x),
    KELMO_MEMBER(plot1.y),
    KELMO_MEMBER(plot1.plowed),
    KELMO_MEMBER(plot1.planted),
    KELMO_MEMBER(plot1.watered),
    KELMO_MEMBER(plot1.crop_sprite),
    KELMO_MEMBER(plot2.x),
    KELMO_MEMBER(plot2.y),
    KELMO_MEMBER(plot2.plowed),
    KELMO_MEMBER(plot2.planted),
    KELMO_MEMBER(plot2.watered),
    KELMO_MEMBER(plot2.crop_sprite),
    KELMO_MEMBER(input_latches.plow_latch),
    KELMO_MEMBER(input_latches.plant_latch),
    KELMO_MEMBER(input_latches.water_latch),
    KELMO_MEMBER(input_latches.menu_latch),
    KELMO_MEMBER(input_latches.buy_latch),
    KELMO_MEMBER(main_menu_layout.keys_panel_shown),
    KELMO_MEMBER(main_menu_layout.intro_panel_shown),
    KELMO_MEMBER(ingame_menu_state.menu_open),
    KELMO_MEMBER(ingame_menu_state.menu_bg_shown),
    KELMO_MEMBER(ingame_menu_state.menu_hover_enabled),
    KELMO_MEMBER(ingame_menu_state.keys_page_shown),
    KELMO_MEMBER(ingame_menu_state.intro_page_shown),
    KELMO_MEMBER(shop_panel.visible),
};

#undef KELMO_MEMBER

} // namespace

// A view of the static table, not a copy, so it does not dangle.
std::span<const state_member> state_members() {
    return members;
}

// Needs the full path, with the same case: "inventory.gold" is found, "gold" gives null.
const state_member* find_state_member(std::string_view name) {
    for (const state_member& member : members) {
        if (member.name == name) {
            return &member;
        }
    }
    return nullptr;
}

// Takes a copy because the accessors want a mutable game_state; a caller with a const state can
// still dump it.
std::string dump_text(game_state state, std::int64_t frames) {
    std::string text = "frame=" + std::to_string(frames) + "\n";
    for (const state_member& member : members) {
        text += member.name;
        text += '=';
        // Flags and sprite ids are printed as plain decimal numbers, so 12 gold gives
        // "inventory.gold=12".
        text += std::to_string(member.in(state));
        text += '\n';
    }
    text += '\n';
    return text;
}

std::string end_text(run_end how) {
    switch (how) {
    case run_end::program:
        return "end=program\nexit_code=0\n";
    case run_end::script:
        return "end=script\nexit_code=0\n";
    case run_end::interrupted:
        return "end=interrupted\n";
    case run_end::failed:
        // Leaves the switch for the last return, so the function has a result on every path.
        break;
    }
    return "end=failed\nexit_code=1\n";
}

} // namespace kelmo
