// The game state's members by the names that replay scripts use.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kelmo {

struct state_member {
    std::string_view name;
    std::int32_t& (*in)(game_state&);
};

// In dump order.
std::span<const state_member> state_members();
const state_member* find_state_member(std::string_view name);

} // namespace kelmo
