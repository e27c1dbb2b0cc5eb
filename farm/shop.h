// The shop at the house: water and seeds for gold, goods for gold.
#pragma once

#include "core/game_state.h"

namespace kelmo {

void shop_step(game_state& state);

} // namespace kelmo
