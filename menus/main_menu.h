#pragma once

#include "core/game_state.h"

namespace kelmo {

// The title screen: background, banner, four buttons and the two help panels.
void main_menu_frame(game_state& state);

} // namespace kelmo
