#pragma once

#include "core/game_state.h"

namespace kelmo {

// The menu that Esc opens over the running farm, with its key-info and introduction pages.
void ingame_menu_step(game_state& state);

} // namespace kelmo
