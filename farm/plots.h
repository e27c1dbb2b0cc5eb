// The two plots: laying out, sowing, watering, harvesting, and their pictures.
#pragma once

#include "core/game_state.h"

namespace kelmo {

void plots_step(game_state& state);

} // namespace kelmo
