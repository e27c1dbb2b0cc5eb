// The top and bottom bars with the title, the stock counters and the clock.
#pragma once

#include "core/game_state.h"

#include <string_view>

namespace kelmo {

inline constexpr std::string_view clock_label = "Uhr Zeit: ";
inline constexpr std::string_view clock_pattern = "%hh:%ii:%ss";

void hud_step(const game_state& state);

} // namespace kelmo
